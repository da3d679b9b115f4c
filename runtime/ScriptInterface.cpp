// The script interface.
#include "ScriptInterface.h"

#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>
#include <luabind/luabind.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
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
#include "platform/Os.h"
#include "RunOptions.h"
#include "Scene.h"
#include "ScriptErrors.h"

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

// Sound name -> sample, filled on the first PlaySound of a name and kept until exit (or until
// its file changes and the game reloads), so each file is read at most once.
std::map<std::string, SoundSample*> sounds;
// Sound name -> the file its sample came from, as it was when read.
std::map<std::string, std::pair<std::string, Os::FileStamp>> gSoundFiles;
// Sounds started by PlaySound, reaped once finished.
std::vector<SoundSource> gPlaying;

SoundSample* LoadSound(const std::string& sname) {
  for (const char* extension : {".ogg", ".wav"}) {
    std::string path = "data/" + sname + extension;
    Os::FileStamp stamp = Os::GetFileStamp(path);
    InputStream stream(path);
    if (SoundSample* sample = SoundSample::Load(stream, 1.0f)) {
      gSoundFiles[sname] = {path, stamp};
      return sample;
    }
  }
  CHECK(0, "%s", sname.c_str());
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

// What a script may pass to one function or method, in the words its errors use. Every function,
// method and constructor that RegisterScriptInterface binds has its entry here. Every parameter
// of the interface's functions has the same type, so a type and the names describe a signature.
struct ScriptSignature {
  const char* owner;   // the class's Lua name for a method or constructor, else 0
  const char* name;    // as the script calls it; "__init" for the constructor
  const char* params;  // parameter names, ", " between them
  int type;            // LUA_TNUMBER or LUA_TSTRING, exactly what luabind accepts; LUA_TNIL for none
};

const ScriptSignature kSignatures[] = {
    {0, "TriggerExit", "", LUA_TNIL},
    {0, "PlaySound", "name", LUA_TSTRING},
    {0, "WasKeyPressed_Frame", "id", LUA_TSTRING},
    {0, "IsKeyDownFrame", "id", LUA_TSTRING},
    {"Fader_Make", "__init", "", LUA_TNIL},
    {"Fader_Make", "SetOpacity", "alpha", LUA_TNUMBER},
    {"Fader_Make", "Hide", "", LUA_TNIL},
    {"Fader_Make", "Show", "", LUA_TNIL},
    {"Fader_Make", "SetLayer", "depth", LUA_TNUMBER},
    {"Circle_Make", "__init", "", LUA_TNIL},
    {"Circle_Make", "Move", "x, y, r", LUA_TNUMBER},
    {"Circle_Make", "Hide", "", LUA_TNIL},
    {"Circle_Make", "Show", "", LUA_TNIL},
    {"Circle_Make", "SetLayer", "depth", LUA_TNUMBER},
    {"Text_Make", "__init", "text", LUA_TSTRING},
    {"Text_Make", "Move", "x, y", LUA_TNUMBER},
    {"Text_Make", "Hide", "", LUA_TNIL},
    {"Text_Make", "Show", "", LUA_TNIL},
    {"Text_Make", "SetLayer", "depth", LUA_TNUMBER},
    {"Text_Make", "SetText", "text", LUA_TSTRING},
    {"Sprite_Make", "__init", "name", LUA_TSTRING},
    {"Sprite_Make", "Move", "x1, y1, x2, y2", LUA_TNUMBER},
    {"Sprite_Make", "SetLayer", "depth", LUA_TNUMBER},
    {"Sprite_Make", "Hide", "", LUA_TNIL},
    {"Sprite_Make", "Show", "", LUA_TNIL},
};

int ParamCount(const ScriptSignature& sig) {
  if (!*sig.params) return 0;
  return 1 + (int)std::count(sig.params, sig.params + strlen(sig.params), ',');
}

std::string Expected(const ScriptSignature& sig) {
  int count = ParamCount(sig);
  if (count == 0) return "no arguments";
  const char* type = sig.type == LUA_TNUMBER ? "number" : "string";
  if (count == 1) return Format("(%s) a %s", sig.params, type);
  return Format("(%s) %ss", sig.params, type);
}

// Whether the value at `index` is an object of the class `cls`, or of a class a script derived.
bool IsObjectOf(lua_State* L, int index, const luabind::detail::class_rep* cls) {
  if (lua_type(L, index) != LUA_TUSERDATA) return false;
  const luabind::detail::object_rep* object = luabind::detail::get_instance(L, index);
  if (!object) return false;
  return object->crep() == cls || object->crep()->get_class_type() == luabind::detail::class_rep::lua_class;
}

// What a wrong call gave, in the words of its error: a count when the count is wrong, else the
// types.
std::string Given(lua_State* L, int first, int expected_count) {
  int given = lua_gettop(L) - first + 1;
  if (given != expected_count) return given == 0 ? "no arguments" : Format("%d argument%s", given, given == 1 ? "" : "s");
  std::string types;
  for (int i = first; i <= lua_gettop(L); ++i) {
    types += i == first ? "(" : ", ";
    types += luaL_typename(L, i);
  }
  return types + ")";
}

// The C function of each signature's luabind binding, by the signature's index.
lua_CFunction gBindings[sizeof kSignatures / sizeof kSignatures[0]];

// Checks the arguments before luabind sees them, so that a wrong call gets an error in the script's
// terms, not luabind's list of C++ candidates. A call that fits goes on to luabind's function in
// this same call: the checked closure carries the binding's two upvalues in their places (luabind
// reads the first), then the signature, for a method or constructor its class, and the
// signature's parameter count. The words of an error are made only for a wrong call.
int CheckedCall(lua_State* L) {
  const ScriptSignature& sig = *static_cast<const ScriptSignature*>(lua_touserdata(L, lua_upvalueindex(3)));
  int first = 1;
  if (sig.owner) {
    // The constructor gets the new object here, a method the object it was called on.
    auto* cls = static_cast<const luabind::detail::class_rep*>(lua_touserdata(L, lua_upvalueindex(4)));
    if (!IsObjectOf(L, 1, cls))
      return RaiseScriptError(L, Format("%s is a method of %s objects: call it with a colon, as in object:%s(...)",
                                        sig.name, sig.owner, sig.name));
    first = 2;
  }
  int count = (int)lua_tointeger(L, lua_upvalueindex(5));
  bool fits = lua_gettop(L) - first + 1 == count;
  for (int i = first; fits && i <= lua_gettop(L); ++i) fits = lua_type(L, i) == sig.type;
  if (fits) return gBindings[&sig - kSignatures](L);
  const char* shown = sig.owner && strcmp(sig.name, "__init") == 0 ? sig.owner : sig.name;
  return RaiseScriptError(L, Format("%s expects %s, got %s", shown, Expected(sig).c_str(), Given(L, first, count).c_str()));
}

// Replaces the signature's function in the table on top of the stack by its checked form.
void WrapField(lua_State* L, const ScriptSignature& sig, luabind::detail::class_rep* cls) {
  lua_getfield(L, -1, sig.name);
  gBindings[&sig - kSignatures] = lua_tocfunction(L, -1);
  lua_getupvalue(L, -1, 1);
  lua_getupvalue(L, -2, 2);
  lua_remove(L, -3);
  lua_pushlightuserdata(L, const_cast<ScriptSignature*>(&sig));
  lua_pushlightuserdata(L, cls);
  lua_pushinteger(L, ParamCount(sig));
  lua_pushcclosure(L, CheckedCall, 5);
  lua_setfield(L, -2, sig.name);
}

void CheckArguments(lua_State* L) {
  for (const ScriptSignature& sig : kSignatures) {
    luabind::detail::class_rep* cls = 0;
    if (sig.owner) {
      // Methods and the constructor live in the class's own table, which instances look into.
      lua_getglobal(L, sig.owner);
      cls = static_cast<luabind::detail::class_rep*>(lua_touserdata(L, -1));
      cls->get_table(L);
      lua_remove(L, -2);
    } else {
      lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    WrapField(L, sig, cls);
    lua_pop(L, 1);
  }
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
  // is its first character: "z" and "zebra" are the same key, and "Enter" names none. A game
  // author who wrote "space" meant another key, so development mode says so, once per name.
  static std::set<std::string> warned;
  if (id.size() > 1 && IsDevMode() && warned.insert(id).second)
    LOG("Key id \"%s\" is no key name: it means the key of its first character, \"%c\"", id.c_str(), id[0]);
  return KeyboardKey((signed char)id[0]);
}

void ForgetSounds() {
  for (SoundSource& playing : gPlaying) playing.Stop();
  gPlaying.clear();
  for (auto entry = sounds.begin(); entry != sounds.end();) {
    const auto& file = gSoundFiles[entry->first];
    if (Os::GetFileStamp(file.first) == file.second) {
      ++entry;
      continue;
    }
    delete entry->second;
    gSoundFiles.erase(entry->first);
    entry = sounds.erase(entry);
  }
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
  CheckArguments(L);
}
