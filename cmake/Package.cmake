# Installing (cmake --install) and the Debian package (cpack -G DEB in the build directory):
# the game, its crash reporter, the picture tool and the documentation. The package's
# dependencies are the Debian packages of the shared libraries the programs link or load.
include(GNUInstallDirs)
install(TARGETS tarnwick)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarnwick)

set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "Tarnwick runtime team")
set(CPACK_PACKAGE_CONTACT "Tarnwick runtime team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Runtime of the Lua-scripted 2D game Tarnwick")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL2_mixer, built into the game, loads its codec libraries only when a sound needs one, so the
# linker's list does not name them: Ogg Vorbis for the game's .ogg sounds, and the ones the
# system's SDL2_mixer package brings for whatever else a sound file holds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libvorbisfile3, libopusfile0, libflac12, libmpg123-0, libmodplug1, libfluidsynth3")
# Crash reports and --addr2line stack traces name functions only with the symbols.
set(CPACK_STRIP_FILES OFF)
include(CPack)
