// A native module written in C, loaded by the game's scripts with require, runs on the interpreter
// inside the executable.
#include <gtest/gtest.h>

#include "GameRun.h"

TEST(NativeModule, RequireBindsToTheGamesInterpreter) {
  GameResult r = RunGame({
      {"data/wrap.lua",
       "function core__loadfile(name) dofile(name) end\n"
       "function loop_wrap(ms) TriggerExit() end\n"},
      {"main.lua",
       "package.cpath = '" PROBE_MODULE_DIR "/?.so'\n"
       "local probe = require 'probe'\n"
       "print(probe.greeting, rawequal(probe, package.loaded.probe))\n"
       "print('twice', probe.twice(21))\n"
       // A Lua error raised inside the module's C frame reaches the script's pcall.
       "print('checked', pcall(probe.twice, 'x'))\n"},
  });
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  int loaded = r.Find("probe loaded\ttrue");
  ASSERT_GE(loaded, 0) << r.out;
  std::vector<std::string> m = r.Messages();
  ASSERT_GT(m.size(), loaded + 2u);
  EXPECT_EQ(m[loaded + 1], "twice\t42");
  EXPECT_EQ(m[loaded + 2], "checked\tfalse\tbad argument #1 to '?' (number expected, got string)");
}
