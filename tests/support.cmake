# Support services: flags, kvdata, OS services and crash reporting in-process, and the crash path,
# flags and stack traces through the real executable.
add_executable(support_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/args_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/parse_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/os_test.cpp)
target_compile_options(support_tests PRIVATE ${TARNWICK_WARNINGS})
target_link_libraries(support_tests PRIVATE tarnwick_support tarnwick_game tarnwick_gamerun GTest::gtest_main)
gtest_discover_tests(support_tests DISCOVERY_TIMEOUT 60)

# Loaded by a test script through package.cpath; its Lua calls resolve against the executable.
add_library(segv_module MODULE ${CMAKE_CURRENT_SOURCE_DIR}/segv_module.c)
set_target_properties(segv_module PROPERTIES PREFIX "")
target_include_directories(segv_module PRIVATE $<TARGET_PROPERTY:lua51,INTERFACE_INCLUDE_DIRECTORIES>)

add_executable(support_e2e_tests ${CMAKE_CURRENT_SOURCE_DIR}/support_e2e_test.cpp)
target_compile_options(support_e2e_tests PRIVATE ${TARNWICK_WARNINGS})
target_compile_definitions(support_e2e_tests PRIVATE SEGV_MODULE="$<TARGET_FILE:segv_module>")
target_link_libraries(support_e2e_tests PRIVATE tarnwick_gamerun GTest::gtest_main)
add_dependencies(support_e2e_tests segv_module)
gtest_discover_tests(support_e2e_tests DISCOVERY_TIMEOUT 60)
