# The hub and frame timing, threads, the Os layer, the main window, the frame tree and the
# tableau. The X tests start their own Xvfb; everything else runs off screen.
tarnwick_test_program(platform_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/QuibFrameBase_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Thread_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform_test.cpp
  LIBS tarnwick_game tarnwick_gamerun OpenGL::GL)

find_package(X11 REQUIRED)
tarnwick_test_program(platform_x_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform_x_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/XClose.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/XServer.cpp
  LIBS tarnwick_game tarnwick_gamerun X11::X11
  DISCOVER PROPERTIES TIMEOUT 120)
