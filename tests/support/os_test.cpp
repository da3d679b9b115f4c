// Operating-system services in-process: temporary files, the user data directory, starting
// processes with hostile arguments; the debug dump and the crash functions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "debug_911_on.h"
#include "GameRun.h"
#include "os.h"

namespace {

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    // Remembers whether the variable was set at all, so that the destructor can remove one that
    // did not exist instead of leaving it behind with an empty value.
    had_ = old != 0;
    // The old value is copied before setenv runs, because the pointer from getenv may not survive
    // a change of the environment.
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name has to outlive the object; the tests pass string
  // literals.
  const char* name_;
  bool had_;
  std::string old_;
};

}  // namespace

TEST(TempFileName, CreatesAFreshEmptyFileInTmpdir) {
  // The name contains a space and a shell command, so a path that went through a shell unquoted
  // would not arrive as it is.
  std::string dir = MakeScratchDirectory() + "/with space;$(touch pwned)";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  ScopedEnv tmpdir("TMPDIR", dir + "/");
  std::string a = getTempFileName(), b = getTempFileName();
  // TMPDIR ends in a slash here, yet the result must hold just one before "rpt". The 4 is the
  // length of "/rpt".
  EXPECT_EQ(a.substr(0, dir.size() + 4), dir + "/rpt");
  EXPECT_NE(a, b);
  EXPECT_TRUE(FileExists(a));
  EXPECT_EQ(ReadFile(a), "");

  // This is a second guard on the same variable. Guards are destroyed in reverse order, so this
  // one puts back `dir` and the first one then restores the original value.
  ScopedEnv missing("TMPDIR", dir + "/not there");
  EXPECT_EQ(getTempFileName(), "");
}

TEST(UserDataDirectory, FollowsXdgAndIsCreatedWithItsParents) {
  std::string base = MakeScratchDirectory();
  {
    ScopedEnv xdg("XDG_DATA_HOME", base + "/xdg/data");
    EXPECT_EQ(getUserDataDirectory(), base + "/xdg/data/Harrowlight/");
    // The scratch directory holds neither "xdg" nor "xdg/data" yet, so this call has to create
    // three levels.
    makeUserDataDirectory();
    EXPECT_TRUE(FileExists(base + "/xdg/data/Harrowlight"));
    makeUserDataDirectory();  // existing directories are fine
  }
  ScopedEnv xdg("XDG_DATA_HOME", "");
  // HOME is redirected too, so the fallback to .local/share is created in the scratch directory
  // and not in the real home.
  ScopedEnv home("HOME", base + "/home");
  EXPECT_EQ(getUserDataDirectory(), base + "/home/.local/share/Harrowlight/");
  makeUserDataDirectory();
  EXPECT_TRUE(FileExists(base + "/home/.local/share/Harrowlight"));
}

TEST(StartProcess, PassesEachArgumentExactlyWithoutAShell) {
  std::string dir = MakeScratchDirectory();
  // The script records its own path and every argument, each ended by a NUL byte. An argument can
  // hold spaces, tabs or quotes but never a NUL, so the boundaries stay clear.
  WriteFile(dir + "/bin/recorder", "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" + dir + "/args'\n");
  chmod((dir + "/bin/recorder").c_str(), 0755);
  ScopedEnv path("PATH", dir + "/bin:" + getenv("PATH"));

  std::vector<std::string> params = {"a b", "c", "$(touch pwned)", "x; touch pwned2", "`touch pwned3`",
                                     "'single'", "", "tab\there", "back\\slash"};
  // A shell would run the commands in the working directory.
  char* cwd = getcwd(0, 0);
  // The commands hidden in `params` use relative names, so if one ran, its file would appear in
  // `dir`, where the checks at the end look for it.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  startProcess("recorder", params);
  int status = 0;
  // Waiting for the child also makes sure that its output file is complete before it is read.
  ASSERT_GT(wait(&status), 0);
  ASSERT_EQ(chdir(cwd), 0);
  free(cwd);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::string expected = dir + "/bin/recorder";
  // The NUL is appended as a char; as a string literal it would count as the end of the text and
  // add nothing.
  expected += '\0';
  for (const std::string& p : params) expected += p + '\0';
  EXPECT_EQ(ReadFile(dir + "/args"), expected);
  EXPECT_FALSE(FileExists(dir + "/pwned"));
  EXPECT_FALSE(FileExists(dir + "/pwned2"));
  EXPECT_FALSE(FileExists(dir + "/pwned3"));
}

TEST(StartProcess, RefusesQuotesAndFailsFatallyWhenTheProgramIsMissing) {
  // A double quote in any argument is fatal before the program starts, while the single quotes in
  // the test above are passed on.
  EXPECT_EXIT(startProcess("true", {"ok", "say \"hi\""}), testing::ExitedWithCode(1),
              "true\n\n.*- count\\(params\\[i\\].begin\\(\\), params\\[i\\].end\\(\\), '\"'\\) == 0\n");
  EXPECT_EXIT(startProcess("no-such-program-here", {"a"}), testing::ExitedWithCode(1),
              "no-such-program-here\n\n.*os.cpp:[0-9]+ - spawn\\(program, args, 0, &pid\\)\n");
}

