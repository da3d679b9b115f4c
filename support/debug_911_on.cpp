// Crash reporting.
#include "debug_911_on.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <vector>

#include "args.h"
#include "base/Base.h"
#include "debug.h"
#include "os.h"
#include "util.h"

using std::count;
using std::string;

const char* const kProduct = "tarnwick";
const char* const kVersion = TARNWICK_VERSION;

bool report = false;
int report_source = 0;

namespace {

const size_t kHistoryLines = 10000;
const char* kReporter = "reporter-release";

struct ReportFlag {
  ReportFlag() { registerFlag("report", &report, &report_source, true, "Attempt to report errors"); }
} report_flag;

std::deque<string>& logHistory() {
  static std::deque<string>* history = new std::deque<string>;
  return *history;
}

std::vector<CrashFunction>& crashFunctions() {
  static std::vector<CrashFunction> cfc;
  return cfc;
}

}  // namespace

void addToLogHistory(const string& line) {
  std::deque<string>& history = logHistory();
  history.push_back(line);
  if (history.size() > kHistoryLines) history.pop_front();
}

string writeDebugDump() {
  string path = getTempFileName();
  if (path.empty()) return string();
  std::ofstream out(path.c_str(), std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out) return string();
  // The newest lines that fit: a script that printed megabytes makes no dump of hundreds.
  const std::deque<string>& history = logHistory();
  size_t first = history.size(), bytes = 0;
  for (; first > 0; --first) {
    size_t end = history[first - 1].find_last_not_of('\n');
    bytes += (end == string::npos ? 0 : end + 1) + 1;
    if (bytes > kMaxDumpBytes) break;
  }
  for (size_t i = first; i < history.size(); ++i) {
    const string& line = history[i];
    size_t end = line.find_last_not_of('\n');
    out << (end == string::npos ? string() : line.substr(0, end + 1)) << '\n';
  }
  // Closing flushes, so a full disk shows up here.
  out.close();
  if (!out) return string();
  return path;
}

void reportCrash(const char* file, int line) {
  if (!report) return;
  string dump = writeDebugDump();
  if (dump.empty()) {
    LOG("Failed to write file, aborting with a vengeance\n");
    return;
  }
  LOG("Wrote debug dump to %s\n", dump.c_str());
  std::vector<string> params = {kProduct,
                                dump,
                                string(kProduct) + "-" + kVersion,
                                file,
                                strprintf("%d", line),
                                strprintf("%ld", getExeSize())};
  // The program's own directory first, as on the platform the game comes from: an installed
  // game reports with its own reporter without any set-up.
  startProcess(findProgram(kReporter), params);
}

void segfaultHandler(int signal_number) {
  // Armed before anything that may allocate: the fault may have struck inside the allocator,
  // whose lock the routine would then wait for.
  startCrashWatchdog();
  setStackTraceEnabled(false);
  CHECK(0);
}

void registerCrashFunction(CrashFunction fct) { crashFunctions().push_back(fct); }

void unregisterCrashFunction(CrashFunction fct) {
  std::vector<CrashFunction>& cfc = crashFunctions();
  CHECK(cfc.size());
  CHECK(count(cfc.begin(), cfc.end(), fct) >= 1);
  cfc.erase(std::find(cfc.begin(), cfc.end(), fct));
}

void runCrashFunctions() {
  std::vector<CrashFunction>& cfc = crashFunctions();
  for (size_t i = cfc.size(); i-- > 0;) cfc[i]();
}
