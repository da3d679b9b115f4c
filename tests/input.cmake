# Keys and derived keys, key states and key events, focus frames and key routing, and the
# script's key polls. The in-process tests attach a virtual joystick and push key events
# through SDL itself.
tarnwick_test_program(input_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/Input_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Focus_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/KeyScript_test.cpp
  LIBS tarnwick_game tarnwick_gamerun PkgConfig::SDL2)
