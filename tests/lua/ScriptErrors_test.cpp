// Lua errors raised below luabind-bound functions reach the script's pcall unchanged, and the C++
// frames they unwind run their destructors; script-side luabind classes work on our Lua.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <lualib.h>
#include <luabind/luabind.hpp>

#include "LuaChunk.h"
#include "ScriptErrors.h"

namespace {

// Raises Lua errors in several ways below bound C++ functions and checks two things for each: the
// value that the script's pcall receives, and how many Guard destructors ran on the way. The bound
// helpers differ in where the error starts: in C++ itself, in Lua called back with or without
// protection, or in the allocator. Cases are rows of a table run one after another on a single
// state, so each also depends on the earlier ones leaving that state usable. The counter and the
// allocation switch are globals because the helpers and the allocator have no access to the
// fixture.
int gDestroyed = 0;
bool gFailAllocations = false;

struct Guard {
  ~Guard() { ++gDestroyed; }
};

void* Allocate(void*, void* block, size_t, size_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  // Tested after the free branch, so blocks can still be released while new allocations are
  // refused.
  if (gFailAllocations) return nullptr;
  return std::realloc(block, size);
}

void FailWith(lua_State* L, const char* text) {
  Guard guard;
  // luaL_error does not return; the guard is counted only if the error unwinds this frame as a C++
  // exception.
  luaL_error(L, "%s", text);
}

// Calls back into Lua unprotected, so an error there unwinds through this frame.
void CallLua(lua_State* L, const luabind::object& f, const luabind::object& argument) {
  Guard guard;
  f.push(L);
  argument.push(L);
  lua_call(L, 1, 0);
}

// Calls back into Lua through luabind, which uses a protected call and throws luabind::error.
void CallThroughLuabind(const luabind::object& f, const luabind::object& argument) {
  Guard guard;
  luabind::call_function<void>(f, argument);
}

// Limits the refusal to one scope. The destructor clears the flag as the error unwinds; if it
// stayed set, every later allocation in the state would fail too.
struct FailingAllocations {
  FailingAllocations() { gFailAllocations = true; }
  ~FailingAllocations() { gFailAllocations = false; }
};

// The new table needs memory, so the refused allocation raises Lua's memory error here. There is
// no Guard in this frame, hence the expected count of 0.
void ExhaustMemory(lua_State* L) {
  FailingAllocations failing;
  lua_newtable(L);
}

class ScriptErrorsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Uses lua_newstate rather than luaL_newstate because the memory case needs an allocator that
    // can be told to fail.
    L_ = lua_newstate(Allocate, nullptr);
    luaL_openlibs(L_);
    luabind::open(L_);
    InstallScriptErrorHandler();
    luabind::module(L_)[
      luabind::def("FailWith", &FailWith),
      luabind::def("CallLua", &CallLua),
      luabind::def("CallThroughLuabind", &CallThroughLuabind),
      luabind::def("ExhaustMemory", &ExhaustMemory)
    ];
    gDestroyed = 0;
  }
  void TearDown() override { lua_close(L_); }

  std::string Run(const std::string& chunk) { return RunChunk(L_, chunk); }

  lua_State* L_ = nullptr;
};

struct ErrorCase {
  const char* name;
  const char* chunk;  // pcalls a bound function and returns what the script saw
  const char* seen;
  int destroyed;      // Guards unwound on the way
};

// The "case:1: " prefix appears where luaL_error or a runtime error finds a Lua line to blame.
// FailWith called straight from pcall has none, and error(v, 0) asks for none. In the 'inner' case
// both CallLua and FailWith hold a Guard, so 2 are destroyed.
const ErrorCase kErrorCases[] = {
  {"luaL_error in the bound function",
   "local ok, e = pcall(FailWith, 'bad thing') return tostring(ok) .. ' ' .. e",
   "false bad thing", 1},
  {"error() in Lua called back unprotected",
   "local ok, e = pcall(CallLua, function(v) error(v, 0) end, 'deep trouble') "
   "return tostring(ok) .. ' ' .. e",
   "false deep trouble", 1},
  {"runtime error in Lua keeps its position",
   "local ok, e = pcall(CallLua, function(v) return v.field end, nil) return e",
   "case:1: attempt to index local 'v' (a nil value)", 1},
  {"a table error value arrives as the same table",
   "local t = {} local ok, e = pcall(CallLua, function(v) error(v) end, t) "
   "return rawequal(e, t) and 'same table' or tostring(e)",
   "same table", 1},
  {"a number error value stays a number",
   "local ok, e = pcall(CallLua, function(v) error(v, 0) end, 42) return type(e) .. ' ' .. e",
   "number 42", 1},
  {"an error crosses two bound functions",
   "local ok, e = pcall(CallLua, function(v) FailWith(v) end, 'inner') return e",
   "case:1: inner", 2},
  {"luabind's own protected call hands the error on",
   "local ok, e = pcall(CallThroughLuabind, function(v) error(v, 0) end, 'via luabind') return e",
   "via luabind", 1},
  {"a memory error arrives with Lua's message",
   "local ok, e = pcall(ExhaustMemory) return tostring(ok) .. ' ' .. e",
   "false not enough memory", 0},
};

TEST_F(ScriptErrorsTest, ErrorsCrossBoundFunctionsUnchanged) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.name);
    // Reset for each row, since the expected counts are not cumulative.
    gDestroyed = 0;
    EXPECT_EQ(Run(c.chunk), c.seen);
    EXPECT_EQ(gDestroyed, c.destroyed);
  }
  // The state is still sound after all of them.
  EXPECT_EQ(Run("return tostring(select('#', pcall(FailWith, 'again')))"), "2");
}

TEST_F(ScriptErrorsTest, ScriptClassesInheritAndOverride) {
  // Dog replaces both __init and Speak and reaches the base versions by calling Animal's with
  // self, so the name set by the base constructor is visible in Dog's Speak.
  EXPECT_EQ(Run(R"(
    class 'Animal'
    function Animal:__init(name) self.name = name end
    function Animal:Speak() return self.name .. ' speaks' end
    class 'Dog' (Animal)
    function Dog:__init(name) Animal.__init(self, name) end
    function Dog:Speak() return Animal.Speak(self) .. ', woof' end
    local rex = Dog('Rex')
    return rex:Speak() .. ' / ' .. Animal('Tom'):Speak()
  )"),
            "Rex speaks, woof / Tom speaks");
}

}  // namespace
