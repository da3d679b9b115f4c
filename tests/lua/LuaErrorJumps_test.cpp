// Our Lua takes a long jump to the handler when an error crosses only the interpreter and its
// standard libraries, and a C++ exception otherwise. These cases put a C++ frame with a destructor
// (a plain C function registered after the libraries, or a hook) between the error and its
// handler: the destructor must run, and the script must see the error it raised.
#include <gtest/gtest.h>

#include <lualib.h>

#include "LuaChunk.h"

namespace {

int gDestroyed = 0;

struct Guard {
  ~Guard() { ++gDestroyed; }
};

// Guarded(f, ...): calls f(...) unprotected from a frame with a destructor.
int Guarded(lua_State* L) {
  Guard guard;
  lua_call(L, lua_gettop(L) - 1, 0);
  return 0;
}

// GuardedFail(text): raises text from a frame with a destructor.
int GuardedFail(lua_State* L) {
  Guard guard;
  return luaL_error(L, "%s", luaL_checkstring(L, 1));
}

// A count hook with a destructor that removes itself and raises.
void RaisingHook(lua_State* L, lua_Debug*) {
  Guard guard;
  lua_sethook(L, nullptr, 0, 0);
  luaL_error(L, "from the hook");
}
int ArmHook(lua_State* L) {
  lua_sethook(L, RaisingHook, LUA_MASKCOUNT, 1);
  return 0;
}

struct JumpCase {
  const char* name;
  const char* chunk;  // returns what the script saw
  const char* seen;
  int destroyed;
};

const JumpCase kJumpCases[] = {
  {"luaL_error in a plain C function",
   "local ok, e = pcall(GuardedFail, 'plain') return tostring(ok) .. ' ' .. e",
   "false plain", 1},
  {"error() below a plain C function",
   "local ok, e = pcall(Guarded, error, 'below', 0) return e", "below", 1},
  {"a runtime error in Lua below a plain C function",
   "local ok, e = pcall(Guarded, function() return nil + 1 end) return e",
   "case:1: attempt to perform arithmetic on a nil value", 1},
  {"a library function between the C function and the error",
   "local ok, e = pcall(Guarded, table.sort, {3, 1, 2}, function() error('in sort', 0) end) "
   "return e",
   "in sort", 1},
  {"a plain C function between a library function and the error",
   "local ok, e = pcall(table.sort, {3, 1, 2}, function() GuardedFail('compare') end) return e",
   "case:1: compare", 1},
  {"three guarded frames",
   "local ok, e = pcall(Guarded, Guarded, GuardedFail, 'twice') return e", "twice", 3},
  {"inside a coroutine on its own stack",
   "local co = coroutine.create(function() Guarded(error, 'in co', 0) end) "
   "local ok, e = coroutine.resume(co) return tostring(ok) .. ' ' .. e",
   "false in co", 1},
  {"after a yield inside a pcall on the coroutine's stack",
   "local co = coroutine.create(function() "
   "  return pcall(Guarded, function() coroutine.yield() error('resumed', 0) end) end) "
   "coroutine.resume(co) local _, ok, e = coroutine.resume(co) "
   "return tostring(ok) .. ' ' .. e",
   "false resumed", 1},
  {"a stock coroutine on the caller's stack",
   "local co = coroutine.create(function() GuardedFail('stock') end, -1) "
   "local ok, e = coroutine.resume(co) return e",
   "case:1: stock", 1},
  {"a C hook that raises",
   "local ok, e = pcall(function() ArmHook() for i = 1, 10 do end end) return e",
   "from the hook", 1},
  {"only library functions on the way",
   "local ok, e = pcall(error, 'x') return e", "x", 0},
};

TEST(LuaErrorJumps, DestructorsBetweenErrorAndHandlerRun) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "Guarded", Guarded);
  lua_register(L, "GuardedFail", GuardedFail);
  lua_register(L, "ArmHook", ArmHook);
  for (const JumpCase& c : kJumpCases) {
    SCOPED_TRACE(c.name);
    gDestroyed = 0;
    EXPECT_EQ(RunChunk(L, c.chunk), c.seen);
    EXPECT_EQ(gDestroyed, c.destroyed);
  }
  // The interpreter is sound after all of them.
  EXPECT_EQ(RunChunk(L,
                     "local function f(n) if n == 0 then error('deep', 0) end return 1 + f(n - 1) end "
                     "local ok, e = pcall(f, 150) collectgarbage() return e"),
            "deep");
  EXPECT_EQ(lua_gettop(L), 0);
  lua_close(L);
}

}  // namespace
