// The game directory, information flags, frame limit, screenshot, fixed time step, vertical
// sync, full screen, recording and replay, development mode.
#include "RunOptions.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>

#include "args.h"
#include "assets/Image.h"
#include "base/Base.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "debug_911_on.h"
#include "os.h"
#include "platform/Recording.h"

namespace {

const int kMaxFixedStepMs = 3600 * 1000;

bool gHelp = false;
bool gVersion = false;
int gFrameLimit = 0;
std::string gScreenshotFile;
int gFixedStep = 0;
std::string gRecordFile;
std::string gReplayFile;
bool gVSync = true;
bool gFullScreen = false;
bool gDev = false;
int gPasses = 0;

[[noreturn]] void FailRun(const char* format, ...) __attribute__((format(printf, 1, 2)));

void FailRun(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = FormatV(format, args);
  va_end(args);
  fprintf(stderr, "%s: %s\n", kProduct, message.c_str());
  exit(1);
}

// The first argument that is not a flag names the game directory; everything is read relative
// to it, the settings file included, so this hook runs before the flag parser.
void EnterGameDirectory(int* argc, char*** argv) {
  char** args = *argv;
  for (int i = 1; i < *argc; ++i) {
    if (args[i][0] == '-') continue;
    // The parser takes the arguments after the positional one.
    std::rotate(args + 1, args + i, args + i + 1);
    setPositionalArgs(1);
    if (chdir(args[1]) != 0) FailRun("cannot enter the game directory %s: %s", args[1], strerror(errno));
    return;
  }
}

// Every flag of the game; its default is the value its variable starts with.
struct RunFlag {
  const char* name;
  std::variant<bool*, int*, std::string*> value;
  const char* description;
  int source = 0;  // where the value came from: 0 default, 1 settings file, 2 command line
};

RunFlag gFlags[] = {
    {"help", &gHelp, "Show every flag with its description and default, then exit"},
    {"version", &gVersion, "Show the version, then exit"},
    {"frames", &gFrameLimit, "End the game after this many frames (0: no limit)"},
    {"screenshot", &gScreenshotFile, "When the game ends, write its last frame to this PNG file"},
    {"fixed-step", &gFixedStep,
     "Hand loop_wrap exactly this many milliseconds every frame and pace to that rate (0: real time)"},
    {"record", &gRecordFile,
     "Write every frame's elapsed milliseconds and input, and the scripts' clock readings, to this file"},
    {"replay", &gReplayFile, "Run the game from this recording instead of the clock and the input devices"},
    {"vsync", &gVSync,
     "Wait for the display's refresh at every frame and pace frames to it (off: as fast as they come)"},
    {"fullscreen", &gFullScreen, "Start in full screen at the desktop's resolution (F11 switches at any time)"},
    {"dev", &gDev,
     "Development mode: a script error shows on the window instead of ending the game, a saved .lua file "
     "reloads the game, F3 shows the frame rate"},
};

struct RunOptionFlags {
  RunOptionFlags() {
    for (RunFlag& flag : gFlags)
      std::visit([&flag](auto* value) { registerFlag(flag.name, value, &flag.source, *value, flag.description); },
                 flag.value);
    addStartupHook(EnterGameDirectory, -50);
  }
} run_option_flags;

void PrintHelp() {
  printf("Usage: %s [GAME-DIRECTORY] [--FLAG[=VALUE]]...\n"
         "Runs the game in GAME-DIRECTORY, else in the working directory.\n"
         "A bool flag is set by --FLAG or --FLAG=true and cleared by --noFLAG or --FLAG=false.\n"
         "The file zemble/settings may hold the same flags, one per line, without the dashes.\n\n",
         kProduct);
  std::vector<FlagHelp> flags = getFlagHelp();
  size_t width = 0;
  for (const FlagHelp& flag : flags) width = std::max(width, flag.name.size());
  for (const FlagHelp& flag : flags)
    printf("  --%-*s  %s (default: %s)\n", (int)width, flag.name.c_str(), flag.description.c_str(),
           flag.default_text.empty() ? "none" : flag.default_text.c_str());
}

}  // namespace

bool IsDevMode() { return gDev; }

void AnswerInformationFlags() {
  if (gHelp) {
    PrintHelp();
    exit(0);
  }
  if (gVersion) {
    printf("%s %s\n", kProduct, kVersion);
    exit(0);
  }
}

void ApplyRunOptions() {
  if (gFrameLimit < 0) FailRun("--frames must not be negative");
  if (gFixedStep < 0) FailRun("--fixed-step must not be negative");
  // A recording refuses longer passes, so a run with a longer step could not be replayed.
  if (gFixedStep > kMaxFixedStepMs) FailRun("--fixed-step must be at most %d", kMaxFixedStepMs);
  std::string error;
  if (!gReplayFile.empty() && !Recording::StartReplay(gReplayFile, &error)) FailRun("%s", error.c_str());
  // Files the run writes are checked now, not found unwritable after a whole run.
  if (!gScreenshotFile.empty() && !checkReplaceable(gScreenshotFile, &error))
    FailRun("cannot write the screenshot %s: %s", gScreenshotFile.c_str(), error.c_str());
  if (!gRecordFile.empty()) {
    FILE* file = openLockedForWriting(gRecordFile, &error);
    if (!file) FailRun("%s: cannot write the recording: %s", gRecordFile.c_str(), error.c_str());
    Recording::StartRecording(file);
  }
  system()->SetFramePeriod(gFixedStep);
  window()->SetVSync(gVSync);
  window()->SetDesktopFullScreen(gFullScreen);
  window()->SetKeepLastFrame(!gScreenshotFile.empty());
}

void BeginPass() {
  if (Recording::WindowClosesNow()) window()->Destroy();
}

int PassMilliseconds(int measured) {
  int ms = Recording::Pass(gFixedStep ? gFixedStep : measured);
  CheckReplay();
  return ms;
}

void CheckReplay() {
  if (!Recording::GetReplayError().empty()) FailRun("%s", Recording::GetReplayError().c_str());
}

void EndPass() {
  if ((gFrameLimit && ++gPasses >= gFrameLimit) || Recording::IsReplayDone()) window()->Destroy();
}

void FinishRun() {
  if (!Recording::Finish()) FailRun("cannot write the recording %s", gRecordFile.c_str());
  if (gScreenshotFile.empty()) return;
  const Image* frame = window()->GetLastFrame();
  if (!frame) FailRun("no frame was drawn for the screenshot %s", gScreenshotFile.c_str());
  // Written beside it and moved into place whole: a failed write leaves the old file as it was.
  std::string temp = makeFileBeside(gScreenshotFile);
  if (temp.empty() || !SavePng(*frame, temp) || !replaceFile(temp, gScreenshotFile)) {
    if (!temp.empty()) remove(temp.c_str());
    FailRun("cannot write the screenshot %s", gScreenshotFile.c_str());
  }
}
