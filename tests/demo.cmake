# The demo game played end to end: on an X server of the test's own with real keys, and off
# screen through whole games.
tarnwick_test_program(demo_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/demo_test.cpp
  LIBS tarnwick_gamerun tarnwick_xserver
  DISCOVER PROPERTIES TIMEOUT 120)
target_compile_definitions(demo_tests PRIVATE TARNWICK_DEMO_DIR="${TARNWICK_DEMO_DIR}")
add_dependencies(demo_tests demo)
