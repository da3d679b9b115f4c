# String conversions, and the text frames with their markup drawn in a real GL context.
tarnwick_test_program(text_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/Utils_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TextFrame_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/GlFixture.cpp
  LIBS tarnwick_game OpenGL::GL
  DISCOVER PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;TARNWICK_UNATTENDED=1")
target_include_directories(text_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
