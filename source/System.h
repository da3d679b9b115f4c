// The library's hub: owns the main window, measures time in milliseconds from start-up, paces
// the main loop to the display and counts frames.
#ifndef TARNWICK_SYSTEM_H
#define TARNWICK_SYSTEM_H

#include <string>

class QuibWindow;

class System {
 public:
  // Creates the one System, installs the frame log formatter and the fatal-error handler.
  static void Init();

  // One frame step: pacing, platform messages, the window's step. Returns ms since the last.
  int Think();
  int GetTime() const;
  void Sleep(int ms = 0) const;
  int GetFrameCount() const { return frame_count_; }
  float GetFps() const { return fps_; }

  void MessageBox(const std::string& title, const std::string& message) const;

  QuibWindow* GetWindow() const { return window_; }

 private:
  System();
  ~System();
  static void Destroy();

  static const int kFpsSamples = 20;

  QuibWindow* window_;
  int frame_count_;
  int refresh_check_countdown_;
  int refresh_rate_;
  int last_swap_time_;
  int start_time_;
  int last_think_time_;
  float fps_;
  bool fps_ring_full_;
  int fps_ring_index_;
  int fps_ring_counts_[kFpsSamples];
  int fps_ring_times_[kFpsSamples];
};

System* system();
QuibWindow* window();

#endif
