// Re-layout of a marked-up paragraph of 200 characters in a FancyTextFrame (line breaking, runs,
// placement), against the same words without markup and against one plain TextFrame of them.
// Prints microseconds per re-layout and the ratios. Needs a GL context:
//   SDL_VIDEODRIVER=offscreen build/bench_text_layout [font.ttf]
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "assets/InputStream.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "frames/TextFrame.h"
#include "gfx/Font.h"

namespace {

// Taken from the steady clock, so a change of the system time cannot bend an interval; only the
// difference of two calls means anything.
double NowUs() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Best of five rounds of `passes` re-layouts, in microseconds per re-layout.
double Time(QuibFrame* frame, int width) {
  const int kPasses = 2000;
  // Larger than a round can take, so the first round always replaces it.
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    double start = NowUs();
    for (int i = 0; i < kPasses; ++i) {
      // The width is the same on every pass, so the size is marked dirty again before each update.
      frame->DirtySize();
      frame->UpdateSize(width, 750);
    }
    // The fastest round counts, since interruptions by other work only add time. A round of 10000
    // us over 2000 passes gives 5 us.
    best = std::min(best, (NowUs() - start) / kPasses);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  System::Init();
  if (!window()->Create(560, 750, false, QuibWindowSettings())) {
    fprintf(stderr, "no window (try SDL_VIDEODRIVER=offscreen)\n");
    return 1;
  }
  InputStream stream(path);
  std::unique_ptr<Font> font(Font::Load(stream));
  if (!font) {
    fprintf(stderr, "cannot load %s\n", path);
    return 1;
  }
  // The style gets a bare pointer while the unique_ptr keeps the font. The frames are declared
  // after both, so they are destroyed first.
  TextStyle style(kWhite, 0.03f, font.get());

  // The markers are octal escapes on purpose: in hexadecimal, \x1 followed by C or B would take
  // that letter as another digit.
  const std::string marked =
      "\1Cffffff\1The \1B\1tower\1/B\1 of \1Cff8040\1Tarnwick\1Cffffff\1 stands on the \1I\1edge\1/I\1 of "
      "the marsh.\n\1J0\1Climb it \1S1.5\1quickly\1S1\1, before the \1C40a0ffc0\1tide\1Cffffff\1 comes "
      "back, and light the \1U\1lamp\1/U\1 at the top. The keeper left \1Cffd000\1three keys\1Cffffff\1 "
      "under the stair: one of them opens the door.";
  std::string plain;
  // Drops each marker pair with the tag between them. In "\1B\1tower" i goes from 0 to the closing
  // marker at 2, and the loop resumes at 't'. Every marker needs its partner, as the search result
  // is used unchecked.
  for (size_t i = 0; i < marked.size(); ++i) {
    if (marked[i] != 1) {
      plain += marked[i];
      continue;
    }
    i = marked.find('\1', i + 1);
  }
  printf("paragraph: %zu bytes, %zu characters shown\n", marked.size(), plain.size());

  FancyTextFrame fancy(marked, style);
  FancyTextFrame unmarked(plain, style);
  TextFrame one_run(plain, style);
  const int kWidth = 400;
  double fancy_us = Time(&fancy, kWidth);
  double unmarked_us = Time(&unmarked, kWidth);
  double run_us = Time(&one_run, kWidth);
  // Read after the timing, when the frame has been laid out at kWidth.
  printf("lines: %zu, runs: %d\n", fancy.GetLineLayout().size(), fancy.GetNumChildren());
  printf("FancyTextFrame, marked up:  %8.2f us per re-layout\n", fancy_us);
  printf("FancyTextFrame, plain text: %8.2f us per re-layout\n", unmarked_us);
  printf("one TextFrame, plain text:  %8.2f us per re-layout\n", run_us);
  printf("marked up / plain fancy: %.2f, marked up / one TextFrame: %.1f\n", fancy_us / unmarked_us,
         fancy_us / run_us);
  return 0;
}
