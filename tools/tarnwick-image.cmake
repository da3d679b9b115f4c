# tarnwick-image: decodes pictures the way the game does and reports or re-saves them.
add_executable(tarnwick-image ${CMAKE_CURRENT_LIST_DIR}/tarnwick-image.cpp)
target_link_libraries(tarnwick-image PRIVATE tarnwick_warnings tarnwick_game)
install(TARGETS tarnwick-image)
