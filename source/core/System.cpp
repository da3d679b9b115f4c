// The hub and frame timing.
#include "core/System.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

#include "audio/Sound.h"
#include "base/Base.h"
#include "core/QuibWindow.h"
#include "gfx/Font.h"
#include "platform/Key.h"
#include "platform/Os.h"

namespace {

System* gSystem = 0;
void (*gInstallStyle)(Font* font) = 0;
void (*gClearStyle)() = 0;

std::string FrameLogFormatter(const char* file, int line, const std::string& message) {
  return Format("[f%d %.3fs %s:%d] %s\n", gSystem->GetFrameCount(), gSystem->GetTime() / 1000.0, file,
                line, message.c_str());
}

void MessageBoxFatalErrorHandler(const std::string& message) { gSystem->MessageBox("Fatal Error", message); }

class PlatformClock : public FrameClock {
 public:
  int GetTime() override { return Os::GetTime(); }
  void Sleep(int ms) override { Os::Sleep(ms); }
  int GetRefreshRate() override { return Os::GetRefreshRate(); }
  bool SwapWaitsForRetrace() override { return gSystem->GetWindow()->SwapWaitsForRetrace(); }
};

PlatformClock gPlatformClock;

}  // namespace

System* system() { return gSystem; }
QuibWindow* window() { return gSystem->GetWindow(); }
Input* input() { return gSystem->GetWindow()->GetInput(); }
SoundManager* sound_manager() { return gSystem->GetSoundManager(); }

void System::Init() {
  int start_time = Os::GetTime();
  Os::Init(start_time);
  gSystem = new System(start_time);
  atexit(Destroy);
  InitDerivedKeys();
  // Without a font until the game installs the style again with its own.
  if (gInstallStyle) gInstallStyle(0);
  SetLogFormatter(FrameLogFormatter);
  SetFatalErrorHandler(MessageBoxFatalErrorHandler);
}

void System::SetStyleHooks(void (*install)(Font* font), void (*clear)()) {
  gInstallStyle = install;
  gClearStyle = clear;
}

void System::Destroy() {
  delete gSystem;
  gSystem = 0;
}

System::System(int start_time)
    : window_(new QuibWindow),
      sound_manager_(new SoundManager),
      clock_(&gPlatformClock),
      clock_offset_(0),
      frame_count_(0),
      refresh_check_countdown_(0),
      refresh_rate_(0),
      start_time_(start_time),
      last_think_time_(start_time_),
      frame_period_(0),
      pacing_deadline_(start_time_),
      pacing_carry_(0),
      last_frame_end_(start_time_),
      last_frame_gap_(0),
      fps_(0),
      fps_ring_full_(false),
      fps_ring_index_(0),
      fps_ring_counts_(),
      fps_ring_times_() {}

System::~System() {
  // The log formatter reads the hub; lines logged during exit use the plain form.
  SetLogFormatter(DefaultLogFormatter);
  delete sound_manager_;
  delete window_;
  ShutDownFontLibrary();
  if (gClearStyle) gClearStyle();
  Os::ShutDown();
}

void System::SetClock(FrameClock* clock) {
  int now = Now();
  clock_ = clock ? clock : &gPlatformClock;
  clock_offset_ = now - clock_->GetTime();
  // The new clock may know another display.
  refresh_check_countdown_ = 0;
}

