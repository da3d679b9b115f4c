# The widget set (tables, buttons, sliders, scrolling frames, prompts, window frames, menus and
# dialogs) sized, driven and drawn in a real OpenGL context.
tarnwick_test_program(widgets_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/TableFrames_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Buttons_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ScrollingFrames_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TextPrompts_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Menus_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/WidgetFixtures.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/GlFixture.cpp
  LIBS tarnwick_game
  DISCOVER PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;TARNWICK_UNATTENDED=1")
target_include_directories(widgets_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
