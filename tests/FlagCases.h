// The cases of the report flag that both the in-process flag tests and the end-to-end ones run:
// the same arguments and settings file must give the same outcome either way.
#ifndef TARNWICK_TESTS_FLAGCASES_H
#define TARNWICK_TESTS_FLAGCASES_H

#include <string>
#include <vector>

struct FlagCase {
  std::vector<std::string> args;  // after the program name
  const char* settings;           // the settings file's content, or 0 for no file
  bool report;                    // the flag's value afterwards; when parsing fails, the value the
                                  // well-formed items gave it
  int report_source;              // 0 default, 1 settings file, 2 command line
  // The messages of a fatal flag error, in order (the last is the failed check's "- " condition
  // text); empty when parsing succeeds.
  std::vector<std::string> fatal;
};

inline const std::vector<FlagCase>& ReportFlagCases() {
  static const std::vector<FlagCase> cases = {
      {{}, 0, true, 0, {}},
      {{"--noreport"}, 0, false, 2, {}},
      {{"--NoReport"}, 0, false, 2, {}},
      {{"--no-report"}, 0, false, 2, {}},
      {{"--report=false"}, 0, false, 2, {}},
      {{"--report"}, 0, true, 2, {}},
      {{"--report=true"}, 0, true, 2, {}},
      {{"--noreport", "--report"}, 0, true, 2, {}},
      {{"--noreport", "--report=true"}, 0, true, 2, {}},
      {{"--report"}, "report=false\n", true, 2, {}},
      {{"--report"}, "noreport\n", true, 2, {}},
      {{"--report"}, "report=false # comment\n", true, 2, {}},
      {{}, "noreport\n", false, 1, {}},
      {{}, "--report=false\n", false, 1, {}},
      {{}, "  --report=false   # dashes are not letters\n", false, 1, {}},
      {{}, "# nothing but comments\n\n   \n# and blanks\n", true, 0, {}},
      {{}, "report=false\nreport\n", true, 1, {}},
      {{"--report=yes"}, 0, true, 0, {"- !eq || string(eq) == \"true\" || string(eq) == \"false\""}},
      {{"--report=TRUE"}, 0, true, 0, {"- !eq || string(eq) == \"true\" || string(eq) == \"false\""}},
      {{"--noreport=true"}, 0, true, 0, {"- !eq || !isBoolNo"}},
      {{"--notify"}, 0, true, 0, {"Invalid commandline argument tify", "- 0"}},
      {{}, "--noreport\n", true, 0, {"Invalid commandline argument --noreport", "- 0"}},
      // The well-formed items take effect before a malformed one fails: --noreport anywhere on
      // the command line holds for that failure. (The game takes its first argument without
      // dashes, here ".", as its directory; the parser alone refuses it.)
      {{"--noreport", ".", "report"}, 0, false, 2, {"- argv[i][0] == '-' && argv[i][1] == '-'"}},
      {{"--noreport", "-report"}, 0, false, 2, {"- argv[i][0] == '-' && argv[i][1] == '-'"}},
      {{"-report", "--noreport"}, 0, false, 2, {"- argv[i][0] == '-' && argv[i][1] == '-'"}},
      {{".", "report"}, 0, true, 0, {"- argv[i][0] == '-' && argv[i][1] == '-'"}},
      {{"--noreport"}, "colour=red\n", false, 2, {"Invalid commandline argument colour=red", "- 0"}},
      {{"--colour=red", "--noreport"}, 0, false, 2, {"Invalid commandline argument colour=red", "- 0"}},
      {{"--report=yes", "--noreport"}, 0, false, 2, {"- !eq || string(eq) == \"true\" || string(eq) == \"false\""}},
  };
  return cases;
}

inline std::string FlagCaseLabel(const FlagCase& c) {
  std::string label;
  for (const std::string& a : c.args) label += a + " ";
  return label + "settings: " + (c.settings ? c.settings : "none");
}

#endif
