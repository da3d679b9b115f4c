/* A native script module whose one function writes through a null pointer. It links no Lua
   library: its lua_ calls bind to the API the game executable exports. */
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