int System::Think() {
  if (refresh_check_countdown_ <= 0 && window_->IsVSynced()) {
    refresh_rate_ = clock_->GetRefreshRate();
    refresh_check_countdown_ = 1000;
  }
  int arrival = Now();
  int deadline = PacingDeadline(arrival);
  int now = arrival;
  while (now < deadline) {
    clock_->Sleep(deadline - now);
    now = Now();
  }
  int dt = now - last_think_time_;
  refresh_check_countdown_ -= dt;
  last_think_time_ = now;

  int prev = (fps_ring_index_ + kFpsSamples - 1) % kFpsSamples;
  if ((fps_ring_index_ == 0 && !fps_ring_full_) || now >= fps_ring_times_[prev] + 50) {
    fps_ring_counts_[fps_ring_index_] = frame_count_;
    fps_ring_times_[fps_ring_index_] = now;
    int oldest = fps_ring_full_ ? (fps_ring_index_ + 1) % kFpsSamples : 0;
    if (oldest != fps_ring_index_)
      fps_ = (fps_ring_counts_[fps_ring_index_] - fps_ring_counts_[oldest]) * 1000.0f /
             (fps_ring_times_[fps_ring_index_] - fps_ring_times_[oldest]);
    fps_ring_index_ = (fps_ring_index_ + 1) % kFpsSamples;
    fps_ring_full_ = fps_ring_full_ || fps_ring_index_ == 0;
  }

  Os::PumpMessages();
  sound_manager_->Think();
  window_->Think(dt);
  int frame_end = Now();
  last_frame_gap_ = frame_end - last_frame_end_;
  last_frame_end_ = frame_end;
  frame_count_++;
  return dt;
}

int System::PacingDeadline(int now) {
  bool vsync = window_->IsVSynced();
  // A swap that waits for the retrace paces the loop by itself, and a sleep on top could only
  // make a frame miss its retrace. A window that draws nothing does not swap.
  bool swap_paces = vsync && refresh_rate_ > 0 && clock_->SwapWaitsForRetrace() && window_->IsCreated() &&
                    !window_->IsMinimized();
  if (!frame_period_ && (!vsync || swap_paces)) {
    pacing_deadline_ = now;
    // Frames of a swap that waits end a period apart. Two that ended less than half a period
    // apart show a driver that took the swap interval and ignores it: the next frame waits for
    // that half period, so that the loop cannot spin.
    if (swap_paces && last_frame_gap_ * 2 * refresh_rate_ < 1000)
      return std::max(now, last_frame_end_ + (500 + refresh_rate_ - 1) / refresh_rate_);
    return now;
  }
  // Deadlines one period apart, the fractions of a millisecond carried over so that the frames
  // average the exact rate. A late frame moves the deadlines to itself: the frames after it
  // come at the normal pace, not in a burst that makes up for lost time.
  int ms = frame_period_ ? frame_period_ : 1000;
  int frames = frame_period_ ? 1 : (refresh_rate_ > 0 ? refresh_rate_ : kUnknownRefreshRate);
  // The period may have changed since the carry was made.
  pacing_carry_ = pacing_carry_ % frames + ms % frames;
  int deadline = pacing_deadline_ + ms / frames + pacing_carry_ / frames;
  pacing_carry_ %= frames;
  pacing_deadline_ = std::max(deadline, now);
  return deadline;
}

int System::GetTime() const { return Now() - start_time_; }

void System::Sleep(int ms) const { Os::Sleep(ms); }

void System::MessageBox(const std::string& title, const std::string& message) const {
  Os::MessageBox(title, message);
}

void System::MessageBox(const std::string& title, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  std::string message = FormatV(format, args);
  va_end(args);
  Os::MessageBox(title, message);
}

std::vector<std::pair<int, int>> System::GetFullScreenModes(int min_width, int min_height) const {
  std::vector<std::pair<int, int>> modes;
  for (const auto& mode : Os::GetFullScreenModes())
    if (mode.first >= min_width && mode.second >= min_height) modes.push_back(mode);
  return modes;
}

namespace {

std::string DirectoryWithSlash(const std::string& directory) {
  if (directory.empty() || directory.back() == '/') return directory;
  return directory + "/";
}

bool HasExtension(const std::string& name, const std::string& extension) {
  return extension.size() < name.size() && name[name.size() - extension.size() - 1] == '.' &&
         name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

}  // namespace

std::vector<std::string> System::ListFiles(const std::string& directory,
                                           const std::vector<std::string>& extensions) const {
  std::vector<std::string> names;
  for (const std::string& name : Os::ListFiles(DirectoryWithSlash(directory))) {
    bool wanted = extensions.empty();
    for (const std::string& extension : extensions) wanted = wanted || HasExtension(name, extension);
    if (wanted) names.push_back(name);
  }
  return names;
}

std::vector<std::string> System::ListSubdirectories(const std::string& directory) const {
  return Os::ListSubdirectories(DirectoryWithSlash(directory));
}
