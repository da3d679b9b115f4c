# Support services: flags, kvdata, OS services and crash reporting in-process, and the crash path,
# flags and stack traces through the real executable.
tarnwick_test_program(support_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/args_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/parse_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/os_test.cpp
  LIBS tarnwick_support tarnwick_gamerun)

# Loaded by a test script through package.cpath; its Lua calls resolve against the executable.
add_library(segv_module MODULE ${CMAKE_CURRENT_SOURCE_DIR}/segv_module.c)
set_target_properties(segv_module PROPERTIES PREFIX "")
target_include_directories(segv_module PRIVATE $<TARGET_PROPERTY:lua51,INTERFACE_INCLUDE_DIRECTORIES>)

tarnwick_test_program(support_e2e_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/support_e2e_test.cpp
  LIBS tarnwick_gamerun)
target_compile_definitions(support_e2e_tests PRIVATE SEGV_MODULE="$<TARGET_FILE:segv_module>"
                                                     REPORTER_EXECUTABLE="$<TARGET_FILE:reporter-release>")
add_dependencies(support_e2e_tests segv_module reporter-release)
