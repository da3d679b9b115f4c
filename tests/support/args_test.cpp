// The flag parser in-process: values and sources of flags of all four types, the settings file,
// callbacks and start-up hooks. What a user sees of the flags is in support_e2e_test.cpp.
#include <gtest/gtest.h>

#include <boost/bind/bind.hpp>
#include <fstream>

#include "args.h"
#include "debug_911_on.h"
#include "FlagCases.h"
#include "GameRun.h"
#include "os.h"

namespace {

// These variables are tied to flags once, by test_flags below, and stay tied for the whole
// process. A value set by one test therefore remains until the next parse, and the tests rely on
// each parse writing the values and sources of these flags anew.
bool verbose = false;
std::string name_flag;
int count_flag = 0;
float scale_flag = 0;
// As the checks below show, a source is 0 for the default, 1 for the settings file and 2 for the
// command line. The starting value -1 matches none of them, so a source that no parse has written
// cannot pass for a default.
int verbose_src = -1, name_src = -1, count_src = -1, scale_src = -1;

// The constructor runs during static initialisation, so the flags are registered before the first
// test starts and only once, however many tests parse.
struct TestFlags {
  TestFlags() {
    registerFlag("verbose", &verbose, &verbose_src, false, "Talk a lot");
    registerFlag("name", &name_flag, &name_src, std::string("anon"), "A name");
    registerFlag("count", &count_flag, &count_src, 3, "A count");
    registerFlag("scale", &scale_flag, &scale_src, 1.5f, "A scale");
  }
} test_flags;

// Parses `args` (after a program name) with an optional settings file holding `settings`.
void Parse(const std::vector<std::string>& args, const char* settings = 0, int positional = 0) {
  std::string settings_path;
  // A null `settings` writes no file and leaves the path empty, which is how the tests ask for a
  // parse without settings.
  if (settings) {
    settings_path = MakeScratchDirectory() + "/settings";
    WriteFile(settings_path, settings);
  }
  std::vector<std::string> strings = {"prog"};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the buffers of `strings`, so `strings` must not be changed after this
  // loop and has to outlive the call of parseFlags.
  for (std::string& s : strings) argv.push_back(&s[0]);
  // The array ends with a null pointer as the argv of main does. argc is taken from `strings` and
  // leaves it out: two arguments give argc 3 and four pointers.
  argv.push_back(0);
  int argc = (int)strings.size();
  parseFlags(&argc, argv.data(), positional, settings_path);
}

// `text` as a regular expression that matches exactly it.
std::string RegexQuoted(const std::string& text) {
  std::string quoted;
  for (char c : text) {
    // Escapes the characters with a meaning in a regular expression, so that isDone() becomes
    // isDone\(\) and matches only itself.
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) quoted += '\\';
    quoted += c;
  }
  return quoted;
}

// Parsing turns reporting on; crashes of later tests keep their dumps out of the way.
class Flags : public testing::Test {
 protected:
  void SetUp() override { setenv("TMPDIR", MakeScratchDirectory().c_str(), 1); }
  void TearDown() override { report = false; }
};

}  // namespace

TEST_F(Flags, DefaultsWithoutArgumentsOrSettings) {
  // Both variables start as the opposite of their defaults; otherwise the checks below would pass
  // even if the parse wrote nothing.
  report = false;
  addr2line = true;
  Parse({});
  EXPECT_TRUE(report);
  EXPECT_EQ(report_source, 0);
  EXPECT_FALSE(addr2line);
  EXPECT_EQ(addr2line_source, 0);
  EXPECT_EQ(name_flag, "anon");
  EXPECT_EQ(count_flag, 3);
  EXPECT_EQ(scale_flag, 1.5f);
  EXPECT_EQ(name_src, 0);
}

TEST_F(Flags, ValidItemsSetValueAndSource) {
  for (const FlagCase& c : ReportFlagCases()) {
    // The table is shared with MalformedItemsAreFatal, which runs the cases skipped here. Each
    // case belongs to exactly one of the two tests, depending on whether it lists fatal messages.
    if (!c.fatal.empty()) continue;
    Parse(c.args, c.settings);
    EXPECT_EQ(report, c.report) << FlagCaseLabel(c);
    EXPECT_EQ(report_source, c.report_source) << FlagCaseLabel(c);
    EXPECT_FALSE(addr2line) << FlagCaseLabel(c);
  }
  struct Case {
    std::vector<std::string> args;
    bool addr2line;
  } cases[] = {
      {{"--addr2line"}, true},
      {{"--addrline"}, true},
      {{"--ADDR-2-LINE"}, true},
  };
  // All three spellings reach the same flag because names are compared in a normalised form: case,
  // hyphens and the digit 2 do not count, and the flag is listed as "addrline".
  for (const Case& c : cases) {
    Parse(c.args);
    EXPECT_EQ(addr2line, c.addr2line) << testing::PrintToString(c.args);
    EXPECT_TRUE(report) << testing::PrintToString(c.args);
    EXPECT_EQ(report_source, 0) << testing::PrintToString(c.args);
  }
}

