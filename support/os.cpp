// Operating-system services on Linux.
#include "os.h"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "Base.h"
#include "args.h"
#include "debug.h"
#include "debug_911_on.h"
#include "util.h"

extern char** environ;

using std::count;
using std::string;
using std::vector;

bool addr2line = false;
int addr2line_source = 0;

namespace {

string loc_exename;
string directory_delimiter;

const int kMaxReturnAddresses = 19;
const char* kAddr2lineFile = "addr2linetmp.txt";
const char* kCppfiltFile = "cppfilttmp.txt";

struct OsStaticInit {
  OsStaticInit() {
    registerFlag("addr2line", &addr2line, &addr2line_source, false, "Call addr2line for stack traces");
    loc_exename.clear();
    addStartupHook(findExecutable, -100);
    directory_delimiter = "/";
    installSegfaultHandler();
  }

  // The handler runs on a stack of its own: a fault on a coroutine's small native stack, or an
  // overflow into its guard page, leaves no room on the faulting stack for the crash routine.
  // The alternate stack belongs to the main thread, where the game and its coroutines run.
  static void installSegfaultHandler() {
    const size_t kHandlerStackSize = 256 * 1024;
    void* stack = mmap(0, kHandlerStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack != MAP_FAILED) {
      stack_t alternate = {};
      alternate.ss_sp = stack;
      alternate.ss_size = kHandlerStackSize;
      sigaltstack(&alternate, 0);
    }
    struct sigaction action = {};
    action.sa_handler = segfaultHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    sigaction(SIGSEGV, &action, 0);
  }
} os_static_init;

bool fileExists(const string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

vector<char*> argumentVector(const vector<string>& args) {
  vector<char*> argv;
  for (const string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(0);
  return argv;
}

// Runs a tool found on the search path, its standard output going to `out_file` in the working
// directory; true when it ran and exited with 0. No shell is involved, so nothing in the
// arguments is interpreted.
bool runToFile(const vector<string>& args, const char* out_file) {
  vector<char*> argv = argumentVector(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, 0, &argv[0], environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The path under which a child process finds our executable: "/proc/self" would name the child.
string exeNameForTools() {
  const string self = "/proc/self/";
  if (loc_exename.compare(0, self.size(), self) == 0)
    return Format("/proc/%d/", (int)getpid()) + loc_exename.substr(self.size());
  return loc_exename;
}

// The address as addr2line finds it in the executable file: a position-independent executable
// is loaded at a random base. Addresses outside the executable stay as they are.
uintptr_t fileAddress(uintptr_t address) {
  struct Query {
    uintptr_t address;
    uintptr_t result;
  } query = {address, address};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        Query* q = static_cast<Query*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          uintptr_t start = info->dlpi_addr + ph.p_vaddr;
          if (ph.p_type == PT_LOAD && q->address >= start && q->address < start + ph.p_memsz)
            q->result = q->address - info->dlpi_addr;
        }
        return 1;  // the main program is reported first
      },
      &query);
  return query.result;
}

void symbolise(const vector<uintptr_t>& addresses) {
  vector<string> args = {"addr2line", "-f", "-e", exeNameForTools()};
  for (uintptr_t a : addresses) args.push_back(Format("%08lx", (unsigned long)fileAddress(a)));
  if (!runToFile(args, kAddr2lineFile)) {
    unlink(kAddr2lineFile);
    LOG("Couldn't call addr2line\n");
    return;
  }
  vector<string> names, locations;
  {
    std::ifstream in(kAddr2lineFile);
    string name, location;
    while (std::getline(in, name)) {
      if (!std::getline(in, location)) location.clear();
      names.push_back(name);
      locations.push_back(location);
    }
  }
  unlink(kAddr2lineFile);

  args = {"c++filt", "-n", "-s", "gnu-v3"};
  args.insert(args.end(), names.begin(), names.end());
  if (!runToFile(args, kCppfiltFile)) {
    unlink(kCppfiltFile);
    LOG("Couldn't call c++filt\n");
    return;
  }
  {
    std::ifstream in(kCppfiltFile);
    string line;
    for (size_t k = 0; k < locations.size() && std::getline(in, line); ++k) {
      if (!line.empty() && line[0] == '_') line.erase(0, 1);
      LOG("  %s - %s", locations[k].c_str(), line.c_str());
    }
  }
  unlink(kCppfiltFile);
  LOG("\n");
}

}  // namespace

void findExecutable(int* argc, char*** argv) {
  CHECK(*argc >= 1);
  loc_exename = "/proc/self/exe";
  if (!fileExists(loc_exename)) loc_exename = (*argv)[0];
  if (!fileExists(loc_exename)) loc_exename += ".exe";
  getExeSize();
}

string getExeName() { return loc_exename; }

long getExeSize() {
  CHECK(loc_exename.size());
  struct stat st;
  if (stat(loc_exename.c_str(), &st) != 0) {
    LOG("Couldn't stat file %s\n", loc_exename.c_str());
    CHECK(0);
  }
  return (long)st.st_size;
}

string getTempFileName() {
  const char* dir = getenv("TMPDIR");
  string path = dir && *dir ? dir : P_tmpdir;
  if (path[path.size() - 1] != '/') path += '/';
  path += "rptXXXXXX";
  // mkstemp creates the file, so no other process can claim the name between us choosing it and
  // writing to it.
  int fd = mkstemp(&path[0]);
  if (fd < 0) return string();
  close(fd);
  return path;
}

string getUserDataDirectory() {
  const char* data_home = getenv("XDG_DATA_HOME");
  string base;
  if (data_home && *data_home) {
    base = data_home;
  } else {
    const char* home = getenv("HOME");
    base = string(home ? home : "") + "/.local/share";
  }
  return base + "/Harrowlight/";
}

void makeUserDataDirectory() {
  CHECK(directory_delimiter.size() == 1);
  string dir = getUserDataDirectory();
  string path = dir.compare(0, 1, directory_delimiter) == 0 ? directory_delimiter : string();
  for (const string& piece : tokenize(dir, directory_delimiter)) {
    if (!path.empty() && path != directory_delimiter) path += directory_delimiter;
    path += piece;
    // Mostly fails because the directory exists already.
    mkdir(path.c_str(), 0777);
  }
}

string findProgram(const string& name) {
  // The executable's real directory: loc_exename is usually the /proc/self/exe link.
  char* real = realpath(loc_exename.c_str(), 0);
  if (!real) return name;
  string path = real;
  free(real);
  path = path.substr(0, path.rfind('/') + 1) + name;
  return access(path.c_str(), X_OK) == 0 ? path : name;
}

void startProcess(const string& program, const vector<string>& params) {
  LOG("%s\n", program.c_str());
  vector<string> args = {program};
  for (size_t i = 0; i < params.size(); ++i) {
    CHECK(count(params[i].begin(), params[i].end(), '"') == 0);
    args.push_back(params[i]);
  }
  vector<char*> argv = argumentVector(args);
  pid_t pid;
  CHECK(posix_spawnp(&pid, program.c_str(), 0, 0, &argv[0], environ) == 0);
}

namespace {

// Only what a signal handler may do: the crash routine may be stuck inside the allocator.
void crashWatchdogExpired(int) {
  static const char kMessage[] = "The crash routine did not end in time; ending the process\n";
  ssize_t ignored = write(STDOUT_FILENO, kMessage, sizeof(kMessage) - 1);
  (void)ignored;
  _exit(1);
}

volatile sig_atomic_t crash_watchdog_armed = 0;

}  // namespace

void startCrashWatchdog() {
  if (crash_watchdog_armed) return;
  crash_watchdog_armed = 1;
  struct sigaction action = {};
  action.sa_handler = crashWatchdogExpired;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, 0);
  alarm(kCrashWatchdogSeconds);
}

void stackTrace() {
  LOG("Stacktracing (inlined)\n");
  // The first frame is this function's own call of backtrace.
  void* frames[kMaxReturnAddresses + 1];
  int frame_count = backtrace(frames, kMaxReturnAddresses + 1);
  vector<uintptr_t> addresses;
  for (int i = 1; i < frame_count; ++i) addresses.push_back((uintptr_t)frames[i]);
  if (addr2line) {
    symbolise(addresses);
    return;
  }
  for (uintptr_t a : addresses) LOG("  %08lx", (unsigned long)a);
  LOG("\n");
}
