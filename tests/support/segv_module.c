/* Native script functions that crash: require('segv_module') gives one that writes through a null
   pointer, require('segv_module.overflow') one that recurses in C until its native stack ends. The
   module links no Lua library: its lua_ calls bind to the API the game executable exports. */
#include "lua.h"

static int write_through_null(lua_State* L) {
  /* The pointer comes from the script (nil gives null), so the compiler cannot see the fault. */
  int* target = (int*)lua_touserdata(L, 1);
  *target = 1;
  return 0;
}

int luaopen_segv_module(lua_State* L) {
  lua_pushcfunction(L, write_through_null);
  return 1;
}

/* Each level keeps a frame of its own alive across the call, so no level becomes a jump. */
static int recurse(volatile char* outer, double depth) {
  volatile char frame[512];
  frame[0] = outer ? (char)(outer[0] + 1) : 0;
  if (depth <= 0) return frame[0];
  return recurse(frame, depth - 1) + frame[0];
}

static int overflow_native_stack(lua_State* L) {
  lua_pushinteger(L, recurse(0, lua_tonumber(L, 1)));
  return 1;
}

int luaopen_segv_module_overflow(lua_State* L) {
  lua_pushcfunction(L, overflow_native_stack);
  return 1;
}
