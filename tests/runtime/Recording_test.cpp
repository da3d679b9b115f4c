// Recording and replaying runs through the real executable: what the scripts see, what the game
// takes from a replay, and recordings that are not whole.
#include <gtest/gtest.h>

#include <cmath>

#include "GameRun.h"

namespace {

// Each pass prints one line such as "pass 3 ms 16", which is what Passes() collects, so a run can
// be compared by pass count and by the milliseconds handed to loop. Both passes and loop are
// global because the crash test appends Lua that wraps this loop and reads the counter.
const char* kPrintingMain =
    "passes = 0\n"
    "function loop(ms) passes = passes + 1; print('pass ' .. passes .. ' ms ' .. ms) end\n";

// The same files serve the recorded run and its replay. A replay needs the matching script,
// because each request the game makes must meet the entry the recording holds at that point.
const std::map<std::string, std::string> kGame = {{"data/wrap.lua", kWrapScript}, {"main.lua", kPrintingMain}};

// The lines the script printed, in order.
std::vector<std::string> Passes(const GameResult& r) {
  std::vector<std::string> passes;
  // The trailing space in the prefix matters. Lua's print separates its arguments with tabs, so
  // the "pass\t..." lines of kReadingMain are not collected here and have to be read through
  // Messages() or PrintedByFrame(). Messages shorter than the prefix compare unequal and are
  // skipped.
  for (const std::string& m : r.Messages())
    if (m.compare(0, 5, "pass ") == 0) passes.push_back(m);
  return passes;
}

// A recording with the given entries after the header.
std::string Recording(const std::string& entries) { return "tarnwick-recording 2\n" + entries; }
std::string RecordingV1(const std::string& entries) { return "tarnwick-recording 1\n" + entries; }

// Prints every reading of the machine a script can take, every frame: the clock, the calendar
// in each form, and random numbers from a generator seeded from the clock.
const char* kReadingMain =
    "math.randomseed(os.time())\n"
    "function loop(ms)\n"
    "  local t = os.date('*t')\n"
    "  local u = os.date('!*t', 86400)\n"
    "  local r = {}\n"
    "  for i = 1, 10 do r[i] = math.random() end\n"
    "  print('pass', os.time(), os.clock(), os.date(), os.date('%H:%M:%S %%'), t.year, t.month, t.day, t.hour,\n"
    "        t.min, t.sec, t.wday, t.yday, tostring(t.isdst), u.year, u.day, os.time{year=2000, month=1, day=1},\n"
    "        math.random(6), math.random(-3, 3), unpack(r))\n"
    "end\n";

// The order of calls in this script fixes the order of entries in its recordings: time and seed
// while the script loads, then in each pass two date tables, time, clock, two dates and a time.
// Reordering the Lua breaks the handwritten recordings below.
const std::map<std::string, std::string> kReadingGame = {{"data/wrap.lua", kWrapScript}, {"main.lua", kReadingMain}};


// An input record is ten numbers: the first two are the key, here the pair -2 -1 that marks a
// state record, and the sixth is the time in milliseconds, here 10. Cases below that go back to 9
// or jump to 3600011 are measured against this 10.
const std::string kState = "-2 -1 0 0 0 10 0 0 0 0\n";
const std::string kFrame = "focus 1 0\ninput 1\n" + kState;

}  // namespace

TEST(Replay, GivesTheScriptsTheRecordedRunAndTakesWhatWasRecorded) {
  // The name run.rec is relative, so the file lands in this run's own directory. That is why the
  // replay is given the path through recorded.dir.
  GameResult recorded = RunGame(kGame, {"--frames=8", "--record=run.rec"});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.out << recorded.err;
  std::string recording = ReadFile(recorded.dir + "/run.rec");
  // Checked before replaying, since two runs that printed nothing would also compare equal.
  ASSERT_EQ(Passes(recorded).size(), 8u);

  // Without a frame limit: the replay ends where the recorded run ended. Recording the replay
  // gives back the same file: the game took exactly the recorded focus states and input.
  GameResult replayed = RunGame(kGame, {"--replay=" + recorded.dir + "/run.rec", "--record=again.rec"});
  EXPECT_EQ(replayed.exit_code, 0) << replayed.out << replayed.err;
  EXPECT_EQ(Passes(replayed), Passes(recorded));
  EXPECT_EQ(ReadFile(replayed.dir + "/again.rec"), recording);
  EXPECT_EQ(replayed.Messages().back(), "exiting");
}

