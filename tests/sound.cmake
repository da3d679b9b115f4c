# Sound output in this process, and PlaySound through the real executable, with fixtures
# encoded by the reference Ogg Vorbis encoder library.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
add_library(tarnwick_soundfixtures STATIC ${CMAKE_CURRENT_SOURCE_DIR}/SoundFixtures.cpp)
target_include_directories(tarnwick_soundfixtures PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tarnwick_soundfixtures PUBLIC PkgConfig::VORBISENC PRIVATE tarnwick_warnings)

tarnwick_test_program(sound_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Sound_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/sound_e2e_test.cpp
  LIBS tarnwick_game tarnwick_gamerun tarnwick_soundfixtures)
