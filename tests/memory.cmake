# Memory over time, through the real executable: resident memory while scripts make and drop scene
# objects, and memcheck over a scene with every object kind (tests/valgrind.supp lists what it
# leaves out, with reasons).
tarnwick_test_program(memory_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Memory_test.cpp
  LIBS tarnwick_gamerun
  # memcheck starts the game's GL driver slowly: minutes on a busy machine.
  DISCOVER PROPERTIES TIMEOUT 1800)
target_compile_definitions(memory_tests PRIVATE
  TARNWICK_VALGRIND_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/valgrind.supp")
