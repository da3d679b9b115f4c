// The hub, the main window and its frame step in this process, on a real off-screen OpenGL
// context: valid sizes, recreation, the pixel projection read back from the frame buffer,
// placement of top-level frames, pings within a pass, and the hub's listings.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Os.h"
#include "QuibFrameBase.h"
#include "QuibWindow.h"
#include "System.h"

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
  while (system()->GetTime() < start + 120) system()->Think();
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