TEST_F(Flags, StringIntAndFloatValuesAreTakenLeniently) {
  // Only the first equals sign separates name from value, so the name becomes "a=b". Numbers are
  // read as far as they go: "12abc" gives 12, and "abc" gives 0 instead of an error.
  Parse({"--name=a=b", "--count=12abc", "--scale=abc"});
  EXPECT_EQ(name_flag, "a=b");
  EXPECT_EQ(count_flag, 12);
  EXPECT_EQ(scale_flag, 0.0f);
  EXPECT_EQ(name_src, 2);
  EXPECT_EQ(count_src, 2);
  EXPECT_EQ(scale_src, 2);

  // The command line wins over the settings file: count is -7 and not 4, and an empty name given
  // as an argument still replaces the one from the file.
  Parse({"--count=-7", "--scale=2.25x", "--name="}, "name=from file\ncount=4\n");
  EXPECT_EQ(name_flag, "");
  EXPECT_EQ(count_flag, -7);
  EXPECT_EQ(scale_flag, 2.25f);
  // Nothing carries over from the parse before: name and count now come from the file, and scale,
  // which neither place names, goes back to its default with source 0.
  Parse({}, "name=from file\ncount=4\n");
  EXPECT_EQ(name_flag, "from file");
  EXPECT_EQ(name_src, 1);
  EXPECT_EQ(count_flag, 4);
  EXPECT_EQ(scale_src, 0);
}

TEST_F(Flags, MalformedItemsAreFatal) {
  for (const FlagCase& c : ReportFlagCases()) {
    if (c.fatal.empty()) continue;
    std::string output;
    // Joins the expected messages in order, with anything allowed between them: "a" and "b" give
    // "a", a newline, ".*", "b" and a newline.
    for (const std::string& message : c.fatal) output += (output.empty() ? "" : ".*") + RegexQuoted(message) + "\n";
    // EXPECT_EXIT runs the parse in a child process, so the fatal exit does not end the test
    // program and the flags of this process keep their values.
    EXPECT_EXIT(Parse(c.args, c.settings), testing::ExitedWithCode(1), output) << FlagCaseLabel(c);
  }
  // The value-taking flags.
  struct Case {
    std::vector<std::string> args;
    const char* output;  // a regular expression
  } cases[] = {
      {{"--noname=x"}, "- !isBoolNo && eq\n"},
      {{"--count"}, "- !isBoolNo && eq\n"},
      {{"--noscale"}, "- !isBoolNo && eq\n"},
      // Numbers the variable cannot hold are refused, not wrapped.
      {{"--count=2147483648"}, "- intFromText\\(eq, &value\\)\n"},
      {{"--count=-2147483649"}, "- intFromText\\(eq, &value\\)\n"},
      {{"--scale=1e39"}, "- floatFromText\\(eq, &value\\)\n"},
  };
  // The two integers lie just outside the 32-bit range of -2147483648 to 2147483647, and 1e39 is
  // above the largest float, about 3.4e38.
  for (const Case& c : cases) {
    EXPECT_EXIT(Parse(c.args), testing::ExitedWithCode(1), c.output) << testing::PrintToString(c.args);
  }
}

TEST_F(Flags, FlagsWithoutVariableAreFatalOnlyWhenNamed) {
  static int src;  // registered for the rest of the process
  registerFlag("ghostbool", (bool*)0, &src, true, "");
  registerFlag("ghoststr", (std::string*)0, &src, std::string("x"), "");
  registerFlag("ghostint", (int*)0, &src, 1, "");
  registerFlag("ghostfloat", (float*)0, &src, 1.0f, "");
  // A parse that does not name these flags must get through, as the tests that run later in this
  // process parse with them still registered.
  Parse({});
  EXPECT_EXIT(Parse({"--ghostbool"}), testing::ExitedWithCode(1), "- ld.bool_link\n");
  EXPECT_EXIT(Parse({"--ghoststr=a"}), testing::ExitedWithCode(1), "- ld.str_link\n");
  EXPECT_EXIT(Parse({"--ghostint=1"}), testing::ExitedWithCode(1), "- ld.int_link\n");
  EXPECT_EXIT(Parse({"--ghostfloat=1"}), testing::ExitedWithCode(1), "- ld.float_link\n");
}

