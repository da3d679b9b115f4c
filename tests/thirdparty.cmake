# Lua and luabind as built here: errors across bound functions, script classes, native modules.

tarnwick_test_program(thirdparty_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ScriptErrors_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/LuaErrorJumps_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/BoundMethods_test.cpp
          ${PROJECT_SOURCE_DIR}/runtime/ScriptErrors.cpp
  LIBS luabind lua51)
target_include_directories(thirdparty_tests PRIVATE ${PROJECT_SOURCE_DIR}/runtime)

# A native module in C that links no Lua library: its lua_* symbols stay undefined until the
# program that loads it supplies them.
add_library(probe MODULE ${CMAKE_CURRENT_SOURCE_DIR}/native/probe.c)
target_include_directories(probe PRIVATE ${TARNWICK_LUA_DIR}/src)
target_link_libraries(probe PRIVATE tarnwick_warnings)
set_target_properties(probe PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/native)

tarnwick_test_program(native_module_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/NativeModule_test.cpp
  LIBS tarnwick_gamerun)
target_compile_definitions(native_module_tests PRIVATE PROBE_MODULE_DIR="$<TARGET_FILE_DIR:probe>")
add_dependencies(native_module_tests probe)

# Every lua_*, luaL_* and luaopen_* function the core defines is exported by the game executable.
add_test(NAME thirdparty.ExecutableExportsLuaApi
  COMMAND ${CMAKE_COMMAND} -DEXECUTABLE=$<TARGET_FILE:tarnwick>
          "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:lua51>,|>"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/native/CheckExports.cmake)
