// Operating-system services on Linux.
#include "os.h"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "args.h"
#include "base/Base.h"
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
    openStandardDescriptors();
    installSegfaultHandler();
  }

  // A descriptor 0, 1 or 2 that the parent left closed would be the next file opened, and
  // whatever goes to standard output would land in it (the recording, say).
  static void openStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd)
      if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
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

// The program: a name with a slash as it is, else found on the absolute entries of the search path
// only: a relative or empty entry means the working directory, the game's, which anyone who can
// put a file there would then decide. Empty when there is none.
string resolveProgram(const string& name) {
  if (name.find('/') != string::npos) return name;
  const char* search = getenv("PATH");
  for (const string& dir : tokenize(search ? search : "", ":")) {
    if (dir[0] != '/') continue;
    string path = dir + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0) return path;
  }
  return string();
}

// Spawns the program with its standard input on /dev/null and its standard output on `out_file`
// (created, never followed or reused) when one is given; it inherits no other descriptor of ours.
bool spawn(const string& program, const vector<string>& args, const char* out_file, pid_t* pid) {
  string path = resolveProgram(program);
  if (path.empty()) return false;
  vector<char*> argv = argumentVector(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out_file) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  int rc = posix_spawn(pid, path.c_str(), &actions, 0, &argv[0], environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0;
}

// Runs a tool found on the search path, its standard output going to the new file `out_file`;
// true when it ran and exited with 0. No shell is involved, so nothing in the arguments is
// interpreted.
bool runToFile(const vector<string>& args, const string& out_file) {
  pid_t pid;
  if (!spawn(args[0], args, out_file.c_str(), &pid)) return false;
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

void symbolise(const vector<uintptr_t>& addresses, const string& addr2line_file, const string& cppfilt_file) {
  vector<string> args = {"addr2line", "-f", "-e", exeNameForTools()};
  for (uintptr_t a : addresses) args.push_back(Format("%08lx", (unsigned long)fileAddress(a)));
  if (!runToFile(args, addr2line_file)) {
    LOG("Couldn't call addr2line\n");
    return;
  }
  vector<string> names, locations;
  {
    std::ifstream in(addr2line_file.c_str());
    string name, location;
    while (std::getline(in, name)) {
      if (!std::getline(in, location)) location.clear();
      names.push_back(name);
      locations.push_back(location);
    }
  }

  args = {"c++filt", "-n", "-s", "gnu-v3"};
  args.insert(args.end(), names.begin(), names.end());
  if (!runToFile(args, cppfilt_file)) {
    LOG("Couldn't call c++filt\n");
    return;
  }
  {
    std::ifstream in(cppfilt_file.c_str());
    string line;
    for (size_t k = 0; k < locations.size() && std::getline(in, line); ++k) {
      if (!line.empty() && line[0] == '_') line.erase(0, 1);
      LOG("  %s - %s", locations[k].c_str(), line.c_str());
    }
  }
  LOG("\n");
}

// The tools' output files live in a directory of our own: names in a shared directory could be
// links planted there, or another instance's files.
void symbolise(const vector<uintptr_t>& addresses) {
  string dir = tempDirectory() + "trcXXXXXX";
  if (!mkdtemp(&dir[0])) {
    LOG("Couldn't call addr2line\n");
    return;
  }
  const string addr2line_file = dir + "/" + kAddr2lineFile, cppfilt_file = dir + "/" + kCppfiltFile;
  symbolise(addresses, addr2line_file, cppfilt_file);
  unlink(addr2line_file.c_str());
  unlink(cppfilt_file.c_str());
  rmdir(dir.c_str());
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
  string path = tempDirectory() + "rptXXXXXX";
  // mkstemp creates the file, so no other process can claim the name between us choosing it and
  // writing to it.
  int fd = mkostemp(&path[0], O_CLOEXEC);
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
  pid_t pid;
  CHECK(spawn(program, args, 0, &pid));
}

string tempDirectory() {
  const char* dir = getenv("TMPDIR");
  string path = dir && *dir ? dir : P_tmpdir;
  if (path[path.size() - 1] != '/') path += '/';
  return path;
}

bool checkReplaceable(const string& path, string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = strerror(EISDIR);
    return false;
  }
  string probe = makeFileBeside(path);
  if (probe.empty()) {
    *error = strerror(errno);
    return false;
  }
  unlink(probe.c_str());
  return true;
}

string makeFileBeside(const string& path) {
  string temp = path + ".XXXXXX";
  int fd = mkostemp(&temp[0], O_CLOEXEC);
  if (fd < 0) return string();
  close(fd);
  return temp;
}

bool replaceFile(const string& temp, const string& path) {
  if (rename(temp.c_str(), path.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

FILE* openLockedForWriting(const string& path, string* error) {
  // Not truncated before the lock is ours: the file may be another run's.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    *error = strerror(errno);
    return 0;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = errno == EWOULDBLOCK ? "another run is writing it" : strerror(errno);
    close(fd);
    return 0;
  }
  FILE* file = ftruncate(fd, 0) == 0 ? fdopen(fd, "w") : 0;
  if (!file) {
    *error = strerror(errno);
    close(fd);
  }
  return file;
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
