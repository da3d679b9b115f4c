// Runs a Lua chunk for a test on an interpreter the test made.
#ifndef TARNWICK_TESTS_LUACHUNK_H
#define TARNWICK_TESTS_LUACHUNK_H

#include <lauxlib.h>
#include <lua.h>

#include <string>

// Runs `chunk`, named "case" in error messages, and returns the one string it returns ("(not a
// string)" for another value); a failure of the chunk itself gives "chunk failed: " and its error.
// The stack is left as it was.
inline std::string RunChunk(lua_State* L, const std::string& chunk) {
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=case") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
    std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error is not a string)";
    lua_pop(L, 1);
    return "chunk failed: " + error;
  }
  std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
  lua_pop(L, 1);
  return result;
}

#endif