TEST(DebugDump, HoldsTheLast10000LinesOnePerLine) {
  std::string dir = MakeScratchDirectory();
  ScopedEnv tmpdir("TMPDIR", dir);
  addToLogHistory("two newlines\n\n");
  addToLogHistory("\n");
  addToLogHistory("no newline");
  std::string dump = writeDebugDump();
  ASSERT_NE(dump, "");
  EXPECT_EQ(dump.substr(0, dir.size() + 4), dir + "/rpt");
  std::string content = ReadFile(dump);
  // Three entries give three lines: surplus newlines at the end of an entry are dropped, an entry
  // of just a newline becomes an empty line, and a missing newline is added.
  EXPECT_EQ(content, "two newlines\n\nno newline\n");

  for (int i = 1; i <= 10001; ++i) addToLogHistory("line " + std::to_string(i) + "\n");
  content = ReadFile(writeDebugDump());
  std::string expected;
  for (int i = 2; i <= 10001; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(content, expected);

  ScopedEnv missing("TMPDIR", dir + "/gone");
  EXPECT_EQ(writeDebugDump(), "");
}

TEST(DebugDump, UnwritableDumpEndsTheCrashWithoutReporter) {
  std::string dir = MakeScratchDirectory();
  // Exit code 3 can only come from the last statement, so it proves that reportCrash returned. The
  // changes to TMPDIR and `report` stay in the child process.
  EXPECT_EXIT(
      {
        setenv("TMPDIR", (dir + "/gone").c_str(), 1);
        report = true;
        reportCrash("src/x", 42);
        exit(3);
      },
      testing::ExitedWithCode(3), "Failed to write file, aborting with a vengeance\n");
}

namespace {
// Call this only inside EXPECT_EXIT: it changes the environment and `report` without restoring
// them, and it ends the process.
void CrashReportWithReporterIn(const std::string& dir) {
  setenv("TMPDIR", dir.c_str(), 1);
  setenv("PATH", (dir + "/bin:" + getenv("PATH")).c_str(), 1);
  int argc = 1;
  std::string prog = "prog";
  char* args[] = {&prog[0], 0};
  char** argv = args;
  findExecutable(&argc, &argv);
  report = true;
  reportCrash("src/x", 42);
  int status;
  // Waits for the reporter, so that its file is complete before this process ends and the test
  // reads it.
  wait(&status);
  exit(3);
}
}  // namespace

TEST(DebugDump, ReporterGetsTheSixArguments) {
  std::string dir = MakeScratchDirectory();
  WriteFile(dir + "/bin/reporter-release", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir + "/args'\n");
  chmod((dir + "/bin/reporter-release").c_str(), 0755);
  EXPECT_EXIT(CrashReportWithReporterIn(dir), testing::ExitedWithCode(3), "Wrote debug dump to .*/rpt.*\n\n.*reporter-release\n");
  // The reporter ran under the child process, whose memory this one does not share, so the
  // arguments come back through a file, one per line.
  std::string args = ReadFile(dir + "/args");
  std::vector<std::string> lines;
  std::istringstream in(args);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // This has to be an ASSERT, because the checks below index all six lines.
  ASSERT_EQ(lines.size(), 6u) << args;
  EXPECT_EQ(lines[0], "tarnwick");
  EXPECT_EQ(lines[1].substr(0, dir.size() + 4), dir + "/rpt");
  EXPECT_EQ(lines[2], "tarnwick-1.0");
  EXPECT_EQ(lines[3], "src/x");
  EXPECT_EQ(lines[4], "42");
  struct stat st;
  ASSERT_EQ(stat("/proc/self/exe", &st), 0);
  EXPECT_EQ(lines[5], std::to_string(st.st_size));
}

namespace {
std::string gCalls;
void CrashA() { gCalls += "a"; }
void CrashB() { gCalls += "b"; }
}  // namespace

TEST(CrashFunctions, RunNewestFirstAndUnregisterOneOccurrence) {
  // This check on an empty list only fires while nothing is registered, so it must come before the
  // registrations. The later refusal of CrashB meets a list that still holds CrashA and fails on
  // the count instead.
  EXPECT_EXIT(unregisterCrashFunction(CrashA), testing::ExitedWithCode(1), "- cfc.size\\(\\)\n");
  registerCrashFunction(CrashA);
  registerCrashFunction(CrashB);
  registerCrashFunction(CrashA);
  runCrashFunctions();
  EXPECT_EQ(gCalls, "aba");
  unregisterCrashFunction(CrashA);
  gCalls.clear();
  runCrashFunctions();
  // The order shows which CrashA was removed. Without the oldest one, B and A remain and run
  // newest first as "ab"; without the newest it would be "ba".
  EXPECT_EQ(gCalls, "ab");
  unregisterCrashFunction(CrashB);
  EXPECT_EXIT(unregisterCrashFunction(CrashB), testing::ExitedWithCode(1),
              "- count\\(cfc.begin\\(\\), cfc.end\\(\\), fct\\) >= 1\n");
  // Removes the last entry, so that a crash in a later test does not run it.
  unregisterCrashFunction(CrashA);
}
