# The command line, recording and replay of runs, through the real executable.
tarnwick_test_program(cli_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RunOptions_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/Recording_test.cpp
  LIBS tarnwick_game tarnwick_gamerun)
