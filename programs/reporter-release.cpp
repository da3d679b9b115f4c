// reporter-release PRODUCT DUMP PRODUCT-VERSION FILE LINE EXE-SIZE
// The crash reporter the game starts after a crash. It files a report in its own directory
// under crash-reports/ in the user's data directory: a copy of the debug dump (dump.txt) and a
// summary (summary.txt: program, version, the failed check's file and line, the executable's
// size and the last lines of the log), then prints where the report is. Exits 1 when the report
// could not be written, 2 on a usage error.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <string>

#include "os.h"

namespace {

const size_t kSummaryLines = 40;

int Fail(const std::string& what) {
  fprintf(stderr, "reporter-release: %s: %s\n", what.c_str(), strerror(errno));
  return 1;
}

// A directory of its own for every report: the product, the time and our process id.
std::string MakeReportDirectory(const std::string& product_version) {
  makeUserDataDirectory();
  std::string reports = getUserDataDirectory() + "crash-reports";
  mkdir(reports.c_str(), 0700);
  char stamp[32];
  time_t now = time(0);
  strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", localtime(&now));
  std::string dir = reports + "/" + product_version + "-" + stamp + "-" + std::to_string(getpid());
  return mkdir(dir.c_str(), 0700) == 0 ? dir : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: reporter-release PRODUCT DUMP PRODUCT-VERSION FILE LINE EXE-SIZE\n");
    return 2;
  }
  const std::string product = argv[1], dump = argv[2], product_version = argv[3], file = argv[4],
                    line = argv[5], exe_size = argv[6];

  std::ifstream in(dump.c_str(), std::ios::binary);
  if (!in) return Fail("cannot read the dump " + dump);
  std::string dir = MakeReportDirectory(product_version);
  if (dir.empty()) return Fail("cannot make a report directory under " + getUserDataDirectory() + "crash-reports");

  std::ofstream copy((dir + "/dump.txt").c_str(), std::ios::binary);
  std::deque<std::string> last;
  for (std::string text; std::getline(in, text);) {
    copy << text << '\n';
    last.push_back(text);
    if (last.size() > kSummaryLines) last.pop_front();
  }
  copy.close();

  std::ofstream summary((dir + "/summary.txt").c_str(), std::ios::binary);
  summary << "program: " << product << "\n"
          << "version: " << product_version << "\n"
          << "failed check: " << file << ":" << line << "\n"
          << "executable size: " << exe_size << " bytes\n"
          << "dump: dump.txt, copied from " << dump << "\n"
          << "\nlast lines of the log:\n";
  for (const std::string& text : last) summary << text << '\n';
  summary.close();
  if (!copy || !summary) return Fail("cannot write the report in " + dir);

  printf("Crash report written to %s\n", dir.c_str());
  return 0;
}
