// An X server of a test's own (Xvfb), and shell commands for driving it with xdotool and friends.
#ifndef TARNWICK_TESTS_XSERVER_H
#define TARNWICK_TESTS_XSERVER_H

#include <sys/types.h>

#include <string>

class XServer {
 public:
  // Starts Xvfb with one 1280 x 1024 screen on a display number it picks itself, so tests
  // running side by side never share or race for one, and points DISPLAY at it. False when it
  // could not start.
  bool Start();
  // Ends the server, if it runs.
  void Stop();

  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  std::string display_;
  pid_t pid_ = 0;
};

// Standard output of a shell command run with this process's environment (DISPLAY included),
// without trailing newlines and spaces.
std::string Shell(const std::string& command);

#endif
