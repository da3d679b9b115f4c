// What a game author sees when a script goes wrong: errors that name the script line and the call in
// the script's terms, the names of missing files, both wrappers' errors, and the Lua traceback.
#include <gtest/gtest.h>

#include <regex>

#include "GameRun.h"
#include "ImageFixtures.h"

namespace {

// The lines after the check line of a failed run: its own empty line, then the messages up to "wut wut".
std::vector<std::string> LinesAfterCheck(const GameResult& r) {
  // Find gives an index into Messages(), negative when nothing matches. With the check line at
  // index 5 and "wut wut" at 9, the result is messages 7 and 8: check + 2 steps over the check
  // line and the empty line after it. If either mark is missing or they come in the wrong order
  // the result is empty, which then differs from what the callers expect.
  std::vector<std::string> m = r.Messages();
  int check = r.Find("Error at ");
  int crash = r.Find("wut wut");
  if (check < 0 || crash < check) return {};
  return std::vector<std::string>(m.begin() + check + 2, m.begin() + crash);
}

}  // namespace

// All wrong calls go into a single main.lua, each inside its own pcall, so one run of the game
// covers the whole table and one failing call does not keep the next from running.
TEST(ScriptErrors, WrongCallsNameTheScriptLineAndTheCallInTheScriptsTerms) {
  struct Case {
    // Lua source, pasted as the body of a function on a single line; a line break in it would
    // shift the line numbers of all later cases.
    const char* call;
    // The text after the "main.lua:N: " position. A wrong number of arguments is reported as a
    // count, the right number with wrong types as a list of types. A trailing nil counts as an
    // argument, and the string '3' does not pass for a number.
    const char* message;
  } cases[] = {
      {"Sprite_Make()", "Sprite_Make expects (name) a string, got no arguments"},
      {"Sprite_Make(7)", "Sprite_Make expects (name) a string, got (number)"},
      {"sprite:Move(1, 2, 3)", "Move expects (x1, y1, x2, y2) numbers, got 3 arguments"},
      {"sprite:Move(1, 2, '3', nil)", "Move expects (x1, y1, x2, y2) numbers, got (number, number, string, nil)"},
      {"sprite:SetLayer()", "SetLayer expects (depth) a number, got no arguments"},
      {"sprite.Hide()", "Hide is a method of Sprite_Make objects: call it with a colon, as in object:Hide(...)"},
      {"Text_Make()", "Text_Make expects (text) a string, got no arguments"},
      {"text:Move(1)", "Move expects (x, y) numbers, got 1 argument"},
      {"text:SetText(2)", "SetText expects (text) a string, got (number)"},
      {"text:Show(true)", "Show expects no arguments, got 1 argument"},
      {"Circle_Make(1)", "Circle_Make expects no arguments, got 1 argument"},
      {"circle:Move('a', 2, 3)", "Move expects (x, y, r) numbers, got (string, number, number)"},
      {"circle.Move(1, 2, 3)", "Move is a method of Circle_Make objects: call it with a colon, as in object:Move(...)"},
      {"text.SetText(sprite, 'x')", "SetText is a method of Text_Make objects: call it with a colon, as in object:SetText(...)"},
      {"Fader_Make({})", "Fader_Make expects no arguments, got 1 argument"},
      {"fader:SetOpacity()", "SetOpacity expects (alpha) a number, got no arguments"},
      {"fader:SetLayer(1, 2)", "SetLayer expects (depth) a number, got 2 arguments"},
      {"TriggerExit(0)", "TriggerExit expects no arguments, got 1 argument"},
      {"PlaySound(5)", "PlaySound expects (name) a string, got (number)"},
      {"WasKeyPressed_Frame()", "WasKeyPressed_Frame expects (id) a string, got no arguments"},
      {"IsKeyDownFrame(nil)", "IsKeyDownFrame expects (id) a string, got (nil)"},
  };
  // One line per case, so that case i is on line i + 4 of main.lua.
  std::string main =
      "sprite = Sprite_Make('ball')\n"
      "text, circle, fader = Text_Make('hi'), Circle_Make(), Fader_Make()\n"
      "local function try(i, f) local ok, e = pcall(f); print('case ' .. i, ok, e) end\n";
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    main += "try(" + std::to_string(i) + ", function() " + cases[i].call + " end)\n";
  // Right calls still reach the objects.
  main +=
      "sprite:Move(0, 0, 10, 10); sprite:SetLayer(2); sprite:Hide(); sprite:Show()\n"
      "text:Move(1, 2); text:SetText('x'); circle:Move(1, 2, 3); fader:SetOpacity(0.5)\n"
      "print('right calls', IsKeyDownFrame('a'), WasKeyPressed_Frame('enter'))\n"
      // A class a script derives keeps the methods of its base.
      "class 'Ball' (Sprite_Make)\n"
      "function Ball:__init() Sprite_Make.__init(self, 'ball') end\n"
      "local ball = Ball(); ball:Move(1, 2, 3, 4); ball:SetLayer(1)\n"
      "print('derived', pcall(function() ball:Move(1) end))\n"
      "function loop(ms) TriggerExit() end\n";
  // ball.png has to exist: the first line of main.lua and the constructor of Ball both load it.
  // Exit code 0 then means that no error escaped a pcall.
  GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"data/ball.png", BlackPng(2, 2)}, {"main.lua", main}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(cases[i].call);
    // Lua's print separates its values with tabs, so case 0 reads "case 0", "false" and
    // "main.lua:4: Sprite_Make expects (name) a string, got no arguments" with tabs between.
    std::string expected =
        "case " + std::to_string(i) + "\tfalse\tmain.lua:" + std::to_string(i + 4) + ": " + cases[i].message;
    EXPECT_GE(r.Find(expected), 0) << expected << "\n" << r.out;
  }
  // Printed only if the right calls before it raised nothing, since they run outside any pcall.
  // Both key queries answer false.
  EXPECT_GE(r.Find("right calls\tfalse\tfalse"), 0) << r.out;
  EXPECT_GE(r.Find("derived\tfalse\tmain.lua:"), 0) << r.out;
  // No case in the table yields this text (the sprite case there has 3 arguments), so it can only
  // come from the derived Ball.
  EXPECT_GE(r.Find("Move expects (x1, y1, x2, y2) numbers, got 1 argument"), 0) << r.out;
  // The wording of the binding library must not show up anywhere in the output.
  EXPECT_EQ(r.out.find("overload"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("luabind"), std::string::npos) << r.out;
}

