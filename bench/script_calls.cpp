// What a script pays for a call into the runtime: a luabind-bound method with four float
// parameters (bound like the scene objects' Move), against a plain Lua C function that reads the
// same four numbers, in the same interpreter and the same run. Run by hand:
//   cmake --build build --target bench_script_calls && build/bench_script_calls [calls [rounds]]
// For instruction counts, name one loop and run it once:
//   valgrind --tool=callgrind build/bench_script_calls 100000 bound    (or plain, or empty)
// (bound - empty) / calls is what one call costs.
#include <luabind/luabind.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
#include "ScriptErrors.h"

namespace {

float gSink[4];

class Mover {
 public:
  void Move(float x1, float y1, float x2, float y2) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
  }
  ~Mover() { gSink[0] = x1_ + y1_ + x2_ + y2_; }

 private:
  float x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
};

int PlainMove(lua_State* L) {
  for (int i = 0; i < 4; i++) gSink[i] = (float)luaL_checknumber(L, i + 2);
  return 0;
}

const char kScript[] = R"(
local calls = ...
local s = Mover_Make()
local move = plain_move
local function bound()
  for i = 1, calls do s:Move(i, 2, i, 4) end
end
local function plain()
  for i = 1, calls do move(s, i, 2, i, 4) end
end
local function empty()
  for i = 1, calls do end
end
return bound, plain, empty
)";

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds of one call of the function on top of the stack (left there).
double Time(lua_State* L) {
  lua_pushvalue(L, -1);
  double start = Seconds();
  if (lua_pcall(L, 0, 0, 0) != 0) {
    fprintf(stderr, "%s\n", lua_tostring(L, -1));
    exit(1);
  }
  return Seconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  long calls = argc > 1 ? atol(argv[1]) : 200000;
  int rounds = argc > 2 && isdigit((unsigned char)argv[2][0]) ? atoi(argv[2]) : 31;
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luabind::open(L);
  InstallScriptErrorHandler();
  luabind::module(L)[luabind::class_<Mover>("Mover_Make").def(luabind::constructor<>()).def("Move", &Mover::Move)];
  lua_register(L, "plain_move", PlainMove);
  if (luaL_loadstring(L, kScript) != 0) {
    fprintf(stderr, "%s\n", lua_tostring(L, -1));
    return 1;
  }
  lua_pushnumber(L, calls);
  lua_call(L, 1, 3);
  // Stack: bound, plain, empty.
  if (argc > 2 && !isdigit((unsigned char)argv[2][0])) {
    const char* names[] = {"bound", "plain", "empty"};
    for (int i = 0; i < 3; i++) {
      if (strcmp(argv[2], names[i]) != 0) continue;
      lua_pushvalue(L, i + 1);
      Time(L);
    }
    lua_close(L);
    return 0;
  }
  // Short loops, alternating, many rounds: each round compares the two calls under the same load,
  // and the median of the rounds' ratios ignores the rounds that another process interrupted.
  std::vector<double> bound, plain, ratio;
  for (int round = 0; round < rounds; round++) {
    double t[3];
    for (int i = 0; i < 3; i++) {
      lua_pushvalue(L, i + 1);
      t[i] = Time(L);
      lua_pop(L, 1);
    }
    bound.push_back((t[0] - t[2]) / calls * 1e9);
    plain.push_back((t[1] - t[2]) / calls * 1e9);
    ratio.push_back(bound.back() / plain.back());
  }
  printf("%d rounds of %ld calls each, empty loop taken off, medians:\n", rounds, calls);
  printf("  bound method  s:Move(x1, y1, x2, y2)     %7.1f ns\n", Median(bound));
  printf("  C function    move(s, x1, y1, x2, y2)    %7.1f ns\n", Median(plain));
  printf("  ratio bound / plain: %.2f (goal <= 3; rounds from %.2f to %.2f)\n", Median(ratio),
         *std::min_element(ratio.begin(), ratio.end()), *std::max_element(ratio.begin(), ratio.end()));
  lua_close(L);
  return 0;
}
