// The gallery program end to end: its dialogs and widgets driven with real X input (xdotool on
// an Xvfb of the test's own), the lines it logs, and its pictures read back at a few places.
// Positions are those of the gallery's fixed 560 x 750 layout with the fallback font.
// Maximised under a window manager, a click still lands on the button it shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assets/Image.h"
#include "assets/InputStream.h"
#include "widgets/DefaultStyle.h"
#include "XServer.h"

extern char** environ;

namespace {

// A run of the gallery with its standard output in a file.
class GalleryRun {
 public:
  GalleryRun(const std::vector<std::string>& args, const std::string& video_driver) {
    char dir[] = "/tmp/gallery-XXXXXX";
    dir_ = mkdtemp(dir);
    out_ = dir_ + "/out.txt";
    std::vector<std::string> all = {GALLERY_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(&a[0]);
    argv.push_back(0);
    setenv("SDL_VIDEODRIVER", video_driver.c_str(), 1);
    setenv("TARNWICK_UNATTENDED", "1", 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn(&pid_, GALLERY_PATH, &actions, 0, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~GalleryRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, 0, 0);
    }
    unlink(out_.c_str());
    rmdir(dir_.c_str());
  }

  std::string Output() const {
    std::ifstream in(out_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Generous waits: the machine may be loaded.
  bool WaitForLine(const std::string& line, int seconds = 60) const { return WaitFor("\n" + line + "\n", seconds); }
  bool WaitFor(const std::string& text, int seconds = 60) const {
    for (int i = 0; i < seconds * 10; ++i) {
      if (("\n" + Output()).find(text) != std::string::npos) return true;
      usleep(100000);
    }
    return false;
  }
  // The exit code, or -1 when the program is still running after the wait.
  int WaitForExit(int seconds = 60) {
    for (int i = 0; i < seconds * 10; ++i) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(100000);
    }
    return -1;
  }

 private:
  std::string dir_, out_;
  pid_t pid_ = 0;
};

class GalleryX : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()) << "cannot start Xvfb"; }
  void TearDown() override { server_.Stop(); }

  // Waits for the window and gives it the keyboard; the input object drops what arrives in the
  // frame that sees the focus change, so the first keys wait a moment.
  std::string FocusWindow() {
    std::string id = Shell("timeout 30 xdotool search --sync --name '^Tarnwick widgets$' | head -1");
    Shell("xdotool windowfocus --sync " + id);
    sleep(2);
    return id;
  }
  void Click(const std::string& id, int x, int y) {
    Shell("xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
          " sleep 0.3 click 1");
    sleep(1);
  }

  XServer server_;
};

// Where the gallery's panel (everything it draws that is not black) lies in its window.
struct Panel {
  int x = 0, y = 0, width = 0, height = 0, window_width = 0;
};

Panel FindPanel(const std::string& id, const std::string& path) {
  Panel p;
  int height = 0;
  std::string size = Shell("xwininfo -id " + id + " | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'");
  sscanf(size.c_str(), "%d %d", &p.window_width, &height);
  Shell("import -window " + id + " -depth 8 rgb:" + path);
  std::ifstream in(path, std::ios::binary);
  std::string rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (p.window_width <= 0 || rgb.size() != (size_t)p.window_width * height * 3) return p;
  int x0 = p.window_width, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < p.window_width; ++x) {
      const char* c = &rgb[((size_t)y * p.window_width + x) * 3];
      if (c[0] || c[1] || c[2]) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  if (x1 >= 0) p = {x0, y0, x1 - x0 + 1, y1 - y0 + 1, p.window_width};
  return p;
}

}  // namespace

