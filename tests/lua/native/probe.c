/* A native module in plain C, built without any Lua library: its lua_* references bind to the
   interpreter of the program that loads it. */
#include "lauxlib.h"
#include "lua.h"

static int probe_twice(lua_State *L) {
  lua_pushnumber(L, 2 * luaL_checknumber(L, 1));
  return 1;
}

static const luaL_Reg probe_functions[] = {
  {"twice", probe_twice},
  {NULL, NULL}
};

int luaopen_probe(lua_State *L) {
  luaL_register(L, "probe", probe_functions);
  lua_pushliteral(L, "probe loaded");
  lua_setfield(L, -2, "greeting");
  return 1;
}