// A crashed run leaves a recording without an end line, and it must still replay up to the crash.
TEST(Replay, CrashedRunCrashesAgainAtTheSamePass) {
  // The appended Lua keeps the first loop in a local and calls it before raising the error, so the
  // line of pass 4 is printed before the crash and four passes are expected, not three.
  std::map<std::string, std::string> game = {
      {"data/wrap.lua", kWrapScript},
      {"main.lua", std::string(kPrintingMain) + "local print_pass = loop\n"
                   "function loop(ms) print_pass(ms); if passes == 4 then error('failed in pass 4') end end\n"}};
  GameResult recorded = RunGame(game, {"--noreport", "--record=run.rec"});
  ASSERT_EQ(recorded.exit_code, 1) << recorded.out;
  GameResult replayed = RunGame(game, {"--noreport", "--replay=" + recorded.dir + "/run.rec"});
  EXPECT_EQ(replayed.exit_code, 1) << replayed.out << replayed.err;
  EXPECT_EQ(Passes(replayed).size(), 4u);
  EXPECT_EQ(Passes(replayed), Passes(recorded));
  EXPECT_GE(replayed.Find("failed in pass 4"), 0) << replayed.out;
  // The script fails in pass 4 before the replay asks for anything past the end of the file, so
  // the message about a missing end line must not appear.
  EXPECT_EQ(replayed.err, "");
}

// A pass line that directly follows another, with no focus or input between them, stands for a
// pass that ended before drawing. The replay has to end there with a normal exit, without asking
// for the missing input.
TEST(Replay, RunWhoseWindowClosedEndsTheSameWay) {
  // The recorded window went away in the second pass, before it drew: no focus state, no input.
  GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", kPrintingMain},
                          {"closed.rec", Recording(kFrame + "pass 16\npass 17\nend\n")}},
                         {"--replay=closed.rec", "--record=again.rec"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Passes(r), (std::vector<std::string>{"pass 1 ms 16", "pass 2 ms 17"}));
  // closed.rec was placed in the run's directory with the game files, so both files are read from
  // there. Equality shows that the shortened second pass is also written back in its short form.
  EXPECT_EQ(ReadFile(r.dir + "/again.rec"), ReadFile(r.dir + "/closed.rec"));
}

