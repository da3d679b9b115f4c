// Runs the real game executable for end-to-end tests.
#include "GameRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

// RunGame starts the child's environment from this process's variables, so what a test sets with
// setenv reaches the game unless the settings name the same variable.
extern char** environ;

const char kGameFontName[] = "Sansation_Regular.ttf";
const char kStandInFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string GameExecutable() { return TARNWICK_EXECUTABLE; }

const char kWrapScript[] =
    "function core__loadfile(name) dofile(name) end\n"
    "function loop_wrap(ms) loop(ms) end\n";

// An empty string means nothing is missing, so a failure shows the first text not found, followed
// by the whole log. The expectation is not fatal: the test goes on.
void ExpectInOrder(const GameResult& r, const std::vector<std::string>& texts) {
  EXPECT_EQ(r.MissingInOrder(texts), "") << "missing in:\n" << r.out;
}

namespace {

// Removes the scratch directories of each passing test, and the shared ones after a program in
// which every test passed.
class ScratchCleaner : public testing::EmptyTestEventListener {
 public:
  // The first call registers the listener, so it exists before any directory is recorded.
  static ScratchCleaner& Get() {
    // Owned by GoogleTest's listener list once appended.
    static ScratchCleaner* cleaner = [] {
      ScratchCleaner* c = new ScratchCleaner;
      testing::UnitTest::GetInstance()->listeners().Append(c);
      return c;
    }();
    return *cleaner;
  }
  // Outside a running test current_test_info() is null. Such a directory joins the shared ones, as
  // no single test's result could decide about it.
  void Add(const std::string& dir, bool shared) {
    (shared || !testing::UnitTest::GetInstance()->current_test_info() ? program_dirs_ : test_dirs_).push_back(dir);
  }
  void OnTestEnd(const testing::TestInfo& info) override { Clean(&test_dirs_, info.result()->Passed()); }
  void OnTestProgramEnd(const testing::UnitTest& unit) override { Clean(&program_dirs_, unit.Passed()); }

 private:
  // The list is emptied after a failure too. Otherwise the next passing test would remove the
  // directories kept for inspecting the failed one.
  static void Clean(std::vector<std::string>* dirs, bool passed) {
    std::error_code ignored;
    if (passed)
      for (const std::string& dir : *dirs) std::filesystem::remove_all(dir, ignored);
    dirs->clear();
  }

  std::vector<std::string> test_dirs_, program_dirs_;
};

// A death test's child runs the test's statements again and then ends, its directories never looked
// at: it removes them itself when it exits.
std::vector<std::string>* gDeathTestChildDirs = 0;
// Taken during static initialisation, before a death test can fork, so that a forked child sees a
// different number from getpid().
const pid_t gTestProgramPid = getpid();

// Both checks are needed: a forked child differs by its process id, while a "threadsafe" child
// starts the executable anew, sets gTestProgramPid to its own id and is known only by the flag.
bool IsDeathTestChild() {
  return getpid() != gTestProgramPid || !testing::FLAGS_gtest_internal_run_death_test.empty();
}

void RemoveDeathTestChildDirs() {
  std::error_code ignored;
  for (const std::string& dir : *gDeathTestChildDirs) std::filesystem::remove_all(dir, ignored);
}

std::string MakeDirectory(bool shared) {
  // The base is fixed at the first call: tests may point TMPDIR at a scratch directory of their own.
  static const std::string base =
      std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/tarnwick-test-XXXXXX";
  // mkdtemp overwrites the six X's in its argument, so it gets a writable, zero-terminated copy
  // and base stays a template for the next call.
  std::vector<char> path(base.begin(), base.end());
  path.push_back(0);
  if (!mkdtemp(path.data())) throw std::runtime_error("mkdtemp failed");
  if (IsDeathTestChild()) {
    // One exit handler serves all directories of the child. The vector is never deleted, so it
    // still exists when the handler runs.
    if (!gDeathTestChildDirs) {
      gDeathTestChildDirs = new std::vector<std::string>;
      atexit(RemoveDeathTestChildDirs);
    }
    gDeathTestChildDirs->push_back(path.data());
  } else {
    ScratchCleaner::Get().Add(path.data(), shared);
  }
  return path.data();
}

}  // namespace

std::string MakeScratchDirectory() { return MakeDirectory(false); }
std::string MakeSharedScratchDirectory() { return MakeDirectory(true); }

// Creates the missing parents first: "/tmp/x/data/wrap.lua" tries /tmp, /tmp/x and /tmp/x/data.
// The search starts at 1 to pass over the root slash. The result of mkdir is ignored because most
// parents already exist; a parent that could not be made shows up as a failing fopen.
void WriteFile(const std::string& path, const std::string& content) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0755);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  fwrite(content.data(), 1, content.size(), f);
  fclose(f);
}

// A file that cannot be opened reads as empty, just like an empty one; FileExists tells the two
// apart.
std::string ReadFile(const std::string& path) {
  std::string content;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return content;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;) content.append(buffer, n);
  fclose(f);
  return content;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Turns "[f3 0.050s main.lua:7] hello" into "hello" by cutting after the first "] ". Lines without
