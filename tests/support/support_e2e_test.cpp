// The crash path, the flags and stack traces as a user meets them: the real executable's log
// lines, exit code, debug dump and the crash reporter's command line.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <sstream>

#include "FlagCases.h"
#include "GameRun.h"

namespace {

typedef std::vector<std::pair<std::string, std::string>> Env;

const char* kFailingMain = "error('scripted failure')\n";

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A fake reporter-release that records its arguments, one per line, in the file named by
// $TARNWICK_TEST_REPORTER_ARGS.
void WriteFakeReporter(const std::string& dir) {
  WriteFile(dir + "/reporter-release", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$TARNWICK_TEST_REPORTER_ARGS\"\n");
  chmod((dir + "/reporter-release").c_str(), 0755);
}

// A copy of the game in a directory of its own, with or without the fake reporter beside it: the
// crash path looks beside the executable first, and build/ holds the real reporter.
std::string GameCopy(bool with_reporter) {
  static std::string copies[2];
  std::string& exe = copies[with_reporter];
  if (exe.empty()) {
    std::string dir = MakeSharedScratchDirectory();
    WriteFile(dir + "/tarnwick", ReadFile(GameExecutable()));
    chmod((dir + "/tarnwick").c_str(), 0755);
    if (with_reporter) WriteFakeReporter(dir);
    exe = dir + "/tarnwick";
  }
  return exe;
}

// A place for the crash's leftovers: tmp/ receives the dumps, bin/ may hold a fake
// reporter-release on the search path; the fake records its arguments in reporter-args.
struct CrashSite {
  std::string dir, tmp, bin;
  bool with_reporter;

  explicit CrashSite(bool with_reporter = true, const std::string& tmp_name = "tmp")
      : dir(MakeScratchDirectory()), tmp(dir + "/" + tmp_name), bin(dir + "/bin"), with_reporter(with_reporter) {
    mkdir(tmp.c_str(), 0755);
    mkdir(bin.c_str(), 0755);
    if (with_reporter) WriteFakeReporter(bin);
  }

