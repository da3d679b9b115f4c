// The runtime's start-up, main loop and shutdown, seen from the real executable's output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <regex>

#include "GameRun.h"
#include "Sanitizers.h"

namespace {

GameResult RunMain(const std::string& main_lua, const std::vector<std::string>& args = {}) {
  return RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", main_lua}}, args);
}

}  // namespace

TEST(Runtime, TriggerExitEndsTheGameCleanly) {
  GameResult r = RunMain(
      "frames = 0\n"
      "function loop(ms)\n"
      "  frames = frames + 1\n"
      "  assert(frames < 4, 'loop_wrap called after TriggerExit')\n"
      "  if frames == 3 then TriggerExit(); print('after exit request') end\n"
      "end\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> m = r.Messages();
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(m[m.size() - 2], "after exit request");
  EXPECT_EQ(m.back(), "exiting");
  EXPECT_EQ(r.err, "");
}

TEST(Runtime, PrintJoinsWithTabsAndLinesCarryFrameAndTime) {
  GameResult r = RunMain(
      "print(1, nil, true)\n"
      "print()\n"
      "print(string.rep('m', 5000))\n"
      "function loop(ms) print('ms', ms, math.floor(ms) == ms and ms >= 0); TriggerExit() end\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("(^|\n)\\[f0 [0-9]+\\.[0-9]{3}s ScriptInterface\\.cpp:[0-9]+\\] 1\tnil\ttrue\n")))
      << r.out;
  EXPECT_GE(r.Find("1\tnil\ttrue"), 0);
  std::vector<std::string> m = r.Messages();
  int first = r.Find("1\tnil\ttrue");
  ASSERT_GE(first, 0);
  EXPECT_EQ(m[first + 1], "");
  EXPECT_EQ(m[first + 2], std::string(5000, 'm'));
  EXPECT_GE(r.Find("ms\t"), 0);
  EXPECT_NE(r.out.find("\ttrue\n[f1 "), std::string::npos) << "loop_wrap runs after the first frame step";
  EXPECT_EQ(r.err, "");
}

TEST(Runtime, ErrorInLoopWrapRunsTheCrashSequence) {
  struct Case {
    const char* name;
    const char* main;
  } cases[] = {
      {"raised in loop", "function loop(ms) error('boom in loop') end\n"},
      // Four coroutines deep, each on a native stack of its own and entered through a C call.
      {"raised deep inside nested coroutines",
       "local function level(n)\n"
       "  if n == 0 then error('boom in loop') end\n"
       "  coroutine.wrap(function()\n"
       "    table.sort({2, 1}, function(a, b) level(n - 1) return a < b end)\n"
       "  end)()\n"
       "end\n"
       "function loop(ms) level(4) end\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a crash reporter on the search path the report step would end the crash early.
    GameResult r = RunMain(c.main, {"--noreport"});
    EXPECT_EQ(r.exit_code, 1);
    ExpectInOrder(r, {"boom in loop", "- 0", "boom in loop", "wut wut", "relp", "End of stack", "Stacktracing",
                      "pds", "911", "seriouslycrash"});
    EXPECT_TRUE(std::regex_search(r.out, std::regex("Error at [^\n]*core\\.cpp:[0-9]+ - 0\n")));
    // The stack trace sits between the context stack and the report step.
    int end = r.Find("End of stack"), pds = r.Find("pds");
    EXPECT_GT(pds - end, 2) << "no stack-trace lines";
    EXPECT_EQ(r.Find("exiting"), -1);
  }
}

TEST(Runtime, NonStringErrorsAndBadPrintArgumentsAreReported) {
  GameResult r = RunMain("function loop(ms) error({}) end\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_GE(r.Find("(error object is a table value)"), 0) << r.out;

  const char* bad_tostring[] = {
      "print(setmetatable({}, {__tostring = function() return {} end}))\n",
      // A number is no string, although it would convert to one.
      "tostring = function() return 42 end\nprint('x')\n",
  };
  for (const char* script : bad_tostring) {
    r = RunMain(std::string(script) + "function loop() end\n");
    EXPECT_EQ(r.exit_code, 1) << script;
    EXPECT_GE(r.Find("'tostring' must return a string to 'print'"), 0) << r.out;
  }
}

TEST(Runtime, WrapperFallsBackToZembleWrap) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
  } cases[] = {
      {"data wrapper absent", {{"zemble/wrap.lua", kWrapScript}}},
      {"data wrapper raises", {{"data/wrap.lua", "error('bad data wrapper')"}, {"zemble/wrap.lua", kWrapScript}}},
      {"data wrapper does not compile", {{"data/wrap.lua", "function ("}, {"zemble/wrap.lua", kWrapScript}}},
  };
  for (Case& c : cases) {
    c.files["main.lua"] = "print('main ran'); function loop() TriggerExit() end";
    GameResult r = RunGame(c.files);
    EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.out;
    EXPECT_GE(r.Find("main ran"), 0) << c.name;
  }
}

TEST(Runtime, StartUpScriptFailuresAreFatalWithTheInterpretersText) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    const char* text;
  } cases[] = {
      {"no data directory, no wrapper", {}, "cannot open zemble/wrap.lua"},
      {"wrapper syntax error", {{"zemble/wrap.lua", "function loop_wrap( end"}}, "zemble/wrap.lua:1:"},
      {"no core__loadfile", {{"data/wrap.lua", "function loop_wrap() end"}}, "attempt to call a nil value"},
      {"main script missing", {{"data/wrap.lua", kWrapScript}}, "cannot open main.lua"},
      {"main script raises", {{"data/wrap.lua", kWrapScript}, {"main.lua", "error('main failed')"}}, "main failed"},
  };
  for (const Case& c : cases) {
    GameResult r = RunGame(c.files);
    EXPECT_EQ(r.exit_code, 1) << c.name;
    int check = r.Find("- 0");
    ASSERT_GE(check, 0) << c.name << "\n" << r.out;
    // The check line ends in its own newline: an empty line, then the interpreter's text.
    EXPECT_NE(r.Messages()[check + 2].find(c.text), std::string::npos) << c.name << "\n" << r.out;
    // What the runtime adds after it (the other wrapper's error, the traceback) is ScriptErrors_test's.
    EXPECT_GT(r.Find("wut wut"), check + 2) << c.name;
  }
}

