// The hub and frame timing.
#include "System.h"

#include <cstdlib>

#include "Base.h"
#include "Os.h"
#include "QuibWindow.h"

namespace {

// Null until Init assigns it and again after Destroy. The two handlers below use it without a null
// check, so Init installs them after the assignment.
System* gSystem = 0;

std::string FrameLogFormatter(const char* file, int line, const std::string& message) {
  return Format("[f%d %.3fs %s:%d] %s\n", gSystem->GetFrameCount(), gSystem->GetTime() / 1000.0, file,
                line, message.c_str());
}

void MessageBoxFatalErrorHandler(const std::string& message) { gSystem->MessageBox("Fatal Error", message); }

}  // namespace

System* system() { return gSystem; }
QuibWindow* window() { return gSystem->GetWindow(); }

void System::Init() {
  // The System constructor reads Os::GetTime, so the platform layer starts first.
  Os::Init();
  gSystem = new System;
  atexit(Destroy);
  SetLogFormatter(FrameLogFormatter);
  SetFatalErrorHandler(MessageBoxFatalErrorHandler);
}

void System::Destroy() {
  delete gSystem;
  gSystem = 0;
}

System::System()
    : window_(new QuibWindow),
      frame_count_(0),
      refresh_check_countdown_(0),
      refresh_rate_(0),
      last_swap_time_(0),
      start_time_(Os::GetTime()),
      last_think_time_(start_time_),
      fps_(0),
      fps_ring_full_(false),
      fps_ring_index_(0),
      fps_ring_counts_(),
      fps_ring_times_() {}

System::~System() {
  // The log formatter reads the hub; lines logged during exit use the plain form.
  SetLogFormatter(DefaultLogFormatter);
  delete window_;
  Os::ShutDown();
}

int System::Think() {
  // The countdown starts at 0, so the first synced frame asks for the rate; later ones ask again
  // after about 1000 ms.
  if (refresh_check_countdown_ <= 0 && window_->IsVSynced()) {
    refresh_rate_ = Os::GetRefreshRate();
    refresh_check_countdown_ = 1000;
  }
  int now = Os::GetTime();
  if (window_->IsVSynced()) {
    // A step at 1000 ms with a 2 ms swap at 60 Hz gives 1000 + 2 + 16 = 1018. A rate of 0 adds no
    // period and avoids the division.
    int target = last_think_time_ + last_swap_time_ + (refresh_rate_ ? 1000 / refresh_rate_ : 0);
    while (now < target) {
      Os::Sleep(target - now);
      now = Os::GetTime();
    }
  }
  int dt = now - last_think_time_;
  refresh_check_countdown_ -= dt;
  last_think_time_ = now;

  int prev = (fps_ring_index_ + kFpsSamples - 1) % kFpsSamples;
  // Samples lie at least 50 ms apart, so a full ring of 20 spans at least 950 ms.
  if ((fps_ring_index_ == 0 && !fps_ring_full_) || now >= fps_ring_times_[prev] + 50) {
    fps_ring_counts_[fps_ring_index_] = frame_count_;
    fps_ring_times_[fps_ring_index_] = now;
    // In a full ring the slot after the newest is the oldest; before that it is slot 0. The very
    // first sample is its own oldest and yields no rate, which avoids dividing by zero. 57 frames
    // over 950 ms give 60.
    int oldest = fps_ring_full_ ? (fps_ring_index_ + 1) % kFpsSamples : 0;
    if (oldest != fps_ring_index_)
      fps_ = (fps_ring_counts_[fps_ring_index_] - fps_ring_counts_[oldest]) * 1000.0f /
             (fps_ring_times_[fps_ring_index_] - fps_ring_times_[oldest]);
    fps_ring_index_ = (fps_ring_index_ + 1) % kFpsSamples;
    fps_ring_full_ = fps_ring_full_ || fps_ring_index_ == 0;
  }

  Os::PumpMessages();
  last_swap_time_ = window_->Think(dt);
  frame_count_++;
  return dt;
}

int System::GetTime() const { return Os::GetTime() - start_time_; }

void System::Sleep(int ms) const { Os::Sleep(ms); }

void System::MessageBox(const std::string& title, const std::string& message) const {
  Os::MessageBox(title, message);
}
