# The frame toolkit's containers, decorations and default style in a real OpenGL context, and
# the scene objects with their script classes through the real executable, whose pictures a
# native module grabs from inside the game.
tarnwick_test_program(frames_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/ContainerFrames_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DecorationFrames_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DefaultStyle_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/GlFixture.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ImageFixtures.cpp
  LIBS tarnwick_game tarnwick_gamerun OpenGL::GL
  DISCOVER PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;TARNWICK_UNATTENDED=1")
target_include_directories(frames_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

add_library(grab MODULE ${CMAKE_CURRENT_SOURCE_DIR}/native/grab.c)
target_include_directories(grab PRIVATE ${TARNWICK_LUA_DIR}/src)
target_link_libraries(grab PRIVATE tarnwick_warnings OpenGL::GL)
set_target_properties(grab PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/native)

tarnwick_test_program(scene_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Scene_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ImageFixtures.cpp
  LIBS tarnwick_gamerun tarnwick_game)
target_compile_definitions(scene_tests PRIVATE GRAB_MODULE_DIR="$<TARGET_FILE_DIR:grab>")
add_dependencies(scene_tests grab)

tarnwick_test_program(scene_object_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/SceneObjects_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/GlFixture.cpp
    ${PROJECT_SOURCE_DIR}/runtime/Scene.cpp
  LIBS tarnwick_support tarnwick_game OpenGL::GL
  DISCOVER PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;TARNWICK_UNATTENDED=1")
target_include_directories(scene_object_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/runtime)
