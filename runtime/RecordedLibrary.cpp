// The clock, the calendar and the random numbers of scripts, recorded and replayed.
#include "RecordedLibrary.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "lauxlib.h"
#include "lua.h"
#include "platform/Recording.h"
#include "RunOptions.h"

namespace {

// The library's own functions, called first so that their argument checks and errors are the
// same in a replay; a replay then swaps their result for the recorded one.
lua_CFunction gOsTime, gOsClock, gOsDate;

int Time(lua_State* L) {
  gOsTime(L);
  bool known = !lua_isnil(L, -1);
  long long seconds = known ? (long long)lua_tonumber(L, -1) : 0;
  Recording::Time(&known, &seconds);
  CheckReplay();
  if (known)
    lua_pushnumber(L, (lua_Number)seconds);
  else
    lua_pushnil(L);
  return 1;
}

int Clock(lua_State* L) {
  gOsClock(L);
  double seconds = lua_tonumber(L, -1);
  Recording::Clock(&seconds);
  CheckReplay();
  lua_pushnumber(L, seconds);
  return 1;
}

const char* const kDateFieldNames[] = {"year", "month", "day", "hour", "min", "sec", "wday", "yday"};

int Date(lua_State* L) {
  gOsDate(L);
  bool known = !lua_isnil(L, -1);
  if (lua_istable(L, -1)) {
    Recording::DateFields fields;
    int* field = &fields.year;
    for (int i = 0; i < 8; ++i) {
      lua_getfield(L, -1, kDateFieldNames[i]);
      field[i] = (int)lua_tointeger(L, -1);
      lua_pop(L, 1);
    }
    lua_getfield(L, -1, "isdst");
    fields.dst = lua_isnil(L, -1) ? -1 : lua_toboolean(L, -1);
    Recording::DateTable(&known, &fields);
    CheckReplay();
    if (!known) {
      lua_pushnil(L);
      return 1;
    }
    lua_createtable(L, 0, 9);
    for (int i = 0; i < 8; ++i) {
      lua_pushinteger(L, field[i]);
      lua_setfield(L, -2, kDateFieldNames[i]);
    }
    if (fields.dst >= 0) {
      lua_pushboolean(L, fields.dst);
      lua_setfield(L, -2, "isdst");
    }
    return 1;
  }
  size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  bool recorded;
  {
    // The error below must not jump over the string's destructor.
    std::string value = known ? std::string(text, length) : std::string();
    recorded = Recording::Date(&known, &value);
    CheckReplay();
    if (recorded) {
      if (known)
        lua_pushlstring(L, value.data(), value.size());
      else
        lua_pushnil(L);
    }
  }
  if (!recorded)
    return luaL_error(L, "os.date: a date longer than %d bytes cannot be recorded", (int)Recording::kMaxDateBytes);
  return 1;
}

// The generator behind math.random: the process's own, so that nothing else in it (the C
// library's rand, which other libraries may draw from) moves it, and its sequence follows from
// the seeds alone.
uint64_t gRandomState = 0;

double NextRandom() {
  uint64_t z = (gRandomState += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  return (double)(z >> 11) * (1.0 / 9007199254740992.0);  // [0, 1) in steps of 2^-53
}

// Lua's own math.random: no arguments [0, 1), one argument m 1..m, two arguments m..n.
int Random(lua_State* L) {
  lua_Number r = NextRandom();
  switch (lua_gettop(L)) {
    case 0:
      lua_pushnumber(L, r);
      break;
    case 1: {
      int u = luaL_checkint(L, 1);
      luaL_argcheck(L, 1 <= u, 1, "interval is empty");
      lua_pushnumber(L, floor(r * u) + 1);
      break;
    }
    case 2: {
      int l = luaL_checkint(L, 1);
      int u = luaL_checkint(L, 2);
      luaL_argcheck(L, l <= u, 2, "interval is empty");
      // Counted in floating point: u - l + 1 overflows an int for the widest intervals.
      lua_pushnumber(L, floor(r * ((lua_Number)u - l + 1)) + l);
      break;
    }
    default:
      return luaL_error(L, "wrong number of arguments");
  }
  return 1;
}

int RandomSeed(lua_State* L) {
  int seed = luaL_checkint(L, 1);
  Recording::Seed(&seed);
  CheckReplay();
  gRandomState = (uint64_t)(int64_t)seed;
  return 0;
}

// Swaps `library`.`name` for `function`; the old one comes back.
lua_CFunction Replace(lua_State* L, const char* library, const char* name, lua_CFunction function) {
  lua_getglobal(L, library);
  lua_getfield(L, -1, name);
  lua_CFunction old = lua_tocfunction(L, -1);
  lua_pop(L, 1);
  lua_pushcfunction(L, function);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
  return old;
}

}  // namespace

void InstallRecordedLibrary(lua_State* L) {
  gOsTime = Replace(L, "os", "time", Time);
  gOsClock = Replace(L, "os", "clock", Clock);
  gOsDate = Replace(L, "os", "date", Date);
  Replace(L, "math", "random", Random);
  Replace(L, "math", "randomseed", RandomSeed);
}
