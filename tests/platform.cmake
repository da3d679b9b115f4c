# The hub and frame timing, threads, the Os layer, the main window, the frame tree and the
# tableau. The X tests start their own Xvfb; everything else runs off screen.
tarnwick_test_program(platform_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/QuibFrameBase_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Thread_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform_test.cpp
  LIBS tarnwick_game tarnwick_gamerun OpenGL::GL)

# An Xvfb of a test's own and the requests a window manager would send.
find_package(X11 REQUIRED)
add_library(tarnwick_xserver STATIC ${CMAKE_CURRENT_SOURCE_DIR}/XServer.cpp ${CMAKE_CURRENT_SOURCE_DIR}/XClose.cpp)
target_include_directories(tarnwick_xserver PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tarnwick_xserver PRIVATE tarnwick_warnings)
target_link_libraries(tarnwick_xserver PUBLIC X11::X11)

tarnwick_test_program(platform_x_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform_x_test.cpp
  LIBS tarnwick_game tarnwick_gamerun tarnwick_xserver
  DISCOVER PROPERTIES TIMEOUT 120)