TEST(ScriptErrors, UncaughtErrorsLogTheTracebackAfterTheirMessage) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> after_check;  // the lines between the check line and the crash sequence
  } cases[] = {
      {"wrong call three functions deep in loop",
       {{"data/wrap.lua", kWrapScript},
        {"main.lua",
         "local function c() Circle_Make():Move(1) end\n"
         "local function b() c() end\n"
         "local function a() b() end\n"
         "function loop(ms) a() end\n"}},
       {"main.lua:1: Move expects (x, y, r) numbers, got 1 argument", "stack traceback:",
        "\t[C]: in function 'Move'", "\tmain.lua:1: in function 'c'", "\tmain.lua:2: in function 'b'",
        "\tmain.lua:3: in function 'a'", "\tmain.lua:4: in function 'loop'", "\tdata/wrap.lua:2: in function <data/wrap.lua:2>"}},
      {"error in the main script",
       {{"data/wrap.lua", kWrapScript}, {"main.lua", "\nerror('main failed')\n"}},
       {"main.lua:2: main failed", "stack traceback:", "\t[C]: in function 'error'", "\tmain.lua:2: in main chunk",
        "\t[C]: in function 'dofile'", "\tdata/wrap.lua:1: in function <data/wrap.lua:1>"}},
      // Only the innermost and outermost calls of a deep stack.
      {"deep recursion",
       {{"data/wrap.lua", kWrapScript},
        {"main.lua", "local function r(n) if n == 0 then error('deep') end r(n - 1) end\nfunction loop(ms) r(40) end\n"}},
       {"main.lua:1: deep", "stack traceback:", "\t[C]: in function 'error'", "\tmain.lua:1: in function 'r'",
        "\tmain.lua:1: in function 'r'", "\tmain.lua:1: in function 'r'", "\tmain.lua:1: in function 'r'",
        "\tmain.lua:1: in function 'r'", "\tmain.lua:1: in function 'r'", "\tmain.lua:1: in function 'r'",
        "\tmain.lua:1: in function 'r'", "\tmain.lua:1: in function 'r'", "\tmain.lua:1: in function 'r'",
        "\tmain.lua:1: in function 'r'", "\t...", "\tmain.lua:1: in function 'r'", "\tmain.lua:1: in function 'r'",
        "\tmain.lua:1: in function 'r'", "\tmain.lua:1: in function 'r'", "\tmain.lua:1: in function 'r'",
        "\tmain.lua:1: in function 'r'", "\tmain.lua:1: in function 'r'", "\tmain.lua:1: in function 'r'",
        "\tmain.lua:2: in function 'loop'", "\tdata/wrap.lua:2: in function <data/wrap.lua:2>"}},
      // dofile raises the syntax error, so the traceback starts there.
      {"syntax error in main script",
       {{"data/wrap.lua", kWrapScript}, {"main.lua", "x = = 1"}},
       {"main.lua:1: unexpected symbol near '='", "stack traceback:", "\t[C]: in function 'dofile'",
        "\tdata/wrap.lua:1: in function <data/wrap.lua:1>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameResult r = RunGame(c.files, {"--noreport"});
    EXPECT_EQ(r.exit_code, 1);
    // Compares the whole list, so a missing, additional or reordered line fails as well.
    EXPECT_EQ(LinesAfterCheck(r), c.after_check) << r.out;
  }
  // A loop_wrap error is logged once before the check line too, as ever, and without the traceback.
  GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", "function loop(ms) error('boom') end"}},
                         {"--noreport"});
  std::vector<std::string> m = r.Messages();
  int check = r.Find("Error at ");
  // At least 1, not 0, because the message before the check line is read next.
  ASSERT_GE(check, 1) << r.out;
  // Equality rather than a search: this earlier copy must be the bare message, with nothing added.
  EXPECT_EQ(m[check - 1], "main.lua:1: boom");
}

