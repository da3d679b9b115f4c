# The end-to-end harness, the support utilities, checks and logging, and the runtime's start-up,
# main loop and shutdown driven through the real executable.
add_library(tarnwick_gamerun STATIC ${CMAKE_CURRENT_SOURCE_DIR}/GameRun.cpp)
target_include_directories(tarnwick_gamerun PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(tarnwick_gamerun PUBLIC TARNWICK_EXECUTABLE="$<TARGET_FILE:tarnwick>")
target_compile_options(tarnwick_gamerun PRIVATE ${TARNWICK_WARNINGS})
add_dependencies(tarnwick_gamerun tarnwick)

add_executable(foundation_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/util_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/debug_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Base_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime_test.cpp)
target_compile_options(foundation_tests PRIVATE ${TARNWICK_WARNINGS})
target_link_libraries(foundation_tests PRIVATE tarnwick_support tarnwick_game tarnwick_gamerun GTest::gtest_main)
gtest_discover_tests(foundation_tests DISCOVERY_TIMEOUT 60)