  // With `system_path` false only bin/ is searched, so addr2line and c++filt are not found.
  Env Environment(bool system_path = true) const {
    return {{"TMPDIR", tmp},
            {"PATH", system_path ? bin + ":" + getenv("PATH") : bin},
            {"TARNWICK_TEST_REPORTER_ARGS", dir + "/reporter-args"}};
  }
  // The game, with the fake reporter beside it when the site has one.
  std::string Executable() const { return GameCopy(with_reporter); }
  bool ReporterRan() const { return FileExists(dir + "/reporter-args"); }
  // The reporter inherits the game's output pipe, so it has finished when RunGame returns.
  std::vector<std::string> ReporterArgs() const { return Lines(ReadFile(dir + "/reporter-args")); }
  std::vector<std::string> Dumps() const { return FilesIn(tmp); }
};

GameResult RunFailing(const CrashSite& site, const std::vector<std::string>& args, const char* settings = 0,
                      bool system_path = true, const std::string& executable = std::string()) {
  std::map<std::string, std::string> files = {{"data/wrap.lua", kWrapScript}, {"main.lua", kFailingMain}};
  if (settings) files["zemble/settings"] = settings;
  return RunGame(files, args, site.Environment(system_path), 60, executable.empty() ? site.Executable() : executable);
}

// The log as the dump holds it: each line once, without the empty lines that messages ending
// in a newline leave in the output.
std::string AsDumped(const std::string& out) {
  std::string text = out;
  for (size_t at; (at = text.find("\n\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

}  // namespace

TEST(Flags, CommandLineAndSettingsFileThroughTheGame) {
  // A crash writes a dump exactly while report is set, so the dump shows the flag's final value.
  for (const FlagCase& c : ReportFlagCases()) {
    std::string label = FlagCaseLabel(c);
    CrashSite site;
    GameResult r = RunFailing(site, c.args, c.settings);
    EXPECT_EQ(r.exit_code, 1) << label << "\n" << r.out;
    EXPECT_EQ(r.Find("Wrote debug dump to") >= 0, c.report) << label << "\n" << r.out;
    EXPECT_EQ(site.ReporterRan(), c.report) << label;
    EXPECT_EQ(site.Dumps().size(), c.report ? 1u : 0u) << label;
    if (!c.fatal.empty()) {
      std::vector<std::string> expected = c.fatal;
      expected.push_back("wut wut");
      EXPECT_EQ(r.MissingInOrder(expected), "") << label << "\n" << r.out;
      EXPECT_EQ(r.Find("scripted failure"), -1) << "flags are parsed before the scripts run: " << label;
    } else {
      EXPECT_GE(r.Find("scripted failure"), 0) << label << "\n" << r.out;
    }
  }
}

TEST(CrashReport, DumpHoldsTheLogAndTheReporterGetsSixArguments) {
  CrashSite site;
  GameResult r = RunFailing(site, {});
  ASSERT_EQ(r.exit_code, 1) << r.out;
  ExpectInOrder(r, {"scripted failure", "wut wut", "relp", "End of stack", "Stacktracing (inlined)", "pds",
                    "Wrote debug dump to " + site.tmp + "/rpt", "reporter-release", "911", "seriouslycrash"});

  std::smatch check;
  ASSERT_TRUE(std::regex_search(r.out, check, std::regex("Error at ([^\n]*core\\.cpp):([0-9]+) - 0\n")));
  std::vector<std::string> dumps = site.Dumps();
  ASSERT_EQ(dumps.size(), 1u);
  std::string dump_path = site.tmp + "/" + dumps[0];
  struct stat exe;
  ASSERT_EQ(stat(GameExecutable().c_str(), &exe), 0);
  EXPECT_EQ(site.ReporterArgs(), (std::vector<std::string>{"tarnwick", dump_path, "tarnwick-1.0", check[1].str(),
                                                            check[2].str(), std::to_string(exe.st_size)}));

  // The dump is the log up to the line that announces it, one line per line.
  size_t wrote = r.out.find("Wrote debug dump to");
  ASSERT_NE(wrote, std::string::npos);
  std::string before = r.out.substr(0, r.out.rfind('\n', wrote) + 1);
  std::string dump = ReadFile(dump_path);
  EXPECT_EQ(dump, AsDumped(before));
  EXPECT_NE(dump.find("scripted failure"), std::string::npos);
  EXPECT_EQ(Lines(dump).back().substr(Lines(dump).back().size() - 3), "pds");
}

TEST(CrashReport, WithoutReporterTheCrashEndsOnTheShortPath) {
  CrashSite site(false);
  GameResult r = RunFailing(site, {}, 0, false);
  EXPECT_EQ(r.exit_code, 1);
  ExpectInOrder(r, {"pds", "Wrote debug dump to", "reporter-release",
                    "- spawn(program, args, 0, &pid)", "wut wut",
                    "Error in crash handling somewhere, terminating extremely abruptly", "seriouslycrash"});
  EXPECT_EQ(r.FindMessage("911"), -1) << r.out;
  EXPECT_EQ(r.Messages().back(), "seriouslycrash");
}

TEST(CrashReport, NoReportMeansNoDumpAndNoReporter) {
  CrashSite site;
  GameResult r = RunFailing(site, {"--noreport"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.Find("Wrote debug dump to"), -1);
  EXPECT_EQ(r.Find("reporter-release"), -1);
  EXPECT_EQ(r.FindMessage("pds") + 1, r.FindMessage("911")) << r.out;
  EXPECT_TRUE(site.Dumps().empty());
  EXPECT_FALSE(site.ReporterRan());
}

// A fault on the main stack, on the small native stacks of nested coroutines, and an overflow
// into a coroutine stack's guard page all end in the same crash: the handler has a stack of its own.
TEST(CrashReport, SegmentationFaultCrashesWithoutStackTrace) {
  struct Case {
    const char* name;
    const char* script;
  } cases[] = {
      {"null write on the main stack", "write_through_null(nil)\n"},
      {"null write in nested coroutines on the smallest stacks",
       "local inner = coroutine.wrap(function() write_through_null(nil) end, 36864)\n"
       "coroutine.wrap(function() inner() end, 36864)()\n"},
      {"overflow of a small coroutine stack", "coroutine.wrap(function() overflow(1e9) end, 65536)()\n"},
      {"overflow of a default-size coroutine stack", "coroutine.wrap(function() overflow(1e9) end)()\n"},
  };
  std::string module_dir = std::string(SEGV_MODULE).substr(0, std::string(SEGV_MODULE).rfind('/'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrashSite site;
    std::map<std::string, std::string> files = {
        {"data/wrap.lua", kWrapScript},
        {"main.lua", "package.cpath = '" + module_dir + "/?.so'\n"
                     "write_through_null = require('segv_module')\n"
                     "overflow = require('segv_module.overflow')\n"
                     "print('module loaded')\n" + c.script}};
    GameResult r = RunGame(files, {}, site.Environment(), 60, site.Executable());
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    ExpectInOrder(r, {"module loaded", "wut wut", "relp", "End of stack", "pds", "Wrote debug dump to", "911",
                      "seriouslycrash"});
    EXPECT_TRUE(std::regex_search(r.out, std::regex("Error at [^\n]*debug_911_on\\.cpp:[0-9]+ - 0\n"))) << r.out;
    // "End of stack\n" leaves one empty line; "pds" follows at once.
    EXPECT_EQ(r.Find("End of stack") + 2, r.Find("pds")) << "no stack-trace lines:\n" << r.out;
    EXPECT_EQ(r.Find("Stacktracing"), -1);
    EXPECT_EQ(site.Dumps().size(), 1u);
    EXPECT_TRUE(site.ReporterRan());
  }
}

TEST(StackTrace, RawAddressesByDefault) {
  CrashSite site;
  GameResult r = RunFailing(site, {"--noreport"});
  std::vector<std::string> m = r.Messages();
  int start = r.Find("Stacktracing (inlined)"), pds = r.Find("pds");
  ASSERT_GE(start, 0) << r.out;
  // The header's own empty line, the addresses, the closing empty line and its newline's.
  int addresses = 0;
  for (int i = start + 2; i < pds && !m[i].empty(); ++i) {
    EXPECT_TRUE(std::regex_match(m[i], std::regex("  [0-9a-f]{8,16}"))) << m[i];
    ++addresses;
  }
  EXPECT_GE(addresses, 3);
  EXPECT_LE(addresses, 19);
}

TEST(StackTrace, Addr2lineSymbolisesFrames) {
  CrashSite site;
  GameResult r = RunFailing(site, {"--addr2line"});
  EXPECT_EQ(r.exit_code, 1);
  ExpectInOrder(r, {"Stacktracing (inlined)", " - crash(char const*, int)", " - main", "pds",
                    "Wrote debug dump to", "911"});
  // Two spaces, the location, " - " and the demangled name.
  int crash_frame = r.Find(" - crash(char const*, int)");
  ASSERT_GE(crash_frame, 0);
  EXPECT_TRUE(std::regex_match(r.Messages()[crash_frame],
                               std::regex("  /[^ ]*/support/debug\\.cpp:[0-9]+ - crash\\(char const\\*, int\\)")))
      << r.out;
  EXPECT_FALSE(FileExists(r.dir + "/addr2linetmp.txt"));
  EXPECT_FALSE(FileExists(r.dir + "/cppfilttmp.txt"));
}

TEST(StackTrace, MissingToolsAreReportedAndTheCrashGoesOn) {
  CrashSite site;
  GameResult r = RunFailing(site, {"--addr2line"}, 0, false);
  EXPECT_EQ(r.exit_code, 1);
  ExpectInOrder(r, {"Stacktracing (inlined)", "Couldn't call addr2line", "pds", "Wrote debug dump to", "911",
                    "seriouslycrash"});
  EXPECT_EQ(r.Find("Couldn't call addr2line") + 2, r.Find("pds")) << r.out;
  EXPECT_TRUE(site.ReporterRan());
  EXPECT_FALSE(FileExists(r.dir + "/addr2linetmp.txt"));
}

TEST(HostilePaths, NothingInAPathOrArgumentIsRunAsACommand) {
  const std::string hostile = "we ird\"$(touch pwned);touch pwned2;`touch pwned3`";
  // The executable lives under a hostile directory name.
  std::string exe_dir = MakeScratchDirectory() + "/" + hostile;
  ASSERT_EQ(mkdir(exe_dir.c_str(), 0755), 0);
  std::string exe = exe_dir + "/tarnwick";
  WriteFile(exe, ReadFile(GameExecutable()));
  chmod(exe.c_str(), 0755);

  // A temporary directory with spaces, $() and ; but no quote: the dump path reaches the reporter whole.
  CrashSite site(true, "t m p;$(touch pwned)");
  GameResult r = RunFailing(site, {"--addr2line"}, 0, true, exe);
  EXPECT_EQ(r.exit_code, 1);
  ExpectInOrder(r, {" - crash(char const*, int)", "Wrote debug dump to", "911"});
  std::vector<std::string> args = site.ReporterArgs();
  ASSERT_EQ(args.size(), 6u) << r.out;
  EXPECT_EQ(args[1].substr(0, site.tmp.size() + 4), site.tmp + "/rpt");
  EXPECT_EQ(args[5], std::to_string(ReadFile(exe).size()));
  for (const std::string& dir : {r.dir, exe_dir, site.dir, site.tmp})
    for (const char* marker : {"/pwned", "/pwned2", "/pwned3"}) EXPECT_FALSE(FileExists(dir + marker)) << dir + marker;

  // A quote in the dump path is refused before the reporter starts.
  CrashSite quoted(true, hostile);
  r = RunFailing(quoted, {}, 0, true, exe);
  EXPECT_EQ(r.exit_code, 1);
  ExpectInOrder(r, {"Wrote debug dump to", "reporter-release",
                    "- count(params[i].begin(), params[i].end(), '\"') == 0", "wut wut",
                    "Error in crash handling somewhere, terminating extremely abruptly"});
  EXPECT_FALSE(quoted.ReporterRan());
  for (const std::string& dir : {r.dir, quoted.dir, quoted.tmp})
    for (const char* marker : {"/pwned", "/pwned2", "/pwned3"}) EXPECT_FALSE(FileExists(dir + marker)) << dir + marker;
}

namespace {

// The report directories our reporter made under a user data directory.
std::vector<std::string> Reports(const std::string& data_home) {
  std::string reports = data_home + "/Harrowlight/crash-reports";
  std::vector<std::string> dirs;
  for (const std::string& name : FilesIn(reports)) dirs.push_back(reports + "/" + name);
  return dirs;
}

}  // namespace

TEST(CrashReport, OurReporterBesideTheGameFilesAReportUnderTheUserDataDirectory) {
  // build/ holds the game and our reporter; a fake reporter on the search path must not run.
  for (bool fake_on_path : {false, true}) {
    CrashSite site(fake_on_path);
    std::string data_home = site.dir + "/data-home";
    Env env = site.Environment(false);
    env.push_back({"XDG_DATA_HOME", data_home});
    GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", kFailingMain}}, {}, env, 60, GameExecutable());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(site.ReporterRan());
    std::vector<std::string> reports = Reports(data_home);
    ASSERT_EQ(reports.size(), 1u) << r.out;
    EXPECT_GE(r.Find("Crash report written to " + reports[0]), 0) << r.out;

    std::smatch check;
    ASSERT_TRUE(std::regex_search(r.out, check, std::regex("Error at ([^\n]*core\\.cpp:[0-9]+) - 0\n")));
    std::string summary = ReadFile(reports[0] + "/summary.txt");
    EXPECT_EQ(summary.find("program: tarnwick\nversion: tarnwick-1.0\nfailed check: " + check[1].str() + "\n"), 0u)
        << summary;
    EXPECT_NE(summary.find("scripted failure"), std::string::npos) << summary;
    ASSERT_EQ(site.Dumps().size(), 1u);
    EXPECT_EQ(ReadFile(reports[0] + "/dump.txt"), ReadFile(site.tmp + "/" + site.Dumps()[0]));
  }
}

TEST(CrashReport, ReporterRefusesBadCallsAndFallsBackToHome) {
  std::string home = MakeScratchDirectory();
  std::string dump = home + "/rptdump";
  WriteFile(dump, "line one\nline two\n");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* err;
  } cases[] = {
      {{"tarnwick", dump}, 2, "usage: reporter-release PRODUCT DUMP PRODUCT-VERSION FILE LINE EXE-SIZE\n"},
      {{"tarnwick", home + "/missing", "tarnwick-1.0", "x.cpp", "1", "2"}, 1,
       "reporter-release: cannot read the dump "},
      {{"tarnwick", dump, "tarnwick-1.0", "src/x", "42", "1234"}, 0, ""},
  };
  for (const Case& c : cases) {
    GameResult r = RunGame({}, c.args, {{"XDG_DATA_HOME", ""}, {"HOME", home}}, 60, REPORTER_EXECUTABLE);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    EXPECT_EQ(r.err.substr(0, strlen(c.err)), c.err);
  }
  std::vector<std::string> reports = Reports(home + "/.local/share");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(ReadFile(reports[0] + "/summary.txt"),
            "program: tarnwick\nversion: tarnwick-1.0\nfailed check: src/x:42\nexecutable size: 1234 bytes\n"
            "dump: dump.txt, copied from " + dump + "\n\nlast lines of the log:\nline one\nline two\n");
  EXPECT_EQ(ReadFile(reports[0] + "/dump.txt"), "line one\nline two\n");
}

TEST(HostilePaths, PlantedFilesInTheGameDirectoryAreNeverRunOrWrittenThrough) {
  // A reporter planted in the game directory, found only through a relative or empty entry of the
  // search path: the crash ends on the short path instead of running it.
  const char* paths[] = {".:/usr/bin:/bin", "/usr/bin:/bin:", "/usr/bin::/bin", "data:/usr/bin:/bin"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    std::string planted = "#!/bin/sh\ntouch planted-ran\n";
    GameResult r = RunGame({{"data/wrap.lua", kWrapScript},
                            {"main.lua", "os.execute('chmod +x reporter-release data/reporter-release')\n" +
                                             std::string(kFailingMain)},
                            {"reporter-release", planted}, {"data/reporter-release", planted}},
                           {"--noaddr2line"}, {{"PATH", path}}, 60, GameCopy(false));
    EXPECT_EQ(r.exit_code, 1);
    ExpectInOrder(r, {"Wrote debug dump to", "reporter-release", "- spawn(program, args, 0, &pid)", "seriouslycrash"});
    EXPECT_FALSE(FileExists(r.dir + "/planted-ran")) << r.out;
  }

  // The stack trace's intermediate files: links planted under their names in the game directory
  // are neither followed nor removed, and the trace still comes out.
  std::string victim = MakeScratchDirectory() + "/victim.txt";
  WriteFile(victim, "precious\n");
  CrashSite site;
  GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua",
                          "os.execute('ln -s " + victim + " addr2linetmp.txt; ln -s " + victim + " cppfilttmp.txt')\n" +
                          kFailingMain}},
                         {"--addr2line"}, site.Environment(), 60, site.Executable());
  EXPECT_EQ(r.exit_code, 1);
  ExpectInOrder(r, {"Stacktracing (inlined)", " - crash(char const*, int)", "Wrote debug dump to", "911"});
  EXPECT_EQ(ReadFile(victim), "precious\n");
  for (const char* name : {"/addr2linetmp.txt", "/cppfilttmp.txt"}) {
    struct stat st;
    EXPECT_EQ(lstat((r.dir + name).c_str(), &st), 0) << name;
  }
  EXPECT_EQ(site.Dumps().size(), 1u) << "the trace leaves nothing in the temporary directory";
}

TEST(HostilePaths, TheReporterInheritsOnlyTheStandardDescriptors) {
  // A reporter on the search path that lists what it holds open, while the game was recording.
  CrashSite site(false);
  WriteFile(site.bin + "/reporter-release",
            "#!/bin/sh\nfor f in /proc/$$/fd/*; do readlink \"$f\"; done > \"$TARNWICK_TEST_REPORTER_ARGS\"\n");
  chmod((site.bin + "/reporter-release").c_str(), 0755);
  GameResult r = RunFailing(site, {"--record=run.rec"}, 0, true, GameCopy(false));
  EXPECT_EQ(r.exit_code, 1);
  ASSERT_TRUE(site.ReporterRan()) << r.out;
  for (const std::string& target : site.ReporterArgs()) EXPECT_EQ(target.find("run.rec"), std::string::npos) << target;
}

TEST(CrashReport, DumpsAndReportsAreBoundedAndOnlyTheNewestReportsAreKept) {
  // A script that printed 12 MiB: the dump keeps the newest lines within 4 MiB, down to the failure.
  CrashSite site(false);
  std::string data_home = site.dir + "/data-home";
  Env env = site.Environment(false);
  env.push_back({"XDG_DATA_HOME", data_home});
  GameResult r = RunGame({{"data/wrap.lua", kWrapScript},
                          {"main.lua", "for i = 1, 12 do print(i .. string.rep('x', 1024 * 1024)) end\n" +
                                           std::string(kFailingMain)}},
                         {}, env, 60, GameExecutable());
  EXPECT_EQ(r.exit_code, 1);
  ASSERT_EQ(site.Dumps().size(), 1u);
  std::string dump = ReadFile(site.tmp + "/" + site.Dumps()[0]);
  EXPECT_LE(dump.size(), 4u << 20);
  EXPECT_GE(dump.size(), 3u << 20);
  EXPECT_NE(dump.find("scripted failure"), std::string::npos);
  EXPECT_EQ(dump.find("\n1x"), std::string::npos) << "the oldest lines went first";
  std::vector<std::string> reports = Reports(data_home);
  ASSERT_EQ(reports.size(), 1u) << r.out;
  EXPECT_EQ(ReadFile(reports[0] + "/dump.txt"), dump);
  EXPECT_LE(ReadFile(reports[0] + "/summary.txt").size(), 64u << 10);

  // A dump larger than the game makes, and more reports than are kept.
  std::string big = site.dir + "/rptbig";
  WriteFile(big, std::string(5 << 20, 'o') + "\nnewest\n");
  for (int i = 0; i < 22; ++i) {
    GameResult filed = RunGame({}, {"tarnwick", big, "tarnwick-1.0", "x.cpp", std::to_string(i), "1"},
                               {{"XDG_DATA_HOME", data_home}}, 60, REPORTER_EXECUTABLE);
    ASSERT_EQ(filed.exit_code, 0) << filed.err;
  }
  reports = Reports(data_home);
  EXPECT_EQ(reports.size(), 20u);
  int newest = 0;
  for (const std::string& report : reports) {
    EXPECT_EQ(ReadFile(report + "/dump.txt"), "newest\n") << report;
    newest += ReadFile(report + "/summary.txt").find("failed check: x.cpp:21\n") != std::string::npos;
  }
  EXPECT_EQ(newest, 1) << "the newest report is among those kept";
}
