# reporter-release: the crash reporter, built beside the game, where the crash path looks first.
add_executable(reporter-release ${CMAKE_CURRENT_LIST_DIR}/reporter-release.cpp)
target_link_libraries(reporter-release PRIVATE tarnwick_warnings tarnwick_support)
install(TARGETS reporter-release)
