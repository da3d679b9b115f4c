# Lua 5.1, luabind and SDL2_mixer, built from the pristine sources of Debian's registry, Lua and
# luabind with our patches (lua/*.patch on Lua, lua/luabind/*.patch on luabind), SDL2_mixer with
# Debian's. Offers the targets:
#   lua51         the core and standard libraries, compiled as C++ with a C-linkage API; an object
#                 library, so that a program linking it carries (and can export) the whole API
#   luabind       static luabind on that Lua
#   tarnwick-lua  the stock standalone interpreter on the same core, for running Lua code by hand
#   SDL2_mixer::SDL2_mixer-static  static SDL2_mixer, its codec libraries loaded on first use

set(TARNWICK_THIRDPARTY_DIR ${PROJECT_BINARY_DIR}/thirdparty)
set(TARNWICK_LUA_DIR ${TARNWICK_THIRDPARTY_DIR}/lua-5.1.5)
set(TARNWICK_LUABIND_DIR ${TARNWICK_THIRDPARTY_DIR}/luabind-0.9.1+git20150823+dfsg)
set(TARNWICK_MIXER_DIR ${TARNWICK_THIRDPARTY_DIR}/SDL2_mixer-2.6.2)

# Fetch and patch at configure time; a new, removed or edited patch re-runs this.
file(GLOB TARNWICK_THIRDPARTY_PATCHES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/lua/*.patch ${PROJECT_SOURCE_DIR}/lua/luabind/*.patch)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${TARNWICK_THIRDPARTY_PATCHES} ${PROJECT_SOURCE_DIR}/tools/fetch-sources.sh)
execute_process(
  COMMAND bash ${PROJECT_SOURCE_DIR}/tools/fetch-sources.sh ${TARNWICK_THIRDPARTY_DIR}
  RESULT_VARIABLE TARNWICK_FETCH_RESULT)
if(NOT TARNWICK_FETCH_RESULT EQUAL 0)
  message(FATAL_ERROR "fetching or patching the Lua, luabind or SDL2_mixer sources failed")
endif()

# --- lua51 ------------------------------------------------------------------------------------
# Compiled as C++ so that a Lua error raised through C++ frames (luabind-bound functions, our
# runtime) is a C++ exception and runs their destructors; see LUAI_THROW in lua/00-cxx-api.patch
# and runtime/ScriptErrors.h for how such an error crosses luabind.
file(GLOB TARNWICK_LUA_SOURCES ${TARNWICK_LUA_DIR}/src/*.c)
list(REMOVE_ITEM TARNWICK_LUA_SOURCES
  ${TARNWICK_LUA_DIR}/src/lua.c ${TARNWICK_LUA_DIR}/src/luac.c ${TARNWICK_LUA_DIR}/src/print.c)
set_source_files_properties(${TARNWICK_LUA_SOURCES} ${TARNWICK_LUA_DIR}/src/lua.c
  PROPERTIES LANGUAGE CXX)
add_library(lua51 OBJECT ${TARNWICK_LUA_SOURCES})
target_include_directories(lua51 SYSTEM PUBLIC ${TARNWICK_LUA_DIR}/src)
# Linux configuration: POSIX functions and dlopen for native modules of `require`.
target_compile_definitions(lua51 PRIVATE LUA_USE_LINUX)
target_compile_options(lua51 PRIVATE -w)
target_link_libraries(lua51 PUBLIC ${CMAKE_DL_LIBS} m)

# The stock interpreter. Without line editing (LUA_USE_LINUX would pull in readline for its prompt
# only); it exports the API like the game does, so native modules load in it too.
add_executable(tarnwick-lua ${TARNWICK_LUA_DIR}/src/lua.c)
target_compile_definitions(tarnwick-lua PRIVATE LUA_USE_POSIX)
target_compile_options(tarnwick-lua PRIVATE -w)
target_link_libraries(tarnwick-lua PRIVATE lua51)
set_target_properties(tarnwick-lua PROPERTIES ENABLE_EXPORTS ON)

# --- luabind ----------------------------------------------------------------------------------
# Its build options live in a generated header; we keep every option at its default (exceptions on,
# error checking on, thread-safe, static, Lua headers seen as C, which our Lua's API is).
configure_file(${TARNWICK_LUABIND_DIR}/build_information.hpp.cmake_in
  ${TARNWICK_THIRDPARTY_DIR}/luabind-config/luabind/build_information.hpp)
file(GLOB TARNWICK_LUABIND_SOURCES ${TARNWICK_LUABIND_DIR}/src/*.cpp)
add_library(luabind STATIC ${TARNWICK_LUABIND_SOURCES})
# Only Lua's headers here: the Lua objects come with lua51 into whatever links both.
target_include_directories(luabind SYSTEM PUBLIC
  ${TARNWICK_LUABIND_DIR} ${TARNWICK_THIRDPARTY_DIR}/luabind-config ${TARNWICK_LUA_DIR}/src)
# luabind includes <boost/bind.hpp> without using its global placeholders; keep them, unannounced.
target_compile_definitions(luabind PUBLIC LUABIND_USE_CXX11 BOOST_BIND_GLOBAL_PLACEHOLDERS)
target_compile_options(luabind PRIVATE -w)
target_link_libraries(luabind PUBLIC Boost::boost)

# --- SDL2_mixer -------------------------------------------------------------------------------
# The system's SDL2_mixer has its codec libraries linked in, and with them 16 shared libraries
# that SDL2 does not need (FluidSynth's bring JACK, GLib, OpenMP, readline...), loaded and set up
# at every start before main: 13 ms of the 83 ms to the first frame off screen. Built here with
# the same codecs as the system's (Vorbis, FLAC, MP3 and MOD through the same libraries, Opus,
# FluidSynth and Timidity for MIDI, WAVE, an external player), each codec library is loaded when
# a sound first needs one: the game's Ogg Vorbis sounds load libvorbisfile, its WAVE sounds none.
function(tarnwick_add_sdl2_mixer)
  set(BUILD_SHARED_LIBS OFF)
  foreach(setting
      SDL2MIXER_INSTALL=OFF SDL2MIXER_SAMPLES=OFF SDL2MIXER_VENDORED=OFF SDL2MIXER_DEPS_SHARED=ON
      SDL2MIXER_CMD=ON SDL2MIXER_WAVE=ON SDL2MIXER_OPUS=ON
      SDL2MIXER_FLAC=ON SDL2MIXER_FLAC_LIBFLAC=ON SDL2MIXER_FLAC_DRFLAC=OFF
      SDL2MIXER_MOD=ON SDL2MIXER_MOD_MODPLUG=ON SDL2MIXER_MOD_XMP=OFF
      SDL2MIXER_MP3=ON SDL2MIXER_MP3_MPG123=ON SDL2MIXER_MP3_DRMP3=OFF
      SDL2MIXER_MIDI=ON SDL2MIXER_MIDI_FLUIDSYNTH=ON SDL2MIXER_MIDI_TIMIDITY=ON)
    string(REPLACE "=" ";" pair ${setting})
    list(GET pair 0 name)
    list(GET pair 1 value)
    set(${name} ${value} CACHE BOOL "" FORCE)
  endforeach()
  set(SDL2MIXER_VORBIS VORBISFILE CACHE STRING "" FORCE)
  add_subdirectory(${TARNWICK_MIXER_DIR} ${TARNWICK_THIRDPARTY_DIR}/SDL2_mixer-build EXCLUDE_FROM_ALL SYSTEM)
endfunction()
tarnwick_add_sdl2_mixer()
