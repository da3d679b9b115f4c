# tarnwick-gallery: every widget of the game library on one screen, each event logged as a line.
add_executable(tarnwick-gallery ${CMAKE_CURRENT_LIST_DIR}/tarnwick-gallery.cpp)
target_link_libraries(tarnwick-gallery PRIVATE tarnwick_warnings tarnwick_game)
