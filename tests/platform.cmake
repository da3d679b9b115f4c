# The hub and frame timing, threads, the Os layer, the main window, the frame tree and the
# tableau. The X tests start their own Xvfb; everything else runs off screen.
add_executable(platform_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/QuibFrameBase_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Thread_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform_test.cpp)
target_compile_options(platform_tests PRIVATE ${TARNWICK_WARNINGS})
target_link_libraries(platform_tests PRIVATE tarnwick_game tarnwick_gamerun GTest::gtest_main)
gtest_discover_tests(platform_tests DISCOVERY_TIMEOUT 60)

find_package(X11 REQUIRED)
add_executable(platform_x_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/platform_x_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/XClose.cpp)
target_compile_options(platform_x_tests PRIVATE ${TARNWICK_WARNINGS})
target_link_libraries(platform_x_tests PRIVATE tarnwick_game tarnwick_gamerun X11::X11 GTest::gtest_main)
gtest_discover_tests(platform_x_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
