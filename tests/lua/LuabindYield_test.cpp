// A coroutine with a native stack yields from Lua code that a luabind-bound C++ function calls,
// and picks up inside that C++ function when resumed.
#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <luabind/function.hpp>
#include <luabind/luabind.hpp>

#include <string>

#include "LuaChunk.h"

namespace {

// Runs coroutines whose Lua callback yields while the C++ frame of SumOfTwoCalls is still active,
// and compares what the resumer gets back. The bound function calls its argument with 1 and then 2
// and adds the results, so one coroutine can suspend twice inside it, with keep and a held across
// the switches. The fixture opens a fresh state for each test and registers the function there;
// the last test bypasses it and drives lua_newcthread and lua_resume directly.
int SumOfTwoCalls(luabind::object const& f) {
  std::string keep = "locals of the bound function survive the switch";
  int a = luabind::call_function<int>(f, 1);
  int b = luabind::call_function<int>(f, 2);
  return keep.size() > 0 ? a + b : -1;
}

class LuabindYield : public ::testing::Test {
 protected:
  void SetUp() override {
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    luabind::open(L_);
    luabind::module(L_)[luabind::def("SumOfTwoCalls", &SumOfTwoCalls)];
  }
  void TearDown() override { lua_close(L_); }

  std::string Run(const char* chunk) { return RunChunk(L_, chunk); }

  lua_State* L_ = nullptr;
};

TEST_F(LuabindYield, YieldsThroughABoundFunctionAndResumesInsideIt) {
  // The first resume stops at yield(1). Resuming with 3 makes the callback return 30, and the
  // second call yields 2. Resuming with 4 gives 40, so the function returns 30 + 40 = 70 and the
  // coroutine is dead.
  EXPECT_EQ(Run(R"(
    local co = coroutine.create(function()
      return SumOfTwoCalls(function(x) return coroutine.yield(x) * 10 end)
    end)
    local t = {}
    local ok, v = coroutine.resume(co)
    t[#t + 1] = tostring(ok) .. ":" .. tostring(v)
    ok, v = coroutine.resume(co, 3)
    t[#t + 1] = tostring(ok) .. ":" .. tostring(v)
    ok, v = coroutine.resume(co, 4)
    t[#t + 1] = tostring(ok) .. ":" .. tostring(v) .. ":" .. coroutine.status(co)
    return table.concat(t, " "))"),
            "true:1 true:2 true:70:dead");
}

TEST_F(LuabindYield, WithoutANativeStackTheYieldIsRefused) {
  // The -1 given to coroutine.create asks for no native stack, so the yield becomes an error that
  // resume reports as false.
  std::string result = Run(R"(
    local co = coroutine.create(function()
      return SumOfTwoCalls(function(x) return coroutine.yield(x) end)
    end, -1)
    local ok, err = coroutine.resume(co)
    return tostring(ok) .. " " .. tostring(err))");
  EXPECT_EQ(result.rfind("false ", 0), 0u) << result;
  EXPECT_NE(result.find("attempt to yield across metamethod/C-call boundary"), std::string::npos)
      << result;
}

TEST_F(LuabindYield, ErrorAfterTheYieldReachesTheResumer) {
  EXPECT_EQ(Run(R"(
    local co = coroutine.create(function()
      return SumOfTwoCalls(function(x) coroutine.yield(x); error("late", 0) end)
    end)
    coroutine.resume(co)
    local ok, err = coroutine.resume(co)
    return tostring(ok) .. " " .. coroutine.status(co))"),
            "false dead");
}

// The native API entry point: a thread made with a native stack yields from inside pcall.
TEST_F(LuabindYield, NewCThreadFromTheNativeApi) {
  for (int size : {0, 1, 65536}) {
    lua_State* co = lua_newcthread(L_, size);
    ASSERT_EQ(luaL_loadstring(co, "local ok, v = pcall(coroutine.yield, 'out') return v .. '!'"), 0);
    ASSERT_EQ(lua_resume(co, 0), LUA_YIELD) << size;
    EXPECT_STREQ(lua_tostring(co, -1), "out");
    // Removes the yielded value, so that "back" is the one argument passed to the resume.
    lua_pop(co, 1);
    lua_pushstring(co, "back");
    ASSERT_EQ(lua_resume(co, 1), 0) << lua_tostring(co, -1);
    EXPECT_STREQ(lua_tostring(co, -1), "back!");
    // The thread stays on L_'s stack until here, which keeps it from being collected while co is
    // in use.
    lua_pop(L_, 1);
  }
  lua_State* stock = lua_newcthread(L_, -1);
  ASSERT_EQ(luaL_loadstring(stock, "return pcall(coroutine.yield, 'out')"), 0);
  ASSERT_EQ(lua_resume(stock, 0), 0);
  // pcall catches the refused yield, so the resume itself succeeds and leaves false below the
  // message.
  EXPECT_FALSE(lua_toboolean(stock, -2));
  EXPECT_STREQ(lua_tostring(stock, -1), "attempt to yield across metamethod/C-call boundary");
}

}  // namespace