TEST(Runtime, WindowThatCannotBeCreatedIsAnAssertionFailure) {
  GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", ""}}, {}, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", ":97"}});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_TRUE(std::regex_search(
      r.out, std::regex("Fatal Error: Assertion failed on line #[0-9]+ of file [^\n]*core\\.cpp:\n\n"
                        "window\\(\\)->Create\\(width, height, false, gws\\)\\.")))
      << r.out;
}

TEST(Runtime, DeepPatternsOnTheMainStackAreCatchableErrors) {
  // Only the native stack bounds the pattern matcher's recursion; the main script and loop_wrap
  // run on the process's own stack, where the limit holds as on a coroutine's.
  // Under the usual 8 MiB stack limit: with none, the stack could grow far enough.
  GameResult r = RunGame(
      {{"data/wrap.lua", kWrapScript},
       {"main.lua",
        "local function deep() return string.find(string.rep('a', 3e5), string.rep('a?', 3e5)) end\n"
        "print('main script', pcall(deep))\n"
        "function loop(ms) print('loop', pcall(deep)); TriggerExit() end\n"}},
      {"-c", "ulimit -s 8192 && exec \"$0\"", GameExecutable()}, {}, 60, "/bin/sh");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.MissingInOrder({"main script\tfalse\tmain.lua:1: pattern too complex",
                              "loop\tfalse\tmain.lua:1: pattern too complex", "exiting"}),
            "")
      << r.out;
}

