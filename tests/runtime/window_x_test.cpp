// The game's window under a real window manager (openbox on an Xvfb of the test's own), driven
// the way a player or the manager drives it: maximised, restored, minimised, asked for a size
// taller than the screen, full screen from the start and switched with F11. Each step is judged
// from a screenshot of the whole screen: the scene is a white field with a red marker at its
// top-left corner and a blue one at its bottom-right corner, so the picture, its corners, its
// aspect and its place in the window can all be read off the pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/Image.h"
#include "GameRun.h"
#include "XClose.h"
#include "XServer.h"

namespace {

const int kScreenWidth = 1280, kScreenHeight = 1024;

std::string SolidPng(unsigned char red, unsigned char green, unsigned char blue) {
  std::vector<unsigned char> pixels;
  for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {red, green, blue});
  Image image(pixels.data(), 4, 4, 24);
  std::string path = MakeScratchDirectory() + "/solid.png";
  EXPECT_TRUE(SavePng(image, path));
  return ReadFile(path);
}

std::map<std::string, std::string> MarkerGame() {
  return {{"data/wrap.lua", kWrapScript},
          {"data/field.png", SolidPng(255, 255, 255)},
          {"data/first.png", SolidPng(255, 0, 0)},
          {"data/last.png", SolidPng(0, 0, 255)},
          {"main.lua",
           "local field = Sprite_Make('field')\n"
           "field:Move(0, 0, 750, 1000)\n"
           "local first = Sprite_Make('first')\n"
           "first:Move(0, 0, 60, 60)\n"
           "first:SetLayer(1)\n"
           "local last = Sprite_Make('last')\n"
           "last:Move(690, 940, 750, 1000)\n"
           "last:SetLayer(1)\n"
           "function loop(ms) end\n"}};
}

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  std::string Text() const {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
  }
};

// The client area of the window, in screen pixels.
Rect ClientArea(const std::string& id) {
  Rect r;
  std::string info = Shell("xwininfo -id " + id +
                           " | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}"
                           " /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'");
  sscanf(info.c_str(), "%d %d %d %d", &r.x, &r.y, &r.width, &r.height);
  return r;
}

// What the screen shows of the game: the client area and the picture in it, and whether the
// picture is whole, undistorted and as large as the client area allows. Empty `fault` = all good.
struct View {
  Rect client, picture;
  std::string fault;
};

View Look(const std::string& id, const std::string& path) {
  View v;
  v.client = ClientArea(id);
  Shell("import -window root -depth 8 rgb:" + path);
  std::string rgb = ReadFile(path);
  if (rgb.size() != (size_t)kScreenWidth * kScreenHeight * 3) {
    v.fault = "no screenshot";
    return v;
  }
  auto at = [&](int x, int y) {
    size_t i = ((size_t)y * kScreenWidth + x) * 3;
    return (unsigned char)rgb[i] << 16 | (unsigned char)rgb[i + 1] << 8 | (unsigned char)rgb[i + 2];
  };
  const Rect& c = v.client;
  if (c.width <= 0 || c.x < 0 || c.y < 0 || c.x + c.width > kScreenWidth || c.y + c.height > kScreenHeight) {
    v.fault = "the window " + c.Text() + " is not all on the screen";
    return v;
  }
  // The picture: whatever is not black inside the client area.
  int x0 = c.x + c.width, y0 = c.y + c.height, x1 = -1, y1 = -1;
  for (int y = c.y; y < c.y + c.height; ++y)
    for (int x = c.x; x < c.x + c.width; ++x)
      if (at(x, y) != 0) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (x1 < 0) {
    v.fault = "nothing drawn";
    return v;
  }
  v.picture = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  const Rect& p = v.picture;
  std::ostringstream fault;
  double aspect = (double)p.width / p.height;
  if (std::fabs(aspect - 0.75) > 0.01) fault << "aspect " << aspect << "; ";
  // Markers 60 units wide at both corners: look 2 % in from each corner.
  int dx = p.width / 50, dy = p.height / 50;
  if (at(x0 + dx, y0 + dy) != 0xff0000) fault << "no red top-left marker; ";
  if (at(x1 - dx, y1 - dy) != 0x0000ff) fault << "no blue bottom-right marker; ";
  if (at(x0 + p.width / 2, y0 + p.height / 2) != 0xffffff) fault << "no white field in the middle; ";
  bool fills = std::abs(p.width - c.width) <= 1 || std::abs(p.height - c.height) <= 1;
  if (!fills) fault << "smaller than the window allows; ";
  int left = x0 - c.x, right = c.x + c.width - 1 - x1, top = y0 - c.y, bottom = c.y + c.height - 1 - y1;
  if (std::abs(left - right) > 1 || std::abs(top - bottom) > 1) fault << "not centred; ";
  v.fault = fault.str();
  if (!v.fault.empty()) v.fault = "picture " + p.Text() + " in " + c.Text() + ": " + v.fault;
  return v;
}

