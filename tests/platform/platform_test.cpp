// The hub, the main window and its frame step in this process, on a real off-screen OpenGL
// context: valid sizes, recreation, the pixel projection read back from the frame buffer,
// placement of top-level frames, pings within a pass, and the hub's listings.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "core/QuibFrameBase.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "GameRun.h"
#include "platform/Os.h"

namespace {

// Each test runs in a process of its own under ctest; run together, they share the hub and
// start from an empty frame tree.
void StartSystem() {
  // The hub has threads (from this test or an earlier one), which a forked death test would lack;
  // every test starts with GoogleTest's own setting again.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  if (system()) {
    window()->ClearFrames();
    return;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("TARNWICK_UNATTENDED", "1", 1);
  System::Init();
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The colour of window pixel (x, y), counted from the top-left, in the frame being drawn.
Rgb ReadPixel(int x, int y) {
  unsigned char p[4];
  glReadBuffer(GL_BACK);
  glReadPixels(x, window()->GetHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

void FillRect(float x1, float y1, float x2, float y2) {
  glBegin(GL_QUADS);
  glVertex2f(x1, y1);
  glVertex2f(x2, y1);
  glVertex2f(x2, y2);
  glVertex2f(x1, y2);
  glEnd();
}

// A frame whose drawing and checks are given by the test; checks run after the whole tree
// has been drawn because the probe is the topmost frame.
class ScriptedFrame : public QuibFrame {
 public:
  ScriptedFrame(int w, int h) : w_(w), h_(h) {}
  void RecomputeSize(int, int) override { SetSize(w_, h_); }
  void Render() override {
    if (render) render(this);
  }
  void Think(int dt) override {
    if (think) think(this);
  }
  void OnChildPing(QuibFrame* child, int x1, int y1, int x2, int y2, bool center) override {
    pings.push_back({x1, y1, x2, y2});
  }
  std::function<void(ScriptedFrame*)> render, think;
  std::vector<std::vector<int>> pings;

 private:
  int w_, h_;
};

class TestTableau : public TableauFrame {
 public:
  void OnChildPing(QuibFrame* child, int x1, int y1, int x2, int y2, bool center) override {
    pings.push_back({x1, y1, x2, y2});
  }
  std::vector<std::vector<int>> pings;
};

}  // namespace

TEST(WindowSize, ValidSizes) {
  QuibWindowSettings game;
  game.min_aspect_ratio = 560.0f / 750;
  game.min_inverse_aspect_ratio = 750.0f / 560;
  QuibWindowSettings defaults;
  struct Case {
    const QuibWindowSettings* settings;
    int w, h, valid_w, valid_h;
  } cases[] = {
      {&defaults, 1000, 100, 754, 170},  // ratio clamped to 1 / 0.225, height raised to 128 first
      {&defaults, 50, 50, 128, 128},
      {&defaults, 100, 1000, 226, 566},  // width raised to 128, ratio clamped to 0.4
      {&defaults, 640, 480, 640, 480},
      {&game, 560, 750, 560, 750},
      {&game, 50, 50, 128, 171},
      {&game, 1000, 1000, 864, 1157},
  };
  for (const Case& c : cases) {
    int w = c.w, h = c.h;
    ChooseValidWindowSize(*c.settings, &w, &h);
    EXPECT_EQ(w, c.valid_w) << c.w << " x " << c.h;
    EXPECT_EQ(h, c.valid_h) << c.w << " x " << c.h;
  }
}

TEST(Window, StepDoesNothingBeforeCreateAndHubCountsFrames) {
  StartSystem();
  EXPECT_FALSE(window()->IsCreated());
  EXPECT_EQ(window()->Think(16), 0);
  EXPECT_EQ(system()->GetFrameCount(), 0);
  system()->Think();
  EXPECT_EQ(system()->GetFrameCount(), 1);
  EXPECT_EQ(system()->GetFps(), 0) << "one sample is no estimate";
  // Samples are at least 50 ms apart: the second one gives the first estimate.
  int start = system()->GetTime();
  // At least one more frame, however long the process waits for a processor.
  do system()->Think();
  while (system()->GetTime() < start + 120);
  EXPECT_GT(system()->GetFps(), 0);
  EXPECT_EQ(window()->GetContextString(), "TableauFrame: (0, 0) - (-1, -1)\n");
}

TEST(Window, CreateRecreateAndFailedRecreation) {
  StartSystem();
  QuibWindowSettings settings;
  ASSERT_TRUE(window()->Create(200, 100, false, settings));
  EXPECT_TRUE(window()->IsCreated());
  EXPECT_EQ(window()->GetWidth(), 256);
  EXPECT_EQ(window()->GetHeight(), 128);
  OsWindowData* first = window()->GetOsData();
  EXPECT_TRUE(window()->Create(256, 128, false, settings));
  EXPECT_EQ(window()->GetOsData(), first) << "identical arguments keep the window";

  settings.stencil_bits = 8;
  ASSERT_TRUE(window()->Create(256, 128, false, settings));
  GLint stencil = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  EXPECT_GE(stencil, 8);

  // No pixel format has a 64-bit stencil: the old window comes back and Create says false.
  QuibWindowSettings impossible = settings;
  impossible.stencil_bits = 64;
  EXPECT_FALSE(window()->Create(300, 150, false, impossible));
  EXPECT_TRUE(window()->IsCreated());
  EXPECT_EQ(window()->GetWidth(), 256);
  EXPECT_NE(window()->GetOsData(), first);
  EXPECT_TRUE(window()->Create(256, 128, false, settings)) << "the old parameters are still the current ones";
  system()->Think();

  window()->Destroy();
  EXPECT_FALSE(window()->IsCreated());
  EXPECT_EQ(window()->Think(16), 0);
  EXPECT_FALSE(window()->Create(256, 128, false, impossible)) << "nothing to fall back on";
  EXPECT_FALSE(window()->IsCreated());
}

// Each frame step leaves a fence behind for the next one to wait on; a fence of a context
// that is gone must be neither waited on nor deleted in the next one.
TEST(Window, FrameStepsAcrossNewContextsRaiseNoOpenGlError) {
  StartSystem();
  QuibWindowSettings settings;
  ASSERT_TRUE(window()->Create(256, 128, false, settings));
  for (int i = 0; i < 3; i++) system()->Think();
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  settings.stencil_bits = 8;
  ASSERT_TRUE(window()->Create(256, 128, false, settings));
  for (int i = 0; i < 3; i++) system()->Think();
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << "after a new context";
  window()->Destroy();
  ASSERT_TRUE(window()->Create(256, 128, false, settings));
  for (int i = 0; i < 3; i++) system()->Think();
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << "after the window came back";
}

TEST(Window, ProjectionMapsPixelsFromTheTopLeft) {
  StartSystem();
  ASSERT_TRUE(window()->Create(256, 128, false, QuibWindowSettings()));
  std::vector<std::string> failures;
  auto expect = [&](int x, int y, Rgb want) {
    Rgb got = ReadPixel(x, y);
    if (!(got == want))
      failures.push_back("pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(got.r) +
                         "," + std::to_string(got.g) + "," + std::to_string(got.b));
  };
  int frames = 0;
  ScriptedFrame* probe = new ScriptedFrame(1, 1);
  probe->render = [&](ScriptedFrame*) {
    frames++;
    if (frames == 1) {
      glColor4f(1, 0, 0, 1);
      FillRect(10, 20, 11, 21);  // exactly pixel (10, 20)
      glColor4f(0, 1, 0, 1);
      FillRect(0, 0, 1, 1);
      glColor4f(0, 0, 1, 1);
      FillRect(255, 127, 256, 128);
      glColor4f(1, 1, 1, 0.5f);  // blended over black
      FillRect(100, 50, 110, 60);
      glFinish();
      expect(10, 20, {255, 0, 0});
      expect(11, 20, {0, 0, 0});
      expect(10, 21, {0, 0, 0});
      expect(9, 20, {0, 0, 0});
      expect(0, 0, {0, 255, 0});
      expect(255, 127, {0, 0, 255});
      Rgb half = ReadPixel(105, 55);
      if (half.r < 120 || half.r > 135) failures.push_back("blend gives " + std::to_string(half.r));
    } else {
      glFinish();
      expect(10, 20, {0, 0, 0});  // cleared every frame
    }
  };
  window()->AddFrame(probe, 0, 0, 0, 0, 100);
  system()->Think();
  system()->Think();
  EXPECT_EQ(frames, 2);
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

TEST(Window, TopLevelFramesArePlacedSizedAndDrawnInDepthOrder) {
  StartSystem();
  ASSERT_TRUE(window()->Create(256, 128, false, QuibWindowSettings()));
  auto filler = [](float r, float g, float b) {
    return [=](ScriptedFrame* f) {
      glColor4f(r, g, b, 1);
      FillRect(f->GetX(), f->GetY(), f->GetX() + f->GetWidth(), f->GetY() + f->GetHeight());
    };
  };
  ScriptedFrame* red = new ScriptedFrame(20, 10);
  red->render = filler(1, 0, 0);
  ScriptedFrame* green = new ScriptedFrame(20, 10);
  green->render = filler(0, 1, 0);
  ListId red_id = window()->AddFrame(red, 0.5f, 0.5f, 0.5f, 0.5f, 1);
  ListId green_id = window()->AddFrame(green, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  std::vector<Rgb> seen;
  ScriptedFrame* probe = new ScriptedFrame(1, 1);
  probe->render = [&](ScriptedFrame*) {
    glFinish();
    seen = {ReadPixel(118, 59), ReadPixel(137, 68), ReadPixel(117, 59), ReadPixel(138, 68)};
  };
  window()->AddFrame(probe, 0, 0, 0, 0, 100);
  system()->Think();
  EXPECT_EQ(red->GetX(), 118);
  EXPECT_EQ(red->GetY(), 59);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (Rgb{255, 0, 0})) << "depth 1 over depth 0";
  EXPECT_EQ(seen[1], (Rgb{255, 0, 0}));
  EXPECT_EQ(seen[2], (Rgb{0, 0, 0}));
  EXPECT_EQ(seen[3], (Rgb{0, 0, 0}));

  window()->SetFrameDepth(green_id, 1);  // same depth, re-layered last: on top
  window()->SetFramePosition(red_id, 0, 0);
  window()->SetFrameJustification(red_id, 0, 0);
  system()->Think();
  EXPECT_EQ(seen[0], (Rgb{0, 255, 0}));
  EXPECT_EQ(red->GetX(), 0);
  EXPECT_EQ(window()->GetFrameDepth(green_id), 1);
  EXPECT_FLOAT_EQ(window()->GetFrameRelX(red_id), 0);

  int count = 0;
  for (ListId id = window()->BeginFrames(); id != window()->EndFrames(); id = window()->NextFrame(id)) count++;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(window()->GetContextString(),
            "TableauFrame: (0, 0) - (255, 127)\n"
            "+QuibFrame: (0, 0) - (19, 9)\n"
            "+QuibFrame: (118, 59) - (137, 68)\n"
            "+QuibFrame: (0, 0) - (0, 0)\n");
  window()->ClearFrames();
  EXPECT_EQ(window()->BeginFrames(), window()->EndFrames());
}

TEST(Window, PingsIssuedWhileThinkingArriveInTheSamePass) {
  StartSystem();
  ASSERT_TRUE(window()->Create(256, 128, false, QuibWindowSettings()));
  TestTableau* holder = new TestTableau;
  ScriptedFrame* inner = new ScriptedFrame(10, 10);
  ScriptedFrame* leaf = new ScriptedFrame(4, 4);
  int passes = 0;
  inner->think = [&](ScriptedFrame* f) {
    if (++passes == 2) leaf->NewRelativePing(0, 0, 1, 1, false);
  };
  // leaf's parent is a plain container whose default handler passes the ping on at once
  // (the window is dispatching), so it reaches the tableau in the same pass.
  MultiParentFrame* middle = new MultiParentFrame;
  middle->AddChild(leaf);
  holder->AddChild(middle, 0, 0, 0, 0, 0);
  holder->AddChild(inner, 0, 0, 0, 0, 0);
  window()->AddFrame(holder, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  system()->Think();
  EXPECT_TRUE(holder->pings.empty());
  system()->Think();
  ASSERT_EQ(holder->pings.size(), 1u);
  EXPECT_EQ(holder->pings[0], (std::vector<int>{0, 0, 3, 3}));
}

namespace {

// A display on a timeline of the test's own: its clock moves only when the hub sleeps, when a
// frame's work and swap take their time, and when the scripts between two frames take theirs.
class SimulatedDisplay : public FrameClock {
 public:
  // `swaps_wait`: what the driver says of its swaps, which need not be so.
  SimulatedDisplay(int refresh_rate, bool swaps_wait) : refresh_rate_(refresh_rate), swaps_wait_(swaps_wait) {}
  int GetTime() override { return now; }
  void Sleep(int ms) override {
    slept += ms;
    now += ms;
  }
  int GetRefreshRate() override { return refresh_rate_; }
  bool SwapWaitsForRetrace() override { return swaps_wait_; }
  // The first retrace at or after now, counting from the clock's zero.
  int NextRetrace() const {
    long long k = ((long long)now * refresh_rate_ + 999) / 1000;
    while (k * 1000 / refresh_rate_ < now) k++;
    return (int)(k * 1000 / refresh_rate_);
  }

  int now = 100000;
  int slept = 0;

 private:
  int refresh_rate_;
  bool swaps_wait_;
};

struct PacedRun {
  std::vector<int> shown;  // when each frame's swap returned
  std::vector<int> dts;    // what each Think returned
};

// Hub frames on `display`: frame i's drawing and swap take swap_ms(i); with `swap_waits` the swap
// then also waits for the display's next retrace; the scripts after frame i take script_ms(i).
PacedRun RunFrames(SimulatedDisplay* display, int frames, std::function<int(int)> swap_ms, bool swap_waits,
                   std::function<int(int)> script_ms = [](int) { return 0; }) {
  PacedRun run;
  ScriptedFrame* swap = new ScriptedFrame(1, 1);
  swap->render = [&](ScriptedFrame*) {
    display->now += swap_ms((int)run.shown.size());
    if (swap_waits) display->now = display->NextRetrace();
    run.shown.push_back(display->now);
  };
  ListId id = window()->AddFrame(swap, 0, 0, 0, 0, 0);
  system()->SetClock(display);
  for (int i = 0; i < frames; i++) {
    run.dts.push_back(system()->Think());
    display->now += script_ms(i);
  }
  system()->SetClock(nullptr);
  window()->RemoveFrame(id);
  return run;
}

std::vector<int> Intervals(const std::vector<int>& times, size_t from) {
  std::vector<int> intervals;
  for (size_t i = from + 1; i < times.size(); i++) intervals.push_back(times[i] - times[i - 1]);
  return intervals;
}

class Pacing : public ::testing::Test {
 protected:
  void SetUp() override {
    StartSystem();
    ASSERT_TRUE(window()->Create(256, 128, false, QuibWindowSettings()));
    window()->SetVSync(true);
  }
  void TearDown() override {
    system()->SetFramePeriod(0);
    window()->SetVSync(false);
  }
};

}  // namespace

// The frames a player sees come one period apart whatever the swap costs, and average the exact
// rate; without vsync or a fixed step nothing sleeps.
TEST_F(Pacing, FramesComeAtThePeriodWhateverTheSwapTakes) {
  struct Case {
    const char* what;
    int refresh_rate;
    bool driver_says_swaps_wait;
    bool vsync;
    int fixed_step;
    int swap_ms;
    int shortest, longest;
  } cases[] = {
      {"6 ms swap at 60 Hz", 60, false, true, 0, 6, 16, 17},
      {"6 ms swap on a display of unknown rate", 0, true, true, 0, 6, 16, 17},
      {"75 Hz", 75, false, true, 0, 6, 13, 14},
      {"fixed step", 60, true, true, 50, 6, 50, 50},
      {"fixed step without vsync", 60, false, false, 50, 6, 50, 50},
      {"vsync off", 60, false, false, 0, 6, 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedDisplay display(c.refresh_rate, c.driver_says_swaps_wait);
    window()->SetVSync(c.vsync);
    system()->SetFramePeriod(c.fixed_step);
    PacedRun run = RunFrames(&display, 160, [&](int) { return c.swap_ms; }, false);
    // The first frame may find the deadlines of an earlier timeline.
    std::vector<int> intervals = Intervals(run.shown, 2);
    EXPECT_EQ(*std::min_element(intervals.begin(), intervals.end()), c.shortest) << ::testing::PrintToString(intervals);
    EXPECT_EQ(*std::max_element(intervals.begin(), intervals.end()), c.longest) << ::testing::PrintToString(intervals);
    EXPECT_EQ(Intervals(run.shown, 2), std::vector<int>(run.dts.begin() + 3, run.dts.end()))
        << "Think hands on the time between frames";
    int rate = c.fixed_step ? 1000 / c.fixed_step : c.refresh_rate ? c.refresh_rate : 60;
    if (c.vsync || c.fixed_step)
      EXPECT_EQ(std::accumulate(intervals.begin(), intervals.begin() + rate, 0), 1000) << "a second's frames";
    else
      EXPECT_EQ(display.slept, 0);
  }
}

// A frame whose scripts take 30 ms comes late; the deadlines move with it, so the next frame
// comes a whole period after it instead of at once to make up for the lost time.
TEST_F(Pacing, LateFrameIsFollowedByANormalOne) {
  for (int refresh_rate : {60, 0}) {
    SCOPED_TRACE(refresh_rate);
    SimulatedDisplay display(refresh_rate, false);
    PacedRun run = RunFrames(
        &display, 40, [](int) { return 6; }, false, [](int i) { return i == 20 ? 30 : 0; });
    for (size_t i = 3; i < run.shown.size(); i++) {
      int interval = run.shown[i] - run.shown[i - 1];
      if (i == 21)
        EXPECT_EQ(interval, 36);
      else
        EXPECT_TRUE(interval == 16 || interval == 17) << "frame " << i << ": " << interval;
    }
  }
}

// When the swap waits for the retrace the hub does not sleep: a sleep could only push a frame
// past its retrace. Frames alternate 12 ms of scripts and 4 ms of drawing with 1 ms of scripts
// and 10 ms of drawing: each fits its retrace, but a deadline kept from the first kind would
// hold the second 11 ms back and make it miss.
TEST_F(Pacing, SwapThatWaitsForTheRetraceIsNotPacedOnTop) {
  SimulatedDisplay display(60, true);
  int slept_in_first_frames = 0;
  PacedRun run = RunFrames(
      &display, 120, [](int i) { return i % 2 ? 4 : 10; }, true,
      [&](int i) {
        // The first frame may find the last one of an earlier timeline just before it.
        if (i == 1) slept_in_first_frames = display.slept;
        return i % 2 ? 1 : 12;
      });
  std::vector<int> intervals = Intervals(run.shown, 1);
  EXPECT_EQ(display.slept, slept_in_first_frames);
  EXPECT_EQ(*std::max_element(intervals.begin(), intervals.end()), 17) << ::testing::PrintToString(intervals);
}

// A driver that says its swaps wait when they return at once (after 4 ms here) gets frames no
// closer than half a refresh period apart on average: the loop does not spin.
TEST_F(Pacing, SwapThatOnlySaysItWaitsDoesNotLetTheLoopSpin) {
  SimulatedDisplay display(60, true);
  PacedRun run = RunFrames(&display, 120, [](int) { return 4; }, false);
  std::vector<int> intervals = Intervals(run.shown, 2);
  for (size_t i = 1; i < intervals.size(); i++)
    EXPECT_GE(intervals[i - 1] + intervals[i], 16) << i << ": " << ::testing::PrintToString(intervals);
}

TEST(System, ListsFilesAndSubdirectories) {
  std::string dir = MakeScratchDirectory();
  for (const char* name : {"b.png", "a.png", "c.PNG", "d.txt", ".hidden.png", "png", "e.tar.gz"})
    WriteFile(dir + "/" + name, "x");
  mkdir((dir + "/sub.png").c_str(), 0755);
  mkdir((dir + "/.git").c_str(), 0755);
  StartSystem();
  typedef std::vector<std::string> Names;
  struct Case {
    std::string directory;
    Names extensions, files;
  } cases[] = {
      {dir, {}, {"a.png", "b.png", "c.PNG", "d.txt", "e.tar.gz", "png"}},
      {dir + "/", {"png"}, {"a.png", "b.png"}},
      {dir, {"txt", "gz"}, {"d.txt", "e.tar.gz"}},
      {dir, {"tar.gz", "PNG"}, {"c.PNG", "e.tar.gz"}},
      {dir, {"a.png"}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(system()->ListFiles(c.directory, c.extensions), c.files) << ::testing::PrintToString(c.extensions);
  EXPECT_EQ(system()->ListSubdirectories(dir), (Names{"..", "sub.png"}));
  EXPECT_EQ(system()->ListSubdirectories(dir + "/sub.png/"), (Names{".."}));
  EXPECT_TRUE(system()->ListFiles(dir + "/missing", {}).empty());
}
