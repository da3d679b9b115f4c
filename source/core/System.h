// The library's hub: owns the main window and the sound manager, measures time in milliseconds
// from start-up, paces the main loop to the display, counts frames and estimates the frame rate,
// and offers message boxes and display-mode and directory listings.
#ifndef TARNWICK_SYSTEM_H
#define TARNWICK_SYSTEM_H

#include <string>
#include <utility>
#include <vector>

class Font;
class Input;
class QuibWindow;
class SoundManager;

// What the hub paces frames by: a monotonic millisecond clock (arbitrary zero), sleeping on it,
// the display's refresh rate in Hz (0 when unknown) and whether the window's buffer swaps wait
// for its retrace. The game runs on the platform's; a harness may put in its own to run frames
// on a timeline it steps itself.
class FrameClock {
 public:
  virtual ~FrameClock() {}
  virtual int GetTime() = 0;
  virtual void Sleep(int ms) = 0;
  virtual int GetRefreshRate() = 0;
  virtual bool SwapWaitsForRetrace() = 0;
};

class System {
 public:
  // Creates the one System, installs the frame log formatter and the fatal-error handler, and
  // the frame style through the style hooks, if set.
  static void Init();
  // The frame style's installer (for a font, which may be null) and clearer. The widget set
  // lives above the hub, so whoever starts the hub hands them in before Init; the hub installs
  // the style without a font at Init and clears it at exit.
  static void SetStyleHooks(void (*install)(Font* font), void (*clear)());

  // One frame step: pacing, platform messages, the sound update, the window's step. Returns
  // ms since the last.
  int Think();
  // Milliseconds since the System was created.
  int GetTime() const;
  void Sleep(int ms = 0) const;
  int GetFrameCount() const { return frame_count_; }
  float GetFps() const { return fps_; }
  // A fixed frame period in ms that Think paces to whatever the display does; 0 paces to the
  // display's refresh (or 60 frames per second while its rate is unknown) with vsync on.
  void SetFramePeriod(int ms) { frame_period_ = ms; }
  // The clock from here on, null for the platform's; the hub's time goes on without a jump.
  void SetClock(FrameClock* clock);

  void MessageBox(const std::string& title, const std::string& message) const;
  void MessageBox(const std::string& title, const char* format, ...) const __attribute__((format(printf, 3, 4)));

  // Distinct 32-bit display modes of at least the given size, ascending by width, then height.
  std::vector<std::pair<int, int>> GetFullScreenModes(int min_width, int min_height) const;
  // Plain, non-hidden files of `directory`; with extensions, only names ending in "." and one
  // of them.
  std::vector<std::string> ListFiles(const std::string& directory, const std::vector<std::string>& extensions) const;
  // Non-hidden sub-directories of `directory`, ".." included.
  std::vector<std::string> ListSubdirectories(const std::string& directory) const;

  QuibWindow* GetWindow() const { return window_; }
  SoundManager* GetSoundManager() const { return sound_manager_; }

 private:
  explicit System(int start_time);
  ~System();
  static void Destroy();

  // The clock's time on the hub's own timeline.
  int Now() const { return clock_->GetTime() + clock_offset_; }
  // When a frame that comes at `now` may begin; earlier than now when it comes late.
  int PacingDeadline(int now);

  static const int kFpsSamples = 20;
  // The refresh rate assumed while the display reports none (off screen, for one).
  static const int kUnknownRefreshRate = 60;

  QuibWindow* window_;
  SoundManager* sound_manager_;
  FrameClock* clock_;
  int clock_offset_;
  int frame_count_;
  int refresh_check_countdown_;
  int refresh_rate_;
  int start_time_;
  int last_think_time_;
  int frame_period_;
  // The deadline of the last frame (the frame itself when it came late), and the fractions of a
  // millisecond the periods left over, in 1 / (frames per period) ms.
  int pacing_deadline_;
  int pacing_carry_;
  // When the last frame step ended, and how long after the one before.
  int last_frame_end_;
  int last_frame_gap_;
  float fps_;
  bool fps_ring_full_;
  int fps_ring_index_;
  int fps_ring_counts_[kFpsSamples];
  int fps_ring_times_[kFpsSamples];
};

System* system();
QuibWindow* window();
Input* input();
SoundManager* sound_manager();

#endif
