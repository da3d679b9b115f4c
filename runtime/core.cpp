// Start-up, main loop and shutdown.
#include "core.h"

#include <luabind/luabind.hpp>

#include <atomic>
#include <cstdio>

#include "args.h"
#include "assets/InputStream.h"
#include "base/Base.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "debug.h"
#include "debug_911_on.h"
#include "DevMode.h"
#include "gfx/Font.h"
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
#include "platform/Os.h"
#include "platform/Recording.h"
#include "RecordedLibrary.h"
#include "RunOptions.h"
#include "Scene.h"
#include "ScriptErrors.h"
#include "ScriptInterface.h"
#include "ScriptWatch.h"
#include "widgets/DefaultStyle.h"

lua_State* gLua = 0;

namespace {

// A failed write (a closed pipe, a full disk) is dropped: the log is no reason to stop the game.
void WriteToDebugChannel(const std::string& line) {
  fwrite(line.data(), 1, line.size(), stdout);
  // A crash ends the process without flushing; the line must already be out.
  fflush(stdout);
}

// How long the game has after a stop signal to end on its own.
const int kStopGraceMs = 2000;
// Set once the main loop is over: the normal shutdown then writes the recording's end itself.
std::atomic<bool> gLoopEnded(false);

// On the stop-signal watcher's thread, when the game did not end in time (a script that never
// returns): the main thread may be anywhere, so this line stays out of the crash history.
void LastWords(int signal_number) {
  if (gLoopEnded) return;
  WriteToDebugChannel(FormatLogLine(
      __FILE__, __LINE__, Format("Signal %d: the game did not end within %d ms; ending it", signal_number, kStopGraceMs)));
  Recording::EndBySignal(signal_number);
}

}  // namespace

void DebugLogSink(const std::string& line) {
  WriteToDebugChannel(line);
  addToLogHistory(line);
}

std::string ScriptErrorText(lua_State* L) {
  size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  if (text) return std::string(text, length);
  return Format("(error object is a %s value)", luaL_typename(L, -1));
}

namespace {

// On failure `error` gets the interpreter's text, with the traceback when the script was running.
bool RunWrapper(lua_State* L, const char* path, std::string* error) {
  if (luaL_loadfile(L, path) != 0) {
    *error = ScriptErrorText(L);
    return false;
  }
  if (CallScript(L, 0, LUA_MULTRET) != 0) {
    *error = WithScriptTraceback(ScriptErrorText(L));
    return false;
  }
  return true;
}

void OpenInterpreter() {
  gLua = luaL_newstate();
  luaL_openlibs(gLua);
  InstallRecordedLibrary(gLua);
  InstallPrint(gLua);
  luabind::open(gLua);
  RegisterScriptInterface(gLua);
}

// Closing the interpreter destroys the scene objects the scripts still hold.
void CloseInterpreter() {
  lua_close(gLua);
  gLua = 0;
}

// A script error that reached the runtime, `error` with its traceback: fatal, except in
// development mode, where the game's interpreter and scene go and the error screen stays until a
// script is saved.
void ScriptFailed(const std::string& error) {
  if (!IsDevMode()) CHECK(0, "%s", error.c_str());
  LOG("%s", error.c_str());
  CloseInterpreter();
  ClearScene();
  ShowErrorScreen(error);
}

// The wrapper, then through it the main script.
void StartScripts() {
  // The fallback's error comes first, as it always has; the game's own wrapper's error follows,
  // since that is usually the one to fix.
  std::string data_error, zemble_error;
  if (!RunWrapper(gLua, "data/wrap.lua", &data_error) && !RunWrapper(gLua, "zemble/wrap.lua", &zemble_error))
    return ScriptFailed(zemble_error + "\n" + data_error);
  lua_getglobal(gLua, "core__loadfile");
  lua_pushstring(gLua, "main.lua");
  if (CallScript(gLua, 1, 0) != 0) ScriptFailed(WithScriptTraceback(ScriptErrorText(gLua)));
}

// A fresh game in the same window: a new interpreter on an empty scene, with the pictures and
// sounds whose files changed read again.
void Reload(const std::string& change) {
  LOG("Reloading: %s", change.c_str());
  if (gLua) {
    CloseInterpreter();
    ClearScene();
  }
  HideErrorScreen();
  ForgetChangedTextures();
  ForgetSounds();
  OpenInterpreter();
  StartScripts();
}

}  // namespace

void RunGame(const char* title, int width, int height, int argc, char** argv) {
  LogToFunction(DebugLogSink, false);
  setSettingsFile("zemble/settings");
  // Finds the executable, enters the game directory and parses the flags; they hold their final
  // values from here on. This comes before the hub starts the platform (sound devices included),
  // so that --help and --version answer with nothing else.
  runStartupHooks(&argc, &argv);
  AnswerInformationFlags();
  System::SetStyleHooks(InitDefaultFrameStyle, ClearDefaultFrameStyle);
  System::Init();
  ApplyRunOptions();
  Os::WatchStopSignals(kStopGraceMs, LastWords);
  window()->SetTitle(title);
  QuibWindowSettings gws;
  gws.stencil_bits = 0;
  gws.is_resizable = true;
  gws.min_width = 128;
  gws.min_height = 128;
  gws.min_aspect_ratio = (float)width / height;
  gws.min_inverse_aspect_ratio = (float)height / width;
  ASSERT(window()->Create(width, height, false, gws));

  InstallScriptErrorHandler();
  OpenInterpreter();

  // The font is relative to the working directory, not to the data directory.
  InputStream font_stream("Sansation_Regular.ttf");
  Font* font = GradientFont::Load(font_stream, 1.0f, 0.5f, {-0.3f}, {1.0f});
  CHECK(font);
  InitDefaultFrameStyle(font);
  gScene = new SceneTableau;
  window()->AddFrame(new FocusFrame(gScene), 0.5f, 0.5f, 0.5f, 0.5f, 0);

  ScriptWatch watch;
  if (IsDevMode()) watch.Start(system()->GetTime());
  StartScripts();

  int prev = system()->GetTime();
  while (window()->IsCreated()) {
    BeginPass();
    system()->Think();
    int now = system()->GetTime();
    int ms = PassMilliseconds(now - prev);
    int measured = now - prev;
    prev = now;
    // No interpreter: the error screen shows.
    if (gLua) {
      lua_getglobal(gLua, "loop_wrap");
      lua_pushnumber(gLua, ms);
      if (CallScript(gLua, 1, 0) != 0) {
        std::string text = ScriptErrorText(gLua);
        LOG("%s", text.c_str());
        ScriptFailed(WithScriptTraceback(text));
      }
    }
    if (IsDevMode()) {
      DevPass(measured);
      std::string change = watch.Poll(now);
      if (!change.empty() && window()->IsCreated()) Reload(change);
    }
    EndPass();
    if (Os::GetStopSignal() && window()->IsCreated()) {
      LOG("Signal %d: ending the game", Os::GetStopSignal());
      window()->Destroy();
    }
  }
  gLoopEnded = true;
  FinishRun();

  if (gLua) CloseInterpreter();
  ReleaseCachedTextures();
  LOG("exiting");
}