TEST(Replay, BrokenRecordingsAreRefusedBeforeTheGameStarts) {
  struct Case {
    const char* name;
    std::string content;
    // Several cases sit one step past a limit: 3600011 is 3600001 ms after 10 where 3600000 is
    // allowed, the long date has 257 bytes where 256 fit, 2147483648 is one more than a 32-bit int
    // holds, and 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold.
    const char* error;
  } cases[] = {
      {"empty", "", "r.rec: empty file, not a recording"},
      {"other file", "hello\n", "r.rec: line 1: not a tarnwick recording"},
      {"newer format", "tarnwick-recording 3\n", "r.rec: line 1: format version 3, this program reads versions 1 to 2"},
      {"cut inside a batch", Recording("focus 1 0\ninput 3\n" + kState), "r.rec: line 4: the file ends inside the input batch of line 3"},
      {"short record", Recording("input 1\n-2 -1 0 0 0 10 0 0 0\n"), "r.rec: line 3: an input record is ten numbers"},
      {"amount not a number", Recording("input 1\n-2 -1 nan 0 0 10 0 0 0 0\n"), "r.rec: line 3: an input record is ten numbers"},
      {"derived key", Recording("input 2\n5 -3 1 0 0 10 0 0 0 0\n" + kState), "r.rec: line 3: no such key: 5 -3"},
      {"key beyond the keyboard", Recording("input 2\n314 -1 1 0 0 10 0 0 0 0\n" + kState), "r.rec: line 3: no such key: 314 -1"},
      {"batch without state record", Recording("input 1\n97 -1 1 0 0 10 0 0 0 0\n"),
       "r.rec: line 3: an input batch must end with a state record (key -2 -1)"},
      {"empty batch", Recording("input 0\n"), "r.rec: line 2: an input batch holds at least one record"},
      {"negative pass", Recording("pass -4\n"), "r.rec: line 2: a pass takes 0 or more milliseconds"},
      {"focus out of range", Recording("focus 2 0\n"), "r.rec: line 2: a focus state is two numbers, 0 or 1"},
      {"trailing number", Recording("pass 16x\n"), "r.rec: line 2: a pass takes 0 or more milliseconds"},
      {"unknown entry", Recording(kFrame + "jump 3\n"), "r.rec: line 5: not an entry of a recording"},
      {"blank line", Recording(kFrame + "\npass 3\n"), "r.rec: line 5: not an entry of a recording"},
      {"text after end", Recording(kFrame + "pass 3\nend\npass 4\n"), "r.rec: line 7: text after the end line"},
      {"text after blank lines after end", Recording(kFrame + "pass 3\nend\n\n \nx\n"), "r.rec: line 9: text after the end line"},
      {"time before the start", Recording("input 1\n-2 -1 0 0 0 -1 0 0 0 0\n"), "r.rec: line 3: a time before the start of the run"},
      {"time going back", Recording(kFrame + "pass 3\nfocus 1 0\ninput 1\n-2 -1 0 0 0 9 0 0 0 0\n"),
       "r.rec: line 8: the time goes back from 10 to 9"},
      {"time going back inside a batch", Recording("input 2\n97 -1 1 0 0 20 0 0 0 0\n" + kState),
       "r.rec: line 4: the time goes back from 20 to 10"},
      {"time jumping an hour and more", Recording(kFrame + "pass 3\nfocus 1 0\ninput 1\n-2 -1 0 0 0 3600011 0 0 0 0\n"),
       "r.rec: line 8: the time jumps from 10 to 3600011, more than 3600000 ms"},
      {"time jumping to the end of the clock", Recording(kFrame + "input 1\n-2 -1 0 0 0 2147483647 0 0 0 0\n"),
       "r.rec: line 6: the time jumps from 10 to 2147483647, more than 3600000 ms"},
      {"pass of more than an hour", Recording(kFrame + "pass 3600001\n"), "r.rec: line 5: a pass of more than 3600000 ms"},
      {"reading in a version-1 file", RecordingV1("time 5\n"), "r.rec: line 2: not an entry of a recording"},
      {"time not whole", Recording("time 1.5\n"), "r.rec: line 2: a time is a whole number of seconds, or nil"},
      {"time beyond a Lua number", Recording("time 9007199254740993\n"),
       "r.rec: line 2: a time is a whole number of seconds, or nil"},
      {"clock negative", Recording("clock -0.5\n"), "r.rec: line 2: a clock reading is a number of seconds, 0 or more"},
      {"clock not a number", Recording("clock inf\n"), "r.rec: line 2: a clock reading is a number of seconds, 0 or more"},
      {"clock missing", Recording("clock nil\n"), "r.rec: line 2: a clock reading is a number of seconds, 0 or more"},
      {"date unquoted", Recording("date Tue\n"), "r.rec: line 2: a date is nil or a quoted text with %XX escapes"},
      {"date with a space", Recording("date \"Tue Dec\n"), "r.rec: line 2: a date is nil or a quoted text with %XX escapes"},
      {"date with a broken escape", Recording("date \"Tue%2\n"), "r.rec: line 2: a date is nil or a quoted text with %XX escapes"},
      {"date too long", Recording("date \"" + std::string(257, 'x') + "\n"), "r.rec: line 2: a date longer than 256 bytes"},
      {"date table short", Recording("datetable 2026 12 15 21 0 0 3 349\n"),
       "r.rec: line 2: a date table is nine numbers in their ranges, or nil"},
      {"date table month 13", Recording("datetable 2026 13 15 21 0 0 3 349 0\n"),
       "r.rec: line 2: a date table is nine numbers in their ranges, or nil"},
      {"seed beyond an int", Recording("seed 2147483648\n"), "r.rec: line 2: a seed is a whole number"},
      {"endless line", Recording(kFrame + "pass 3" + std::string(2000, ' ') + "\n"), "r.rec: line 5: a line longer than 1024 bytes"},
      {"text after a signal", Recording(kFrame + "signal 15\npass 4\n"), "r.rec: line 6: text after the signal line"},
      {"signal without number", Recording(kFrame + "signal 0\n"), "r.rec: line 5: a signal is a number of 1 or more"},
  };
  for (const Case& c : cases) {
    GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", kPrintingMain}, {"r.rec", c.content}},
                           {"--replay=r.rec"});
    EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.out;
    // Only the first line of the error output is compared. When there is no line break, find
    // returns npos and substr takes the whole text, so a message without one is still checked.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("tarnwick: ") + c.error) << c.name;
    // Some cases have their fault after a complete, valid pass. That no pass is printed even then
    // shows that the file is checked to its end before loop is first called.
    EXPECT_TRUE(Passes(r).empty()) << c.name;
  }
  GameResult r = RunGame(kGame, {"--replay=missing.rec"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tarnwick: missing.rec: cannot read the recording: No such file or directory\n");
  // An endless source is refused after its first kilobyte.
  r = RunGame(kGame, {"--replay=/dev/zero"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tarnwick: /dev/zero: line 1: a line longer than 1024 bytes\n");
}

TEST(Replay, ExtremeButWellFormedRecordingsReplayAsRecorded) {
  // Times at the end of the clock, the longest gaps, motion that would wrap: each run replays to
  // its end line (a replay loop that overflowed or took every millisecond would hang here).
  const std::string max_motion = "-2 -1 0 2147483647 -2147483647 ";
  // The accepted side of the limits tested above. The times 10, 3600010 and 7200010 are exactly
  // 3600000 ms apart, the largest gap allowed. The first time in a file may be far from zero, as
  // 2147483600 shows, since the gap is measured between recorded times. In the motion case two
  // records already add up to 4294967294, beyond a 32-bit int.
  struct Case {
    const char* name;
    std::string frames;
  } cases[] = {
      {"clock near its end", "focus 1 0\ninput 2\n97 -1 1 0 0 2147483600 0 0 0 0\n-2 -1 0 0 0 2147483640 0 0 0 0\npass 16\n"
                             "focus 1 0\ninput 1\n-2 -1 0 0 0 2147483647 0 0 0 0\npass 16\n"},
      {"gaps of an hour", kFrame + "pass 16\nfocus 1 0\ninput 2\n97 -1 1 0 0 3600010 0 0 0 0\n-2 -1 0 0 0 7200010 0 0 0 0\npass 16\n"},
      {"motion that adds up past the int range",
       "focus 1 0\ninput 3\n" + max_motion + "10 0 0 0 0\n" + max_motion + "10 0 0 0 0\n" + max_motion + "10 0 0 0 0\npass 16\n"
       "focus 1 0\ninput 1\n-2 -1 0 0 0 40 0 0 0 0\npass 16\n"},
  };
  for (const Case& c : cases) {
    GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", kPrintingMain},
                            {"r.rec", Recording(c.frames + "end\n\n")}},
                           {"--replay=r.rec"});
    EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.out << r.err;
    // The milliseconds come from the pass entries and not from the distance between input times:
    // two batches an hour apart still give a pass of 16.
    EXPECT_EQ(Passes(r), (std::vector<std::string>{"pass 1 ms 16", "pass 2 ms 16"})) << c.name;
  }
}

// These files are well formed line by line, so they get past the check at the start and fail only
// when the game reaches the point where the recording ends or holds something else. The passes
// before that point are played and printed, and the exit code is still 1.
TEST(Replay, RecordingThatStopsShortOrDoesNotFitStopsAtThatPass) {
  struct Case {
    const char* name;
    const char* main;
    std::string content;
    // The passes that must have run before the stop. With kReadingMain the list is empty: one case
    // fails while the script loads, the other at the first date table of its first pass, before
    // anything is printed.
    std::vector<std::string> passes;
    const char* error;
  } cases[] = {
      {"no end line", kPrintingMain, Recording(kFrame + "pass 16\n" + kFrame + "pass 20\n"), {"pass 1 ms 16", "pass 2 ms 20"},
       "tarnwick: r.rec: the recording stops at line 9 without an end line (cut short, or the recorded run crashed)\n"},
      {"ended by a signal", kPrintingMain, Recording(kFrame + "pass 16\nsignal 15\n"), {"pass 1 ms 16"},
       "tarnwick: r.rec: the recorded run was ended by signal 15 at line 6\n"},
      {"no input where the game takes it", kPrintingMain, Recording(kFrame + "pass 16\nfocus 1 0\npass 5\nend\n"),
       {"pass 1 ms 16"},
       "tarnwick: r.rec: line 7: the game asks for input where the recording has pass; it is not a recording of "
       "this game\n"},
      {"no reading where the game takes one", kReadingMain, Recording(kFrame + "pass 16\nend\n"), {},
       "tarnwick: r.rec: line 2: the game asks for time where the recording has focus; it is not a recording of this "
       "game\n"},
      {"a reading of another kind", kReadingMain, Recording("time 5\nseed 5\n" + kFrame + "pass 16\nclock 0.5\nend\n"),
       {},
       "tarnwick: r.rec: line 8: the game asks for datetable where the recording has clock; it is not a recording of "
       "this game\n"},
  };
  for (const Case& c : cases) {
    GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", c.main}, {"r.rec", c.content}},
                           {"--replay=r.rec"});
    EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.out;
    EXPECT_EQ(r.err, c.error) << c.name;
    EXPECT_EQ(Passes(r), c.passes) << c.name;
  }
}

