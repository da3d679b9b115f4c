# The end-to-end harness, the support utilities, checks and logging (linked without the game
# library: support code pulls in no SDL, GL or image library), and the runtime's start-up,
# main loop and shutdown driven through the real executable.
add_library(tarnwick_gamerun STATIC ${CMAKE_CURRENT_SOURCE_DIR}/GameRun.cpp)
target_include_directories(tarnwick_gamerun PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(tarnwick_gamerun PUBLIC TARNWICK_EXECUTABLE="$<TARGET_FILE:tarnwick>")
target_link_libraries(tarnwick_gamerun PUBLIC GTest::gtest PRIVATE tarnwick_warnings)
add_dependencies(tarnwick_gamerun tarnwick)

tarnwick_test_program(foundation_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/util_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/debug_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Base_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/runtime_test.cpp
  LIBS tarnwick_support tarnwick_gamerun)
