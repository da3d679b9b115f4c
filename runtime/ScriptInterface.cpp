// The script interface.
#include "ScriptInterface.h"

#include <luabind/luabind.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Base.h"
#include "InputStream.h"
#include "QuibWindow.h"
#include "Sound.h"
#include "System.h"
#include "debug.h"
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

int Print(lua_State* L) {
  int n = lua_gettop(L);
  std::string line;
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    const char* text = lua_tostring(L, -1);
    if (!text) return luaL_error(L, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
    if (i > 1) line += '\t';
    line.append(text, lua_objlen(L, -1));
    lua_pop(L, 1);
  }
  LOG("%s", line.c_str());
  return 0;
}

void TriggerExit() { window()->Destroy(); }

// Sound name -> sample, filled on the first PlaySound of a name and kept until exit, so each
// file is read at most once.
std::map<std::string, SoundSample*> sounds;
// Sounds started by PlaySound, reaped once finished.
std::vector<SoundSource> gPlaying;

SoundSample* LoadSound(const std::string& sname) {
  InputStream ogg("data/" + sname + ".ogg");
  if (SoundSample* sample = SoundSample::Load(ogg, 1.0f)) return sample;
  InputStream wav("data/" + sname + ".wav");
  if (SoundSample* sample = SoundSample::Load(wav, 1.0f)) return sample;
  CHECK(0);
}

void PlaySound(const std::string& sname) {
  gPlaying.erase(std::remove_if(gPlaying.begin(), gPlaying.end(), [](const SoundSource& s) { return s.IsStopped(); }),
                 gPlaying.end());
  SoundSample*& sample = sounds[sname];
  if (!sample) sample = LoadSound(sname);
  CHECK(sounds[sname]);
  gPlaying.push_back(sample->Play(false, false));
}

}  // namespace

void InstallPrint(lua_State* L) {
  lua_pushcfunction(L, Print);
  lua_setglobal(L, "print");
}

void RegisterScriptInterface(lua_State* L) {
  luabind::module(L)[luabind::def("TriggerExit", &TriggerExit), luabind::def("PlaySound", &PlaySound)];
}
