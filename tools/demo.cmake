# The demo game, assembled in build/demo as a game directory: the scripts from demo/, the pictures
# and sounds that demo-assets draws and synthesises, and DejaVu Sans standing in for the game font.
add_executable(demo-assets ${CMAKE_CURRENT_LIST_DIR}/demo-assets.cpp)
target_link_libraries(demo-assets PRIVATE tarnwick_warnings)
target_link_libraries(demo-assets PRIVATE PNG::PNG)

set(TARNWICK_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
set(demo_source ${CMAKE_CURRENT_LIST_DIR}/../demo)
file(GLOB_RECURSE demo_scripts CONFIGURE_DEPENDS RELATIVE ${demo_source} ${demo_source}/*.lua)
set(demo_files)
foreach(script ${demo_scripts})
  add_custom_command(OUTPUT ${TARNWICK_DEMO_DIR}/${script}
    COMMAND ${CMAKE_COMMAND} -E copy ${demo_source}/${script} ${TARNWICK_DEMO_DIR}/${script}
    DEPENDS ${demo_source}/${script})
  list(APPEND demo_files ${TARNWICK_DEMO_DIR}/${script})
endforeach()

add_custom_command(OUTPUT ${TARNWICK_DEMO_DIR}/data/assets.stamp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TARNWICK_DEMO_DIR}/data
  COMMAND demo-assets ${TARNWICK_DEMO_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E touch ${TARNWICK_DEMO_DIR}/data/assets.stamp
  DEPENDS demo-assets
  COMMENT "Drawing and synthesising the demo's pictures and sounds")
list(APPEND demo_files ${TARNWICK_DEMO_DIR}/data/assets.stamp)

find_file(TARNWICK_DEMO_FONT DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED NO_DEFAULT_PATH)
add_custom_command(OUTPUT ${TARNWICK_DEMO_DIR}/Sansation_Regular.ttf
  COMMAND ${CMAKE_COMMAND} -E copy ${TARNWICK_DEMO_FONT} ${TARNWICK_DEMO_DIR}/Sansation_Regular.ttf
  DEPENDS ${TARNWICK_DEMO_FONT})
list(APPEND demo_files ${TARNWICK_DEMO_DIR}/Sansation_Regular.ttf)

add_custom_target(demo ALL DEPENDS ${demo_files})
