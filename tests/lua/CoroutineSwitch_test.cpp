// What the switch to and from a native-stack coroutine must keep for each side besides the
// stacks: the floating-point control words (SSE MXCSR and x87), which the calling convention
// makes callee-saved, so each side sees its own rounding mode whatever the other one set; and
// a C++ exception that is not a Lua error, which must not unwind across the switch but reach
// the resumer's caller.
#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cfenv>
#include <stdexcept>
#include <string>

#include <xmmintrin.h>

#include "LuaChunk.h"

namespace {

// Rounding mode as "x87/sse", each one of near, down, up, zero.
std::string RoundingModes() {
  static const char* const kNames[] = {"near", "down", "up", "zero"};
  unsigned short x87 = 0;
  __asm__ volatile("fnstcw %0" : "=m"(x87));
  return std::string(kNames[(x87 >> 10) & 3]) + "/" + kNames[(_mm_getcsr() >> 13) & 3];
}

int LuaRounding(lua_State* L) {
  lua_pushstring(L, RoundingModes().c_str());
  return 1;
}

// setrounding("up"|"down"|"near"): sets both units, as fesetround does.
int LuaSetRounding(lua_State* L) {
  std::string mode = luaL_checkstring(L, 1);
  std::fesetround(mode == "up" ? FE_UPWARD : mode == "down" ? FE_DOWNWARD : FE_TONEAREST);
  return 0;
}

int unwound = 0;

struct CountsUnwinding {
  ~CountsUnwinding() { ++unwound; }
};

int LuaThrowForeign(lua_State*) {
  CountsUnwinding on_the_fiber;
  throw std::runtime_error("not a Lua error");
}

class CoroutineSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    lua_register(L_, "rounding", LuaRounding);
    lua_register(L_, "setrounding", LuaSetRounding);
    lua_register(L_, "throwforeign", LuaThrowForeign);
  }
  void TearDown() override {
    lua_close(L_);
    std::fesetround(FE_TONEAREST);
  }

  std::string Run(const char* chunk) { return RunChunk(L_, chunk); }

  lua_State* L_ = nullptr;
};

TEST_F(CoroutineSwitch, EachSideKeepsItsOwnRoundingMode) {
  EXPECT_EQ(Run(R"(
    local t = {}
    local function note(who) t[#t + 1] = who .. "=" .. rounding() end
    local co = coroutine.create(function()
      note("body")  -- starts with the mode of its first resumer
      setrounding("up")
      coroutine.yield()
      note("body")
      coroutine.yield()
      note("body")
    end)
    setrounding("down")
    coroutine.resume(co)
    note("resumer")
    setrounding("near")
    coroutine.resume(co)
    note("resumer")
    coroutine.resume(co)
    return table.concat(t, " "))"),
            "body=down/down resumer=down/down body=up/up resumer=near/near body=up/up");
}

TEST_F(CoroutineSwitch, ForeignExceptionReachesTheResumersCaller) {
  unwound = 0;
  lua_State* co = lua_newcthread(L_, 0);
  ASSERT_EQ(luaL_loadstring(co, "pcall(coroutine.yield) pcall(throwforeign)"), 0);
  ASSERT_EQ(lua_resume(co, 0), LUA_YIELD);
  try {
    lua_resume(co, 0);
    ADD_FAILURE() << "the exception did not come through";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "not a Lua error");
  }
  EXPECT_EQ(unwound, 1);
  lua_pop(L_, 1);
  // The interpreter and its native stacks are still usable.
  EXPECT_EQ(Run(R"(
    local co = coroutine.create(function(a) return a + coroutine.yield(a) end)
    local _, x = coroutine.resume(co, 1)
    local _, y = coroutine.resume(co, 2)
    return x .. "," .. y)"),
            "1,3");
}

}  // namespace
