// An Xvfb of a test's own, and shell commands run against it (xdotool, xwininfo).
#ifndef TARNWICK_TESTS_XSERVER_H
#define TARNWICK_TESTS_XSERVER_H

#include <sys/types.h>

#include <string>

class XServer {
 public:
  // Xvfb chooses a free display number itself and writes it to a pipe when it is ready, so
  // tests running side by side never share or race for a number. Sets DISPLAY; false when the
  // server does not start.
  bool Start();
  void Stop();
  const std::string& GetDisplay() const { return display_; }
  pid_t GetPid() const { return pid_; }

 private:
  std::string display_;
  pid_t pid_ = 0;
};

// Output of a shell command run with this process's environment (DISPLAY included), without
// trailing blanks.
std::string Shell(const std::string& command);

#endif