struct Step {
  const char* name;
  std::string command;  // with ID for the window id
  std::function<bool(const Rect& client)> reached;
};

// Runs each step, then waits (generously: the machine may be loaded) until the window has
// reached the step's state and shows a good picture; the last view of each step is kept.
std::vector<View> Drive(const std::string& id, const std::vector<Step>& steps, const std::string& dir) {
  std::vector<View> views;
  for (const Step& step : steps) {
    std::string command = step.command;
    for (size_t at; (at = command.find("ID")) != std::string::npos;) command.replace(at, 2, id);
    if (!command.empty()) Shell(command);
    View v;
    for (int i = 0; i < 300; ++i) {
      v = Look(id, dir + "/screen.rgb");
      if (step.reached(v.client) && v.fault.empty()) break;
      usleep(200000);
    }
    views.push_back(v);
  }
  return views;
}

class WindowX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start()) << "cannot start Xvfb";
    ASSERT_TRUE(server_.StartWindowManager()) << "cannot start openbox";
  }
  void TearDown() override { server_.Stop(); }

  // Runs the marker game with `args` through `steps` and checks every step's view.
  void Play(const std::vector<std::string>& args, const std::vector<Step>& steps) {
    std::string id, dir = MakeScratchDirectory();
    std::vector<View> views;
    std::thread driver([&]() {
      id = Shell("timeout 60 xdotool search --sync --name '^Tarnwick$' | head -1");
      if (id.empty()) return;
      views = Drive(id, steps, dir);
      SendCloseRequest(server_.display(), id);
    });
    GameResult r = RunGame(MarkerGame(), args, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server_.display()}}, 300);
    driver.join();
    ASSERT_FALSE(id.empty()) << "no game window\n" << r.out;
    EXPECT_EQ(r.exit_code, 0) << r.out;
    ASSERT_EQ(views.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(steps[i].name);
      EXPECT_TRUE(steps[i].reached(views[i].client)) << "window " << views[i].client.Text();
      EXPECT_EQ(views[i].fault, "");
    }
  }

  XServer server_;
};

bool Is(const Rect& c, int width, int height) { return c.width == width && c.height == height; }

}  // namespace

TEST_F(WindowX, WholePictureThroughMaximiseRestoreMinimiseAndAnOversizedRequest) {
  Play({}, {
      {"as created", "", [](const Rect& c) { return Is(c, 560, 750); }},
      {"maximised: black bars left and right",
       "wmctrl -i -r ID -b add,maximized_vert,maximized_horz", [](const Rect& c) { return c.width > 1000; }},
      {"restored", "wmctrl -i -r ID -b remove,maximized_vert,maximized_horz",
       [](const Rect& c) { return Is(c, 560, 750); }},
      {"minimised and back", "xdotool windowminimize --sync ID; wmctrl -i -a ID",
       [](const Rect& c) { return Is(c, 560, 750); }},
      // Kept in shape, it would be taller than the screen: it is made as large as the screen
      // takes instead.
      {"asked for 1200 x 1000", "xdotool windowsize ID 1200 1000",
       [](const Rect& c) { return c.height > 900 && c.width < 800; }},
  });
}

TEST_F(WindowX, FullScreenFromTheStartAndF11SwitchesBackAndForth) {
  Play({"--fullscreen"}, {
      {"full screen", "", [](const Rect& c) { return Is(c, kScreenWidth, kScreenHeight); }},
      {"F11: the window as created", "xdotool windowfocus --sync ID key F11", [](const Rect& c) { return Is(c, 560, 750); }},
      {"F11: full screen again", "xdotool windowfocus --sync ID key F11",
       [](const Rect& c) { return Is(c, kScreenWidth, kScreenHeight); }},
  });
}