TEST_F(Flags, SameNormalisedNameKeepsTheLaterFlag) {
  // Flags stay registered for the rest of the process, and every later parse sets them.
  static bool first, second;
  static int first_src, second_src;
  first = second = false;
  first_src = second_src = 0;
  // "dry-run" and "DryRun" both normalise to "dryrun", so the second registration takes over the
  // entry of the first.
  registerFlag("dry-run", &first, &first_src, true, "first");
  registerFlag("DryRun", &second, &second_src, true, "second");
  EXPECT_EQ(getFlagDescriptions()["dryrun"], "second");
  EXPECT_EQ(getFlagDescriptions()["report"], "Attempt to report errors");
  EXPECT_EQ(getFlagDescriptions()["addrline"], "Call addr2line for stack traces");
  Parse({"--nodry_run"});
  // The default of `first` is true, yet it stays false with source 0, which shows that a parse no
  // longer writes to the replaced flag.
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(second_src, 2);
  EXPECT_EQ(first_src, 0);
}

TEST_F(Flags, PositionalArgumentsAreSkippedAndCallbacksSeeFinalValues) {
  // Callbacks stay registered for the rest of the process.
  static std::vector<std::string> seen;
  // The callback is registered with the address of the variable and gets that pointer back, so it
  // reads whatever the variable holds when it is called.
  addFlagCallback(boost::function<void(int*)>([](int* v) { seen.push_back("count " + std::to_string(*v)); }),
                  &count_flag);
  addFlagCallback(
      boost::function<void(std::string*)>([](std::string* v) { seen.push_back("name " + *v); }), &name_flag);
  setPositionalArgs(2);
  std::vector<std::string> strings = {"prog", "in.txt", "not-a-flag", "--count=9", "--name=z"};
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(&s[0]);
  int argc = 5;
  parseFlags(&argc, argv.data(), 2, "");
  // parseFlags changes argc through the pointer, here from 5 to 2.
  EXPECT_EQ(argc, 2);
  // Each callback ran once, in the order of registration, and saw 9 and "z" rather than the
  // defaults 3 and "anon".
  EXPECT_EQ(seen, (std::vector<std::string>{"count 9", "name z"}));
  setPositionalArgs(0);
}

TEST(StartupHooks, RunInPriorityThenInsertionOrder) {
  // Static storage lets the lambdas below use the vector without capturing it.
  static std::vector<std::string> ran;
  // The hooks are added out of order on purpose. They must run by rising priority, -200, -50, 5,
  // 5, 300, and the two at 5 in the order they were added.
  addStartupHook([](int*, char***) { ran.push_back("late"); }, 300);
  addStartupHook([](int*, char***) { ran.push_back("first at 5"); }, 5);
  addStartupHook([](int*, char***) { ran.push_back("second at 5"); }, 5);
  addStartupHook([](int*, char***) { ran.push_back("early"); }, -200);
  // At priority -50 the name of the executable must already be known, so whatever finds it has to
  // run earlier.
  addStartupHook([](int*, char***) { ran.push_back("exe at " + getExeName()); }, -50);
  std::string prog = "prog";
  char* argv[] = {&prog[0], 0};
  int argc = 1;
  char** argvp = argv;
  runStartupHooks(&argc, &argvp);
  // This test does not use the Flags fixture, whose TearDown does this, so it has to switch
  // reporting off itself.
  report = false;
  EXPECT_EQ(ran, (std::vector<std::string>{"early", "exe at /proc/self/exe", "first at 5", "second at 5", "late"}));
  EXPECT_GT(getExeSize(), 0);
}

TEST(StartupHooks, FindExecutableNeedsAnArgument) {
  // With argc 0 the check has to stop the call before the null argv is read.
  int argc = 0;
  char** argv = 0;
  EXPECT_EXIT(findExecutable(&argc, &argv), testing::ExitedWithCode(1), "- \\*argc >= 1\n");
}
