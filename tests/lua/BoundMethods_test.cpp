// What a script sees of luabind-bound classes, whichever way their methods are looked up: a
// class without properties finds its methods straight in its class table until an instance gets
// fields of its own, a class with properties always through luabind's lookup function; both must
// behave the same to a script. And the Lua call that recognises luabind's objects.
#include <gtest/gtest.h>

#include <string>

#include <lualib.h>
#include <luabind/luabind.hpp>

#include "LuaChunk.h"
#include "ScriptErrors.h"

namespace {

int gAlive = 0;

class Counter {
 public:
  Counter() { ++gAlive; }
  virtual ~Counter() { --gAlive; }
  void Add(int n) { count_ += n; }
  int Get() const { return count_; }

 private:
  int count_ = 0;
};

class Stepper : public Counter {
 public:
  void Step() { Add(10); }
};

struct Point {
  int x = 0;
  int Sum() const { return x + 1; }
};

int Total(const Counter& c) { return c.Get(); }

class BoundMethodsTest : public testing::Test {
 protected:
  void SetUp() override {
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    luabind::open(L_);
    InstallScriptErrorHandler();
    luabind::module(L_)[
      luabind::class_<Counter>("Counter")
          .def(luabind::constructor<>())
          .def("Add", &Counter::Add)
          .def("Get", &Counter::Get),
      luabind::class_<Stepper, Counter>("Stepper").def(luabind::constructor<>()).def("Step", &Stepper::Step),
      luabind::class_<Point>("Point").def(luabind::constructor<>()).def_readwrite("x", &Point::x).def("Sum", &Point::Sum),
      luabind::def("Total", &Total)
    ];
    gAlive = 0;
  }
  void TearDown() override { lua_close(L_); }

  std::string Run(const std::string& chunk) { return RunChunk(L_, chunk); }

  lua_State* L_ = nullptr;
};

TEST_F(BoundMethodsTest, InstanceFieldsComeBeforeMethodsAndStayOnTheirInstance) {
  EXPECT_EQ(Run(R"(
    local a, b = Counter(), Counter()
    a:Add(2)
    local seen = {tostring(a.note), tostring(a.nothing)}
    a.note = 'mine'
    a:Add(3)                                   -- methods still found after a field was set
    b:Add(7)
    Counter.Twice = function(self) return self:Get() * 2 end  -- added to the class later
    seen[#seen + 1] = a.note
    seen[#seen + 1] = tostring(b.note)
    seen[#seen + 1] = a:Twice()
    seen[#seen + 1] = b:Twice()
    seen[#seen + 1] = Counter():Twice()
    a.Get = function() return 'own' end        -- shadows the method on this instance only
    seen[#seen + 1] = a:Get()
    seen[#seen + 1] = b:Get()
    seen[#seen + 1] = tostring(getmetatable(a)) .. tostring(getmetatable(b))
    seen[#seen + 1] = tostring(a):match('^Counter object') and 'tostring' or tostring(a)
    a.note = nil
    seen[#seen + 1] = tostring(a.note) .. ' ' .. a.Get()
    return table.concat(seen, ',')
  )"),
            "nil,nil,mine,nil,10,14,0,own,7,truetrue,tostring,nil own");
}

TEST_F(BoundMethodsTest, PropertiesDerivedClassesAndCollection) {
  EXPECT_EQ(Run(R"(
    local p = Point()
    p.x = 4
    p.extra = 'e'
    local s = Stepper()
    s:Step(); s:Add(1)
    s.tag = 't'
    s:Step()
    local r = table.concat({p.x, p:Sum(), p.extra, s:Get(), Total(s), s.tag}, ',')
    Counter(); Stepper()
    return r
  )"),
            "4,5,e,21,21,t");
  lua_gc(L_, LUA_GCCOLLECT, 0);
  EXPECT_EQ(gAlive, 0) << "every instance is destroyed by the collector";
}

// Wrong arguments, a wrong or missing self, before and after the instance has fields of its own:
// each is luabind's error, which pcall catches.
TEST_F(BoundMethodsTest, WrongCallsAreErrorsListingTheCandidates) {
  const char* const kCalls[] = {
      "c:Add('x')", "c:Add()", "c:Add(1, 2)", "c.Add({}, 1)", "c.Add(p, 1)", "c.Add(1)", "c.Get()", "s.Step(c)",
  };
  for (const char* call : kCalls) {
    for (const char* fields : {"", "c.own = 1; s.own = 1"}) {
      SCOPED_TRACE(std::string(call) + " / " + fields);
      EXPECT_EQ(Run(std::string("local c, s, p = Counter(), Stepper(), Point()\n") + fields + "\n" +
                    "local ok, err = pcall(function() return " + call + " end)\n" +
                    "return tostring(ok) .. ' ' .. tostring(err):gsub('\\n.*', '')"),
                "false No matching overload found, candidates:");
    }
  }
}

// An operator a bound class does not define is the same script error whichever side the
// instance is on.
TEST_F(BoundMethodsTest, UndefinedOperatorsAreErrorsOnEitherSide) {
  const struct {
    const char* expression;
    const char* error;
  } cases[] = {
      {"c + 1", "class Counter: no __add operator defined."},
      {"1 + c", "class Counter: no __add operator defined."},
      {"2 * c", "class Counter: no __mul operator defined."},
      {"c * 2", "class Counter: no __mul operator defined."},
      {"'x' .. c", "class Counter: no __concat operator defined."},
      {"c .. 'x'", "class Counter: no __concat operator defined."},
      {"1 - p", "class Point: no __sub operator defined."},
      {"2 ^ s", "class Stepper: no __pow operator defined."},
      {"-c", "class Counter: no __unm operator defined."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(Run(std::string("local c, s, p = Counter(), Stepper(), Point()\n") +
                  "local ok, err = pcall(function() return " + c.expression + " end)\n" +
                  "return tostring(ok) .. ' ' .. tostring(err)"),
              std::string("false ") + c.error);
  }
}

int Tag(lua_State*) { return 0; }

TEST(UserdataTag, GivesTheBlockOnlyForUserdataWhoseMetatableHasTheTag) {
  lua_State* L = luaL_newstate();
  void* tagged = lua_newuserdata(L, 8);   // 1
  lua_createtable(L, 1, 0);
  lua_pushcfunction(L, Tag);
  lua_rawseti(L, -2, 1);
  lua_setmetatable(L, -2);
  lua_newuserdata(L, 8);                   // 2: other tag
  lua_createtable(L, 1, 0);
  lua_pushcfunction(L, luaopen_base);
  lua_rawseti(L, -2, 1);
  lua_setmetatable(L, -2);
  lua_newuserdata(L, 8);                   // 3: no metatable
  lua_pushlightuserdata(L, tagged);        // 4
  lua_createtable(L, 1, 0);                // 5: a table holding the tag
  lua_pushcfunction(L, Tag);
  lua_rawseti(L, -2, 1);
  lua_newuserdata(L, 8);                   // 6: metatable without field 1
  lua_newtable(L);
  lua_setmetatable(L, -2);

  EXPECT_EQ(lua_touserdatatag(L, 1, Tag), tagged);
  EXPECT_EQ(lua_touserdatatag(L, -6, Tag), tagged);
  for (int i = 2; i <= 7; ++i) EXPECT_EQ(lua_touserdatatag(L, i, Tag), nullptr) << i;
  EXPECT_EQ(lua_gettop(L), 6) << "pushes nothing";
  lua_close(L);
}

}  // namespace
