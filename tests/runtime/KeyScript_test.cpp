// The key polls of the script interface seen from the real executable: what a script may pass
// them and what stops the game (real keys reach them in platform_x_test).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "GameRun.h"

namespace {

// The wrapper goes in with each script because a game without one stops at "cannot open
// zemble/wrap.lua".
GameResult RunMain(const std::string& main_lua) {
  return RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", main_lua}});
}

}  // namespace

TEST(KeyPolls, WrongArgumentsAreScriptErrorsTheScriptCanCatch) {
  GameResult r = RunMain(
      "function loop(ms)\n"
      "  for _, call in ipairs({\n"
      "      function() return IsKeyDownFrame({}) end,\n"
      "      function() return WasKeyPressed_Frame() end,\n"
      "      function() return IsKeyDownFrame(nil) end,\n"
      "      function() return WasKeyPressed_Frame('a', 'b') end}) do\n"
      "    print('caught', pcall(call) == false)\n"
      "  end\n"
      "  print('keys', IsKeyDownFrame('arrow_up'), WasKeyPressed_Frame('enter'), IsKeyDownFrame(' '),\n"
      "        WasKeyPressed_Frame('Enter'), IsKeyDownFrame('~'))\n"
      "  TriggerExit()\n"
      "end\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> m = r.Messages();
  // One line for each bad call: a table, no argument, nil and two arguments. print puts a tab
  // between its values, and a second pass of loop would make the count 8.
  EXPECT_EQ(std::count(m.begin(), m.end(), "caught\ttrue"), 4) << r.out;
  // No key is down, so five falses show that these ids, even 'Enter' and '~', are accepted without
  // a script error.
  EXPECT_GE(r.Find("keys\tfalse\tfalse\tfalse\tfalse\tfalse"), 0) << r.out;
}

TEST(KeyPolls, AnEmptyKeyNameStopsTheGame) {
  GameResult r = RunGame({{"data/wrap.lua", kWrapScript},
                          {"main.lua", "function loop(ms) print('polling'); IsKeyDownFrame('') end\n"}},
                         {"--noreport"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  // The path and line number may vary, but renaming the source file or rewording the condition
  // breaks this match.
  EXPECT_TRUE(std::regex_search(r.out, std::regex("Error at [^\n]*ScriptInterface\\.cpp:[0-9]+ - id\\.size\\(\\) > 0\n")))
      << r.out;
  // A run that ends normally logs "exiting".
  EXPECT_EQ(r.Find("exiting"), -1);
}