namespace {

// A red pixel.
const char kPixelPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
    "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x00\x05\x00\x01\xff"
    "\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// Scene objects the script keeps alive when the game ends: each kind alone, and a crowd.
const struct {
  const char* name;
  const char* script;
} kSceneObjects[] = {
    {"a sprite", "keep = {Sprite_Make('pixel')}\n"},
    {"a circle", "keep = {Circle_Make()}\n"},
    {"a text", "keep = {Text_Make('left behind')}\n"},
    {"a fader", "keep = {Fader_Make()}\n"},
    {"a crowd",
     "keep = {}\n"
     "for i = 1, 20 do\n"
     "  local s, c, t, f = Sprite_Make('pixel'), Circle_Make(), Text_Make('t' .. i), Fader_Make()\n"
     "  s:Move(i, i, 40 + i, 40 + i); c:Move(300, 300, i); t:Move(i * 30, 500); f:SetOpacity(0.01)\n"
     "  c:SetLayer(i % 3); t:SetLayer(2 - i % 3)\n"
     "  for _, o in ipairs({s, c, t, f}) do keep[#keep + 1] = o end\n"
     "end\n"},
};

// The size of this process's address space, for a limit just above it.
const char kAddressSpace[] =
    "local function address_space()\n"
    "  for l in io.lines('/proc/self/status') do\n"
    "    local kb = l:match('^VmSize:%s*(%d+)')\n"
    "    if kb then return tonumber(kb) * 1024 end\n"
    "  end\n"
    "end\n"
    "local function limit_memory()\n"
    "  os.execute(string.format('prlimit --pid $PPID --as=%d', address_space() + 64 * 1024 * 1024))\n"
    "end\n";

// Returns only once the game that started it is gone, holding none of the game's descriptors (the
// test reads the game's output until every copy of it is closed). The shell runs it from its
// arguments, not from the file, so that it can close every descriptor.
const char kHangingTool[] =
    "#!/bin/sh\n"
    "exec bash -c 'exec 2>/dev/null\n"
    "for fd in /proc/$$/fd/*; do n=${fd##*/}; [ \"$n\" -gt 2 ] && eval \"exec $n>&-\"; done\n"
    "while kill -0 $PPID; do sleep 0.1; done'\n";

}  // namespace

