// Hands a Lua error caught by luabind in a bound function back to Lua unchanged; positioned errors
// for calls that break the interface; tracebacks of the errors that reach the runtime.
#include "ScriptErrors.h"

#include <luabind/exception_handler.hpp>
#include <luabind/lua_include.hpp>

#include "base/Base.h"

namespace {

std::string gTraceback;

// Like the interpreter's own traceback: the innermost calls and the outermost ones of a deep stack.
const int kTracebackHead = 12;
const int kTracebackTail = 10;

void AppendFrame(lua_State* L, lua_Debug* ar, std::string* out) {
  lua_getinfo(L, "Snl", ar);
  *out += Format("\n\t%s:", ar->short_src);
  if (ar->currentline > 0) *out += Format("%d:", ar->currentline);
  if (*ar->namewhat != '\0')
    *out += Format(" in function '%s'", ar->name);
  else if (*ar->what == 'm')
    *out += " in main chunk";
  else if (*ar->what == 'C' || *ar->what == 't')
    *out += " ?";
  else
    *out += Format(" in function <%s:%d>", ar->short_src, ar->linedefined);
}

// The message handler of CallScript: runs where the error was raised, before the stack unwinds, and
// hands the error value on unchanged.
int KeepTraceback(lua_State* L) {
  std::string trace = "stack traceback:";
  lua_Debug ar;
  bool any = false;
  // Level 0 is this handler.
  for (int level = 1; lua_getstack(L, level, &ar); ++level) {
    if (level == kTracebackHead + 1 && lua_getstack(L, level + kTracebackTail, &ar)) {
      trace += "\n\t...";
      while (lua_getstack(L, level + kTracebackTail, &ar)) ++level;
      --level;
      continue;
    }
    AppendFrame(L, &ar, &trace);
    any = true;
  }
  gTraceback = any ? trace : std::string();
  lua_settop(L, 1);
  return 1;
}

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

int RaiseScriptError(lua_State* L, const std::string& message) {
  // The innermost line of a script: constructors and metamethods put C frames above it.
  std::string where;
  lua_Debug ar;
  for (int level = 1; lua_getstack(L, level, &ar); ++level) {
    lua_getinfo(L, "Sl", &ar);
    if (ar.currentline > 0) {
      where = Format("%s:%d: ", ar.short_src, ar.currentline);
      break;
    }
  }
  lua_pushlstring(L, where.data(), where.size());
  lua_pushlstring(L, message.data(), message.size());
  lua_concat(L, 2);
  return lua_error(L);
}

int CallScript(lua_State* L, int nargs, int nresults) {
  gTraceback.clear();
  int base = lua_gettop(L) - nargs;
  lua_pushcfunction(L, KeepTraceback);
  lua_insert(L, base);
  int status = lua_pcall(L, nargs, nresults, base);
  lua_remove(L, base);
  return status;
}

std::string WithScriptTraceback(const std::string& text) {
  return gTraceback.empty() ? text : text + "\n" + gTraceback;
}