TEST(Replay, ScriptsReadTheRecordedClockCalendarAndRandomNumbers) {
  GameResult recorded = RunGame(kReadingGame, {"--frames=6", "--record=run.rec"});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.out << recorded.err;
  std::vector<std::string> printed = recorded.PrintedByFrame();
  // Makes sure there is output for all six frames before it serves as the reference for the
  // replay.
  ASSERT_EQ(printed.size(), 6u) << recorded.out;
  std::string recording = ReadFile(recorded.dir + "/run.rec");

  GameResult replayed = RunGame(kReadingGame, {"--replay=" + recorded.dir + "/run.rec", "--record=again.rec"});
  EXPECT_EQ(replayed.exit_code, 0) << replayed.out << replayed.err;
  // The replay runs later than the recording, so equal output means that the clock, the dates and
  // the seed came from the file.
  EXPECT_EQ(replayed.PrintedByFrame(), printed);
  EXPECT_EQ(ReadFile(replayed.dir + "/again.rec"), recording);

  // The readings are the recording's, not the machine's: a clock of 2001, a processor that took
  // a quarter second, a date and a time zone of the recording's own, and the generator seeded as
  // recorded whatever the script seeded it with.
  const std::string frame = kFrame + "pass 16\ndatetable 2001 9 9 3 46 40 1 252 1\ndatetable 1970 1 2 0 0 0 6 2 0\n"
                                     "time 1000000000\nclock 0.25\ndate \"Sun%20Sep%20%209%2003:46:40%202001\n"
                                     "date \"03:46:40%20%25\ntime 946681200\n";
  // The time and seed entries stand before the frame because the script's first statement reads
  // the clock and seeds the generator while loading. The script passes 1000000000 to randomseed,
  // but the recorded 42 is what must take effect.
  GameResult fixed = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", kReadingMain},
                              {"r.rec", Recording("time 1000000000\nseed 42\n" + frame + "end\n")}},
                             {"--replay=r.rec"});
  EXPECT_EQ(fixed.exit_code, 0) << fixed.out << fixed.err;
  // A plain run seeded with 42 supplies the reference numbers, so no generator output is written
  // into the test. It draws twelve: ten for the table r and one for each of the two math.random
  // calls with a range.
  GameResult seeded = RunGame({{"data/wrap.lua", kWrapScript},
                               {"main.lua", "math.randomseed(42)\n"
                                            "function loop() local r = {} for i = 1, 12 do r[i] = math.random() end\n"
                                            "print(unpack(r)) end\n"}},
                              {"--frames=1"});
  ASSERT_EQ(fixed.PrintedByFrame().size(), 1u) << fixed.out;
  ASSERT_GE(seeded.Find("\t"), 0) << seeded.out;
  std::string line = fixed.Messages()[fixed.Find("pass\t")];
  // Follows the argument order of the script's print. The escapes are decoded, %20 to a space and
  // %25 to a percent sign, and the last number of the date table, 1, arrives as true. The final
  // 946681200 is the recorded answer to os.time with a table, whatever the machine's time zone
  // would give.
  std::string expected_start = "pass\t1000000000\t0.25\tSun Sep  9 03:46:40 2001\t03:46:40 %\t2001\t9\t9\t3\t46\t40\t1\t252\t"
                               "true\t1970\t2\t946681200\t";
  EXPECT_EQ(line.substr(0, expected_start.size()), expected_start);
  // The ten numbers come first, then math.random(6) and math.random(-3, 3) take the next two.
  std::string randoms = seeded.Messages()[seeded.Find("\t")];
  std::vector<std::string> sequence;
  // Splits at the tabs. For "a\tb" the first round takes "a" and moves to 2, the second finds no
  // tab, takes "b" up to the size 3 and moves to 4, which ends the loop. Without setting end to
  // the size, npos + 1 would wrap to 0 and the loop would start over.
  for (size_t at = 0, end; at <= randoms.size(); at = end + 1) {
    end = randoms.find('\t', at);
    if (end == std::string::npos) end = randoms.size();
    sequence.push_back(randoms.substr(at, end - at));
  }
  ASSERT_EQ(sequence.size(), 12u);
  // Repeats how Lua maps a number r in [0, 1) to a range: math.random(6) is floor(r * 6) + 1 and
  // math.random(-3, 3) is floor(r * 7) - 3, as that range holds seven values. For r = 0.5 they
  // give 4 and 0.
  std::string tail = std::to_string((int)std::floor(std::stod(sequence[10]) * 6) + 1) + "\t" +
                     std::to_string((int)std::floor(std::stod(sequence[11]) * 7) - 3);
  // The table's numbers were drawn first but are printed last, because unpack(r) is the last
  // argument of print.
  for (int i = 0; i < 10; ++i) tail += "\t" + sequence[i];
  EXPECT_EQ(line.substr(expected_start.size()), tail);
}

