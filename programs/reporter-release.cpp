// reporter-release PRODUCT DUMP PRODUCT-VERSION FILE LINE EXE-SIZE
// The crash reporter the game starts after a crash. It files a report in its own directory
// under crash-reports/ in the user's data directory: a copy of the debug dump (dump.txt) and a
// summary (summary.txt: program, version, the failed check's file and line, the executable's
// size and the last lines of the log), then prints where the report is. Reports are bounded like
// dumps (the newest lines of a larger dump), and only the newest 20 are kept. Exits 1 when the report
// could not be written, 2 on a usage error.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "debug_911_on.h"
#include "os.h"

namespace {

const size_t kSummaryLines = 40;
// The summary shows the start of each of its log lines.
const size_t kSummaryLineBytes = 1000;
// Reports kept: the newest ones.
const size_t kKeptReports = 20;
const char* const kReportFiles[] = {"dump.txt", "summary.txt"};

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

// Removes all but the newest reports, by the time their files were written; nothing else in the
// directory is touched.
void PruneReports(const std::string& reports) {
  std::vector<std::pair<std::pair<time_t, long>, std::string>> made;
  if (DIR* dir = opendir(reports.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string path = reports + "/" + entry->d_name;
      struct stat st;
      if (entry->d_name[0] != '.' && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        made.push_back(std::make_pair(std::make_pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec), path));
    }
    closedir(dir);
  }
  if (made.size() <= kKeptReports) return;
  std::sort(made.begin(), made.end());
  for (size_t i = 0; i + kKeptReports < made.size(); ++i) {
    for (const char* name : kReportFiles) unlink((made[i].second + "/" + name).c_str());
    rmdir(made[i].second.c_str());
  }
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

  // The newest lines of a dump larger than a dump is made: from the first whole line on.
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  in.seekg(std::max<std::streamoff>(0, size - (std::streamoff)kMaxDumpBytes));
  std::string text;
  if (size > (std::streamoff)kMaxDumpBytes) std::getline(in, text);

  std::ofstream copy((dir + "/" + kReportFiles[0]).c_str(), std::ios::binary);
  std::deque<std::string> last;
  while (std::getline(in, text)) {
    copy << text << '\n';
    last.push_back(text.substr(0, kSummaryLineBytes));
    if (last.size() > kSummaryLines) last.pop_front();
  }
  copy.close();

  std::ofstream summary((dir + "/" + kReportFiles[1]).c_str(), std::ios::binary);
  summary << "program: " << product << "\n"
          << "version: " << product_version << "\n"
          << "failed check: " << file << ":" << line << "\n"
          << "executable size: " << exe_size << " bytes\n"
          << "dump: dump.txt, copied from " << dump << "\n"
          << "\nlast lines of the log:\n";
  for (const std::string& text : last) summary << text << '\n';
  summary.close();
  if (!copy || !summary) return Fail("cannot write the report in " + dir);
  PruneReports(getUserDataDirectory() + "crash-reports");

  printf("Crash report written to %s\n", dir.c_str());
  return 0;
}
