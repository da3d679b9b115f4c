// The script interface.
#include "ScriptInterface.h"

#include <luabind/luabind.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "assets/InputStream.h"
#include "audio/Sound.h"
#include "base/Base.h"
#include "core/Input.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "debug.h"
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
#include "Scene.h"

namespace {

int Print(lua_State* L) {
  int n = lua_gettop(L);
  std::string line;
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    // A number would convert, but a replaced tostring must still hand back a string.
    if (lua_type(L, -1) != LUA_TSTRING)
      return luaL_error(L, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
    const char* text = lua_tostring(L, -1);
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

// The methods every scene object shares, bound per class so that luabind needs no base classes.
template <class T>
void Hide(T& object) {
  object.Hide();
}
template <class T>
void Show(T& object) {
  object.Show();
}
template <class T>
void SetLayer(T& object, int depth) {
  object.SetLayer(depth);
}

bool WasKeyPressed_Frame(const std::string& id) {
  const KeyState* state = input()->GetKeyState(KeyFromId(id));
  return state && state->was_pressed_frame;
}

bool IsKeyDownFrame(const std::string& id) {
  const KeyState* state = input()->GetKeyState(KeyFromId(id));
  return state && state->is_down_frame;
}

}  // namespace

Key KeyFromId(const std::string& id) {
  if (id == "arrow_left") return KeyboardKey(kKeyLeft);
  if (id == "arrow_right") return KeyboardKey(kKeyRight);
  if (id == "arrow_up") return KeyboardKey(kKeyUp);
  if (id == "arrow_down") return KeyboardKey(kKeyDown);
  if (id == "enter") return KeyboardKey(kKeyEnter);
  CHECK(id.size() > 0);
  // Printable keys are indexed by their character, letters by the lower-case one, so a name
  // is its first character: "z" and "zebra" are the same key, and "Enter" names none.
  return KeyboardKey((signed char)id[0]);
}

void InstallPrint(lua_State* L) {
  lua_pushcfunction(L, Print);
  lua_setglobal(L, "print");
}

void RegisterScriptInterface(lua_State* L) {
  using luabind::class_;
  using luabind::constructor;
  // The objects are made by the interpreter and deleted by its collector or when it closes.
  luabind::module(L)[
      luabind::def("TriggerExit", &TriggerExit),
      luabind::def("PlaySound", &PlaySound),
      luabind::def("WasKeyPressed_Frame", &WasKeyPressed_Frame),
      luabind::def("IsKeyDownFrame", &IsKeyDownFrame),
      class_<Fader>("Fader_Make")
          .def(constructor<>())
          .def("SetOpacity", &Fader::SetOpacity)
          .def("Hide", &Hide<Fader>)
          .def("Show", &Show<Fader>)
          .def("SetLayer", &SetLayer<Fader>),
      class_<Circle>("Circle_Make")
          .def(constructor<>())
          .def("Move", &Circle::Move)
          .def("Hide", &Hide<Circle>)
          .def("Show", &Show<Circle>)
          .def("SetLayer", &SetLayer<Circle>),
      class_<Text>("Text_Make")
          .def(constructor<const std::string&>())
          .def("Move", &Text::Move)
          .def("Hide", &Hide<Text>)
          .def("Show", &Show<Text>)
          .def("SetLayer", &SetLayer<Text>)
          .def("SetText", &Text::SetText),
      class_<Sprite>("Sprite_Make")
          .def(constructor<const std::string&>())
          .def("Move", &Sprite::Move)
          .def("SetLayer", &SetLayer<Sprite>)
          .def("Hide", &Hide<Sprite>)
          .def("Show", &Show<Sprite>)];
}