TEST_F(GalleryX, DialogsAnswerKeysAndReturnWhatWasTyped) {
  struct Case {
    const char* name;
    const char* dialog;
    const char* keys;   // xdotool key names, or text to type after "type:"
    const char* line;
  } cases[] = {
      {"y answers yes", "yesno", "y", "dialog result 0"},
      {"n answers no", "yesno", "n", "dialog result 1"},
      {"Enter confirms a message", "message", "Return", "dialog result 2"},
      {"typed text comes back", "askstring", "type:quib", "dialog text quib"},
      {"Escape cancels nothing without a Cancel button", "askstring", "type:ab Escape Return", "dialog text ab"},
      {"an integer refuses letters and clamps to its range", "askinteger", "type:x12 Return", "dialog value 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GalleryRun run({std::string("--dialog=") + c.dialog}, "x11");
    std::string id = FocusWindow();
    ASSERT_FALSE(id.empty());
    std::string keys = c.keys;
    if (keys.compare(0, 5, "type:") == 0) {
      std::string text = keys.substr(5), tail;
      size_t space = text.find(' ');
      if (space != std::string::npos) {
        tail = text.substr(space + 1);
        text = text.substr(0, space);
      }
      Shell("xdotool type --delay 80 '" + text + "'");
      // Typing alone does not end the dialog: Enter does.
      sleep(1);
      if (tail.empty()) Shell("xdotool key Return");
      else Shell("xdotool key " + tail);
    } else {
      Shell("xdotool key " + keys);
    }
    EXPECT_TRUE(run.WaitForLine(c.line)) << run.Output();
    EXPECT_EQ(run.WaitForExit(), 0);
  }
}

TEST_F(GalleryX, WidgetsLogWhatTheMouseAndKeysDo) {
  GalleryRun run({}, "x11");
  std::string id = FocusWindow();
  ASSERT_FALSE(id.empty());

  Click(id, 67, 126);
  EXPECT_TRUE(run.WaitForLine("clicked Okay")) << run.Output();

  // The slider's tab, dragged to the right (relative moves: a warped pointer is not seen while
  // the button is held).
  Shell("xdotool mousemove --window " + id +
        " 230 201 sleep 0.3 mousedown 1 sleep 0.3 mousemove_relative 50 0 sleep 0.3 mousemove_relative 50 0"
        " sleep 0.3 mouseup 1");
  sleep(1);
  std::string out = run.Output();
  size_t at = out.rfind("slider ");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_GT(atof(out.c_str() + at + 7), 0.5) << out;

  // The wheel over the scrolling frame (a click gives it the focus first).
  Click(id, 250, 290);
  Shell("xdotool click 5 sleep 0.3 click 5");
  EXPECT_TRUE(run.WaitFor("\nscroll ")) << run.Output();

  // The text prompt: bytes beyond ASCII do not get in.
  Click(id, 240, 415);
  Shell("xdotool type --delay 80 'qu'");
  Shell("xdotool type --delay 80 'é'");
  Shell("xdotool type --delay 80 'ib'");
  EXPECT_TRUE(run.WaitForLine("prompt quib")) << run.Output();

  // The integer prompt: everything selected on focus; a letter refused; clamped to 99.
  Click(id, 185, 450);
  Shell("xdotool type --delay 80 'a150'");
  EXPECT_TRUE(run.WaitForLine("integer 99")) << run.Output();

  // The menu: a click focuses it; arrows move, Enter confirms and edits the name in place.
  Click(id, 100, 530);
  Shell("xdotool key --delay 150 Down Return");
  EXPECT_TRUE(run.WaitForLine("menu 1")) << run.Output();
  Shell("xdotool type --delay 80 'x'");
  Shell("xdotool key Return");
  EXPECT_TRUE(run.WaitForLine("menu name quibx")) << run.Output();

  for (char c : run.Output()) EXPECT_LT((unsigned char)c, 128) << "no byte beyond ASCII is logged";
}

// Pictures made by the gallery itself (off screen, no X needed), checked at a few places.
TEST(GalleryPictures, PaletteColoursWhereTheWidgetsAre) {
  struct Case {
    const char* name;
    const char* dialog;  // "" for the gallery alone
    int x1, y1, x2, y2;  // region that must show the colour
    Color color;
  } cases[] = {
      {"window frame's inner ring", "", 20, 100, 30, 600, kGuiWindowTitleColor},
      {"button face", "", 36, 110, 200, 145, kGuiButtonFaceColor},
      {"focused button ring", "", 36, 110, 200, 145, kGuiButtonFocusColor},
      {"menu selection", "", 36, 515, 375, 545, kGuiMenuSelectionColor},
      {"dialog frame's inner ring", "yesno", 148, 280, 160, 320, kGuiWindowTitleColor},
      {"dialog button face", "yesno", 150, 330, 410, 365, kGuiButtonFaceColor},
      {"dialog focus ring", "yesno", 150, 330, 410, 365, kGuiButtonFocusColor},
      {"prompt box", "askstring", 150, 300, 480, 350, kGuiInputBoxBackgroundColor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    if (*c.dialog) args.push_back(std::string("--dialog=") + c.dialog);
    std::string png = "/tmp/gallery-shot-" + std::to_string(getpid()) + ".png";
    args.push_back("--screenshot=" + png);
    GalleryRun shot(args, "offscreen");
    ASSERT_EQ(shot.WaitForExit(), 0) << shot.Output();
    InputStream stream(png);
    std::unique_ptr<Image> image(Image::Load(stream));
    unlink(png.c_str());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->GetWidth(), 560);
    ASSERT_EQ(image->GetHeight(), 750);
    int found = 0;
    for (int y = c.y1; y <= c.y2; ++y)
      for (int x = c.x1; x <= c.x2; ++x) {
        const unsigned char* p = image->GetPixel(x, y);
        const float want[3] = {c.color.red, c.color.green, c.color.blue};
        bool near = true;
        for (int i = 0; i < 3; ++i) near = near && std::abs(p[i] - (int)(want[i] * 255 + 0.5f)) <= 1;
        found += near;
      }
    EXPECT_GT(found, 0);
  }
}

// Maximised, the window is far wider than the picture, which sits in the middle between black
// bars: a click where the Okay button shows still lands on it. The button lies at the same
// place of the panel as in the 560 x 750 picture, where the panel spans (24, 35) to (536, 715)
// and the button's middle is at (67, 126).
TEST_F(GalleryX, ClickLandsOnTheButtonInAMaximisedWindow) {
  ASSERT_TRUE(server_.StartWindowManager()) << "cannot start openbox";
  GalleryRun run({}, "x11");
  std::string id = FocusWindow();
  ASSERT_FALSE(id.empty());
  Shell("wmctrl -i -r " + id + " -b add,maximized_vert,maximized_horz");
  char path[] = "/tmp/gallery-shot-XXXXXX";
  close(mkstemp(path));
  // Waits for the maximised picture to stand still: the same panel in two looks in a row.
  Panel panel, last;
  for (int i = 0; i < 300; ++i) {
    last = panel;
    panel = FindPanel(id, path);
    if (panel.window_width > 1000 && panel.height > 750 && panel.x == last.x && panel.y == last.y &&
        panel.width == last.width && panel.height == last.height)
      break;
    usleep(200000);
  }
  unlink(path);
  ASSERT_GT(panel.window_width, 1000) << "not maximised";
  ASSERT_GT(panel.height, 750) << "the picture did not grow with the window";
  int x = panel.x + panel.width * (67 - 24) / 512, y = panel.y + panel.height * (126 - 35) / 680;
  Click(id, x, y);
  EXPECT_TRUE(run.WaitForLine("clicked Okay")) << "clicked at " << x << ", " << y << " in a panel of " << panel.width
                                               << " x " << panel.height << " at " << panel.x << ", " << panel.y
                                               << "\n" << run.Output();
}
