// Hands a Lua error caught by luabind in a bound function back to Lua unchanged.
#include "ScriptErrors.h"

#include <luabind/exception_handler.hpp>
#include <luabind/lua_include.hpp>

namespace {

void PushScriptError(lua_State* L, const lua_Exception& e) {
  switch (e.status) {
    case LUA_ERRMEM:
      // Lua pushes nothing for a memory error; its message is fixed.
      lua_pushliteral(L, "not enough memory");
      break;
    case LUA_ERRERR:
      lua_pushliteral(L, "error in error handling");
      break;
    default:
      // Nothing has popped the raising thread's stack since the error: its top is the error value.
      lua_pushvalue(e.L, -1);
      if (e.L != L) lua_xmove(e.L, L, 1);
      break;
  }
}

}  // namespace

void InstallScriptErrorHandler() {
  luabind::register_exception_handler<lua_Exception>(&PushScriptError);
}
