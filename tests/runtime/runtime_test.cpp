// The runtime's start-up, main loop and shutdown, seen from the real executable's output.
#include <gtest/gtest.h>

#include <regex>

#include "GameRun.h"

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

  r = RunMain("print(setmetatable({}, {__tostring = function() return {} end}))\nfunction loop() end\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_GE(r.Find("'tostring' must return a string to 'print'"), 0) << r.out;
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
