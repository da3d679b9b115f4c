// Frame pacing with whole-millisecond sleeps: how far past its target a pacing loop wakes,
// with Os::Sleep (which wakes on millisecond boundaries) against a plain relative sleep of the
// same length. A wake-up that lands a millisecond late can cost a frame at the next retrace.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/Os.h"

namespace {

long long NowNs() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

void RelativeSleep(int ms) {
  struct timespec wait = {ms / 1000, (long)(ms % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0) {
  }
}

// Paces `frames` frames of `period` ms the way the hub does and returns how late, in
// microseconds, each loop ended past the start of its target millisecond.
std::vector<double> Pace(void (*sleep)(int), int frames, int period) {
  std::vector<double> late;
  for (int i = 0; i < frames; ++i) {
    int target = Os::GetTime() + period;
    int now = Os::GetTime();
    while (now < target) {
      sleep(target - now);
      now = Os::GetTime();
    }
    late.push_back((NowNs() - (long long)target * 1000000LL) / 1000.0);
  }
  return late;
}

void Report(const char* name, std::vector<double> late) {
  std::sort(late.begin(), late.end());
  double mean = 0;
  for (double l : late) mean += l;
  mean /= late.size();
  printf("%-22s late by: median %7.1f us, mean %7.1f us, 95th %7.1f us, max %7.1f us\n", name,
         late[late.size() / 2], mean, late[late.size() * 95 / 100], late.back());
}

}  // namespace

int main() {
  Os::Init(Os::GetTime());
  const int kFrames = 300, kPeriod = 16;
  std::vector<double> ours = Pace(Os::Sleep, kFrames, kPeriod);
  std::vector<double> plain = Pace(RelativeSleep, kFrames, kPeriod);
  Report("Os::Sleep", ours);
  Report("relative nanosleep", plain);
  double a = 0, b = 0;
  for (double l : ours) a += l;
  for (double l : plain) b += l;
  printf("mean lateness ratio Os::Sleep / relative: %.2f\n", a / b);
  return 0;
}
