// Xvfb for tests.
#include "XServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

bool XServer::Start() {
  // Xvfb writes the display number it chose to the pipe once it accepts connections.
  int fds[2];
  if (pipe(fds) != 0) return false;
  // The child inherits the pipe's write end under the same descriptor number, so the number can be
  // passed as text.
  std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                   "-nolisten", "tcp"};
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which must stay unchanged until the spawn.
  for (auto& a : args) argv.push_back(&a[0]);
  argv.push_back(0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, "Xvfb", &actions, 0, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go, or the read below would never see end of file if
  // Xvfb exits without writing.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  // Set before waiting for the number, so that Stop can still end and reap the child when Start
  // returns false below.
  pid_ = pid;
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return false;
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  return true;
}

void XServer::Stop() {
  if (pid_ == 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, 0, 0);
  pid_ = 0;
}

// A command that cannot be started gives the same empty string as one that prints nothing; the
// exit status is dropped.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}