// such a prefix stay whole, and empty lines are kept, so an index counts lines of out. A last line
// without a newline still counts.
std::vector<std::string> GameResult::Messages() const {
  std::vector<std::string> messages;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    if (!line.empty() && line[0] == '[') {
      size_t close = line.find("] ");
      if (close != std::string::npos) line = line.substr(close + 2);
    }
    messages.push_back(line);
    start = end + 1;
  }
  return messages;
}

// The match is a plain substring, and a start beyond the last message gives -1.
int GameResult::Find(const std::string& text, int from) const {
  std::vector<std::string> messages = Messages();
  for (int i = from < 0 ? 0 : from; i < (int)messages.size(); ++i)
    if (messages[i].find(text) != std::string::npos) return i;
  return -1;
}

// Each search begins one message after the previous hit, so one message never satisfies two texts:
// {"a", "a"} needs two lines holding an "a". Taking the earliest hit leaves the most messages for
// the texts that follow.
std::string GameResult::MissingInOrder(const std::vector<std::string>& texts) const {
  int at = 0;
  for (const std::string& t : texts) {
    int found = Find(t, at);
    if (found < 0) return t;
    at = found + 1;
  }
  return std::string();
}

// Fills the directory, merges the environment, starts the program, drains both pipes until they
// end and then collects the exit status. Failures before the start are thrown; a run that crashes
// or is killed still returns its output.
GameResult RunGame(const std::map<std::string, std::string>& files, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& env, int timeout_seconds,
                   const std::string& executable) {
  GameResult result;
  result.dir = MakeScratchDirectory();
  // The game needs its font; Debian's DejaVu Sans stands in unless the test brings its own.
  if (!files.count(kGameFontName) && symlink(kStandInFontPath, (result.dir + "/" + kGameFontName).c_str()) != 0)
    throw std::runtime_error("cannot link the stand-in font");
  // A test's own file under the font's name finds no link there; fopen would follow a link and
  // write into the system's font.
  for (const auto& file : files) WriteFile(result.dir + "/" + file.first, file.second);

  // Later entries win; an empty value removes the variable.
  // Crash dumps and crash reports land in the scratch directory, not in the system's temporary
  // directory or the user's data directory.
  std::map<std::string, std::string> settings = {{"SDL_VIDEODRIVER", "offscreen"},
                                                 {"SDL_AUDIODRIVER", "dummy"},
                                                 {"TARNWICK_UNATTENDED", "1"},
                                                 {"TMPDIR", result.dir},
                                                 {"XDG_DATA_HOME", result.dir + "/data-home"}};
  for (const auto& e : env) settings[e.first] = e.second;
  std::vector<std::string> environment;
  // Inherited variables named in settings are dropped even when the new value is empty, which is
  // how an empty value removes one. The comparison includes the "=", so TMPDIR does not drop
  // TMPDIR2.
  for (char** e = environ; *e; ++e) {
    bool overridden = false;
    for (const auto& s : settings)
      if (strncmp(*e, (s.first + "=").c_str(), s.first.size() + 1) == 0) overridden = true;
    if (!overridden) environment.push_back(*e);
  }
  for (const auto& s : settings)
    if (!s.second.empty()) environment.push_back(s.first + "=" + s.second);

  std::vector<std::string> argv_strings = {executable.empty() ? GameExecutable() : executable};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  // These arrays point into the strings above, which must not change from here until the spawn.
  // Both end with a null pointer, as exec requires.
  std::vector<char*> argv, envp;
  for (auto& a : argv_strings) argv.push_back(&a[0]);
  argv.push_back(0);
  for (auto& e : environment) envp.push_back(&e[0]);
  envp.push_back(0);

  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order they are added.
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The game reads its files relative to the working directory.
  posix_spawn_file_actions_addchdir_np(&actions, result.dir.c_str());
  pid_t pid;
  // The path is not looked up in PATH, and a relative one is resolved after the change of
  // directory, so from the scratch directory.
  int rc = posix_spawn(&pid, argv[0], &actions, 0, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds a write end, its pipe never reports the end of data, and the loop below
  // would not finish.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) throw std::runtime_error("cannot start " + argv_strings[0]);

  // Whole seconds: started at second 100 with a timeout of 60, the run is killed once the clock
  // shows 161.
  time_t deadline = time(0) + timeout_seconds;
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  bool killed = false;
  // Both pipes are drained together, since a child blocked on one full pipe would never finish the
  // other. After a kill the loop goes on to gather what is still buffered.
  while (open_count > 0) {
    if (!killed && time(0) > deadline) {
      kill(pid, SIGKILL);
      killed = true;
    }
    // The half-second limit lets the deadline be noticed while the game prints nothing.
    if (poll(fds, 2, 500) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      // A hang-up can arrive with data still waiting, so a pipe is closed only when read returns
      // nothing more or fails. poll skips entries whose descriptor is negative.
      if (n > 0) {
        sinks[i]->append(buffer, n);
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A segmentation fault, signal 11, becomes 139.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}