// Every way out of a running game with scene objects alive ends with its own exit code and
// lines: no heap corruption, no segmentation fault, no crash report that the end did not ask for.
TEST(Runtime, EveryWayOutEndsWithItsOwnCodeAndNothingElse) {
  struct Case {
    const char* name;
    const char* main;  // after the objects are made
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> lines;  // log messages, in this order
    const char* err;                 // on standard error
    bool every_kind = false;         // run with each kind of object alone as well as the crowd
    bool crash = false;              // a crash report is expected
    const char* recording_end = 0;   // the last line of run.rec
    bool hanging_addr2line = false;  // addr2line on the search path never returns
    bool closed_pipe = false;        // standard output is a pipe nobody reads
  } cases[] = {
      {"a script's os.exit", "function loop() os.exit(7) end\n", {}, 7, {}, "", true},
      {"a failed assertion", "function loop() IsKeyDownFrame('\\200') end\n", {}, 255,
       {"Fatal Error: Assertion failed on line #"}, "", true},
      {"a replay that ends early", "function loop() end\n", {"--replay=cut.rec"}, 1, {},
       "cut.rec: the recording stops at line 5 without an end line", true},
      {"a failed check", "function loop() error('boom') end\n", {"--noreport"}, 1,
       {"boom", "wut wut", "seriouslycrash"}, "", true},
      {"objects the collector never finalises",
       "local loose = Circle_Make(); debug.setmetatable(loose, nil)\n"
       "local twice = Text_Make('first'); twice:__init('second')\n"
       "class 'Ring' (Circle_Make)\n"
       "function Ring:__init() Circle_Make.__init(self) end\n"
       "function Ring:__finalize() error('finaliser fails') end\n"
       "ring = Ring()\n"
       "function loop() TriggerExit() end\n",
       {}, 0, {"exiting"}, "", true},
      {"a stop signal while the game runs",
       "function loop() io.popen('kill -INT $PPID'):close(); loop = function() end end\n", {"--record=run.rec"}, 0,
       {"Signal 2: ending the game", "exiting"}, "", false, false, "end"},
      {"a stop signal while a script never returns",
       "function loop() io.popen('kill -TERM $PPID'):close(); while true do end end\n", {"--record=run.rec"}, 143,
       {"Signal 15: the game did not end within 2000 ms; ending it"}, "", false, false, "signal 15"},
      {"a hangup while the script is still starting", "io.popen('kill -HUP $PPID'):close(); while true do end\n", {},
       129, {"Signal 1: the game did not end within 2000 ms; ending it"}, ""},
      {"a closed pipe as standard output", "function loop() print('lost') end\n",
       {"--frames=30", "--record=run.rec"}, 0, {}, "", false, false, "end", false, true},
      {"the interpreter out of memory",
       "function loop()\n  limit_memory()\n  local t = {}\n"
       "  for i = 1, 1e9 do t[i] = string.rep('x', 65536) .. i end\nend\n",
       {}, 1, {"not enough memory", "wut wut", "Wrote debug dump to", "911", "seriouslycrash"},
       "", false, true},
      {"the runtime out of memory", "function loop()\n  limit_memory()\n  print(string.rep('x', 20 * 2^20))\nend\n",
       {}, 1, {"out of memory", "wut wut", "Wrote debug dump to", "911", "seriouslycrash"},
       "", false, true},
      {"a crash routine that never ends", "function loop() error('boom') end\n", {"--addr2line", "--noreport"}, 1,
       {"boom", "wut wut", "Stacktracing", "The crash routine did not end in time; ending the process"}, "", false,
       false, 0, true},
  };
  std::string tools = MakeScratchDirectory();
  WriteFile(tools + "/addr2line", kHangingTool);
  chmod((tools + "/addr2line").c_str(), 0755);
  for (const Case& c : cases) {
    // No address-space limit can hold a sanitized game.
    if (kAddressSanitized && strstr(c.main, "limit_memory()")) continue;
    for (const auto& objects : kSceneObjects) {
      if (!c.every_kind && std::string(objects.name) != "a crowd") continue;
      SCOPED_TRACE(std::string(c.name) + " with " + objects.name);
      std::map<std::string, std::string> files = {
          {"data/wrap.lua", kWrapScript},
          {"data/pixel.png", std::string(kPixelPng, sizeof(kPixelPng) - 1)},
          {"main.lua", std::string(kAddressSpace) + objects.script + c.main},
          {"cut.rec", "tarnwick-recording 1\nfocus 1 1\ninput 1\n-2 -1 0 0 0 0 0 0 0 0\npass 16\n"}};
      std::vector<std::pair<std::string, std::string>> env;
      if (c.hanging_addr2line) env.push_back({"PATH", tools + ":" + getenv("PATH")});
      std::vector<std::string> args = c.args;
      std::string executable;
      if (c.closed_pipe) {
        args.insert(args.begin(), {"-c", "\"$0\" \"$@\" | true; exit ${PIPESTATUS[0]}", GameExecutable()});
        executable = "/bin/bash";
      }
      GameResult r = RunGame(files, args, env, 60, executable);
      EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
      ExpectInOrder(r, c.lines);
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
      for (const char* bad : {"malloc", "corrupted", "free()", "double free", "terminate called"})
        EXPECT_EQ((r.out + r.err).find(bad), std::string::npos) << bad << " in:\n" << r.out << r.err;
      EXPECT_FALSE(std::regex_search(r.out, std::regex("Error at [^\n]*debug_911_on\\.cpp")))
          << "the segmentation-fault handler ran:\n" << r.out;
      EXPECT_EQ(r.Find("Wrote debug dump to") >= 0, c.crash) << r.out;
      // The reporter is a process of its own, so its line may come before the game's last ones.
      if (c.crash) {
        EXPECT_GE(r.Find("Crash report written to"), 0) << r.out;
      }
      if (c.recording_end) {
        std::string recording = ReadFile(r.dir + "/run.rec");
        EXPECT_EQ(recording.substr(recording.rfind('\n', recording.size() - 2) + 1), c.recording_end + std::string("\n"));
      }
    }
  }
}