TEST(Replay, VersionOneRecordingsStillReplayWithTheMachinesReadings) {
  // Two whole frames and an end line under the old header, used for a game without readings and
  // then for one that takes them.
  const std::string old = RecordingV1(kFrame + "pass 16\n" + kFrame + "pass 17\nend\n");
  GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", kPrintingMain}, {"old.rec", old}},
                         {"--replay=old.rec"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Passes(r), (std::vector<std::string>{"pass 1 ms 16", "pass 2 ms 17"}));

  // Such a file holds no readings: a game that takes some gets them from the machine, as the
  // recorded run did, and recording that replay writes them down.
  r = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", kReadingMain}, {"old.rec", old}},
              {"--replay=old.rec", "--record=new.rec"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.PrintedByFrame().size(), 2u) << r.out;
  std::string recording = ReadFile(r.dir + "/new.rec");
  // The 26 characters are the 21 of the header line with its line break and the 5 of "time ". The
  // new file is written as version 2, since version 1 could not hold the readings, and time comes
  // first because the script reads the clock to seed the generator.
  EXPECT_EQ(recording.compare(0, 26, "tarnwick-recording 2\ntime "), 0) << recording;
  // The leading line break ties the match to the start of an entry.
  EXPECT_NE(recording.find("\nseed "), std::string::npos) << recording;
  EXPECT_NE(recording.find("\nclock "), std::string::npos) << recording;
}

