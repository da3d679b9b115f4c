# The gallery program end to end: real X input on an Xvfb of the test's own, and its pictures.
tarnwick_test_program(gallery_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Gallery_x_test.cpp
  LIBS tarnwick_game tarnwick_xserver
  DISCOVER PROPERTIES TIMEOUT 600)
target_compile_definitions(gallery_tests PRIVATE GALLERY_PATH="$<TARGET_FILE:tarnwick-gallery>")
add_dependencies(gallery_tests tarnwick-gallery)
