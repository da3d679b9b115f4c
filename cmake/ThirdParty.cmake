# Lua 5.1 and luabind, built from the pristine sources of Debian's registry with our patches
# (lua/*.patch on Lua, lua/luabind/*.patch on luabind). Offers the targets:
#   lua51         the core and standard libraries, compiled as C++ with a C-linkage API; an object
#                 library, so that a program linking it carries (and can export) the whole API
#   luabind       static luabind on that Lua
#   tarnwick-lua  the stock standalone interpreter on the same core, for running Lua code by hand

set(TARNWICK_THIRDPARTY_DIR ${PROJECT_BINARY_DIR}/thirdparty)
set(TARNWICK_LUA_DIR ${TARNWICK_THIRDPARTY_DIR}/lua-5.1.5)
set(TARNWICK_LUABIND_DIR ${TARNWICK_THIRDPARTY_DIR}/luabind-0.9.1+git20150823+dfsg)

# Fetch and patch at configure time; a new, removed or edited patch re-runs this.
file(GLOB TARNWICK_THIRDPARTY_PATCHES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/lua/*.patch ${PROJECT_SOURCE_DIR}/lua/luabind/*.patch)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${TARNWICK_THIRDPARTY_PATCHES} ${PROJECT_SOURCE_DIR}/tools/fetch-sources.sh)
execute_process(
  COMMAND bash ${PROJECT_SOURCE_DIR}/tools/fetch-sources.sh ${TARNWICK_THIRDPARTY_DIR}
  RESULT_VARIABLE TARNWICK_FETCH_RESULT)
if(NOT TARNWICK_FETCH_RESULT EQUAL 0)
  message(FATAL_ERROR "fetching or patching the Lua/luabind sources failed")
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