TEST(ScriptErrors, MissingSoundNamesItselfAfterTheCheck) {
  GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", "function loop(ms) PlaySound('splash') end"}},
                         {"--noreport"});
  EXPECT_EQ(r.exit_code, 1);
  // Accepts any path and line number, so edits to ScriptInterface.cpp do not break the test;
  // [^\n]* keeps the match within one line of output.
  EXPECT_TRUE(std::regex_search(r.out, std::regex("Error at [^\n]*ScriptInterface\\.cpp:[0-9]+ - 0\n"))) << r.out;
  // Exactly one line: the name of the sound, with no traceback after it.
  EXPECT_EQ(LinesAfterCheck(r), std::vector<std::string>{"splash"}) << r.out;
}

// The error of the fallback zemble/wrap.lua comes first, then that of data/wrap.lua. Only an error
// raised by a running script brings a traceback; a file that is missing or does not compile has no
// calls to list.
TEST(ScriptErrors, WhenBothWrappersFailBothErrorsAreLogged) {
  struct Case {
    const char* name;
    // Holds just the wrappers under test. An empty map means that neither exists, and no case
    // needs a main.lua because no wrapper gets as far as loading it.
    std::map<std::string, std::string> files;
    std::vector<std::string> after_check;
  } cases[] = {
      {"data wrapper does not compile, no fallback",
       {{"data/wrap.lua", "function loop_wrap( end"}},
       {"cannot open zemble/wrap.lua: No such file or directory", "data/wrap.lua:1: <name> or '...' expected near 'end'"}},
      {"data wrapper raises, fallback does not compile",
       {{"data/wrap.lua", "local function f() error('bad data wrapper') end\nf()"}, {"zemble/wrap.lua", "x ="}},
       {"zemble/wrap.lua:1: unexpected symbol near '<eof>'", "data/wrap.lua:1: bad data wrapper", "stack traceback:",
        "\t[C]: in function 'error'", "\tdata/wrap.lua:1: in function 'f'", "\tdata/wrap.lua:2: in main chunk"}},
      {"no wrapper at all", {}, {"cannot open zemble/wrap.lua: No such file or directory",
                                   "cannot open data/wrap.lua: No such file or directory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameResult r = RunGame(c.files, {"--noreport"});
    EXPECT_EQ(r.exit_code, 1);
    // The order of the two errors is part of the expectation, not just their presence.
    EXPECT_EQ(LinesAfterCheck(r), c.after_check) << r.out;
  }
}