TEST(Record, DateTooLongForALineOfTheRecordingIsAScriptErrorOnlyWhileRecording) {
  // The formats contain no percent sign, so each date is as long as its format: 256 bytes, the
  // longest a recording takes, and 257. Calling through pcall turns the error into a printed false
  // and message, and the loop still reaches TriggerExit.
  const std::map<std::string, std::string> game = {
      {"data/wrap.lua", kWrapScript},
      {"main.lua", "function loop()\n"
                   "  print('date', pcall(os.date, string.rep('x', 256)))\n"
                   "  print('date', pcall(os.date, string.rep('y', 257)))\n"
                   "  TriggerExit()\n"
                   "end\n"}};
  GameResult played = RunGame(game);
  EXPECT_EQ(played.exit_code, 0) << played.out;
  ExpectInOrder(played, {"date\ttrue\t" + std::string(256, 'x'), "date\ttrue\t" + std::string(257, 'y')});

  GameResult recorded = RunGame(game, {"--record=run.rec"});
  EXPECT_EQ(recorded.exit_code, 0) << recorded.out;
  ExpectInOrder(recorded, {"date\ttrue\t" + std::string(256, 'x'),
                           "date\tfalse\tos.date: a date longer than 256 bytes cannot be recorded"});
  // This run replays without recording, yet the 257-byte date must fail again. If it succeeded as
  // in the plain run above, the script would take another path than the one recorded.
  GameResult replayed = RunGame(game, {"--replay=" + recorded.dir + "/run.rec"});
  EXPECT_EQ(replayed.exit_code, 0) << replayed.out << replayed.err;
  EXPECT_EQ(replayed.PrintedByFrame(), recorded.PrintedByFrame());
}
