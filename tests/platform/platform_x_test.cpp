// The window and its input against a real X server (an Xvfb of the test's own): the game's
// window title, size, size correction and close button seen from outside with xdotool and
// xwininfo, and input records made from real X events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "assets/Image.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "GameRun.h"
#include "platform/Os.h"
#include "XClose.h"
#include "XServer.h"

namespace {

// The server of a test that started the hub must outlive the hub's clean-up at exit, which
// still talks to it; atexit handlers run in reverse order of registration.
XServer gServerToStopAtExit;

void StopServerAtExit() { gServerToStopAtExit.Stop(); }

class XvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start()) << "cannot start Xvfb";
    display_ = server_.display();
  }

  void TearDown() override {
    if (server_.pid() != gServerToStopAtExit.pid()) server_.Stop();
  }

  // Starts the hub and a window in this process on the X server. The hub lives as long as the
  // process, on the server of the first test that started it: later tests move to that server.
  void StartWindow(const std::string& title) {
    // The hub has threads (from this test or an earlier one), which a forked death test would lack;
    // every test starts with GoogleTest's own setting again.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    if (system()) {
      server_.Stop();
      server_ = gServerToStopAtExit;
      display_ = server_.display();
      setenv("DISPLAY", display_.c_str(), 1);
    } else {
      setenv("SDL_VIDEODRIVER", "x11", 1);
      setenv("TARNWICK_UNATTENDED", "1", 1);
      gServerToStopAtExit = server_;
      atexit(StopServerAtExit);
      System::Init();
    }
    window()->SetTitle(title);
    ASSERT_TRUE(window()->Create(256, 128, false, QuibWindowSettings()));
  }

  XServer server_;
  std::string display_;
};

struct Geometry {
  int width = -1, height = -1;
};

Geometry WindowGeometry(const std::string& id) {
  std::string info = Shell("xwininfo -id " + id);
  Geometry g;
  size_t w = info.find("Width: "), h = info.find("Height: ");
  if (w != std::string::npos) g.width = atoi(info.c_str() + w + 7);
  if (h != std::string::npos) g.height = atoi(info.c_str() + h + 8);
  return g;
}

}  // namespace

TEST_F(XvfbTest, GameWindowTitleSizeSizeCorrectionAndCloseButton) {
  std::string id, name;
  Geometry created, corrected;
  std::thread driver([&]() {
    id = Shell("timeout 20 xdotool search --sync --name '^Tarnwick$' | head -1");
    if (id.empty()) return;
    name = Shell("xdotool getwindowname " + id);
    created = WindowGeometry(id);
    Shell("xdotool windowsize " + id + " 50 50");
    // Wait for the game to answer the 50 x 50 size with a valid one.
    for (int i = 0; i < 1000; ++i) {
      corrected = WindowGeometry(id);
      if (corrected.width == 128 && corrected.height == 171) break;
      usleep(10000);
    }
    SendCloseRequest(display_, id);
  });
  GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", "function loop(ms) end\n"}}, {},
                         {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", display_}}, 40);
  driver.join();
  ASSERT_FALSE(id.empty()) << r.out << r.err;
  EXPECT_EQ(name, "Tarnwick");
  EXPECT_EQ(created.width, 560);
  EXPECT_EQ(created.height, 750);
  EXPECT_EQ(corrected.width, 128) << "50 x 50 is undone at the next frame";
  EXPECT_EQ(corrected.height, 171);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> m = r.Messages();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.back(), "exiting");
}

TEST_F(XvfbTest, RealKeyAndMouseEventsBecomeRecordsInOrder) {
  StartWindow("input-probe");
  std::vector<OsKeyEvent> records;
  auto pump = [&]() {
    Os::PumpMessages();
    std::vector<OsKeyEvent> batch;
    Os::GetInputEvents(window()->GetOsData(), &batch);
    records.insert(records.end(), batch.begin(), batch.end());
  };
  std::string id = Shell("timeout 20 xdotool search --sync --name '^input-probe$' | head -1");
  ASSERT_FALSE(id.empty());
  Shell("xdotool windowfocus --sync " + id);
  // Let the focus change reach the window before the keys do.
  for (int i = 0; i < 200; ++i) {
    pump();
    bool in_focus, changed;
    Os::GetFocusState(window()->GetOsData(), &in_focus, &changed);
    if (changed && in_focus) break;
    Os::Sleep(10);
  }
  records.clear();
  Shell("xdotool mousemove --window " + id +
      " 10 12 key a keydown Shift_L keyup Shift_L key b click 1 click 3 click 4 keydown KP_Enter keyup KP_Enter");

  const std::vector<std::pair<int, float>> expected = {
      {'a', 1}, {'a', 0}, {kKeyLeftShift, 1}, {kKeyLeftShift, 0}, {'b', 1}, {'b', 0},
      {kKeyMouseButton1, 1}, {kKeyMouseButton1, 0}, {kKeyMouseButton1 + 1, 1}, {kKeyMouseButton1 + 1, 0},
      {kKeyMouseWheelUp, 1}, {kKeyMouseWheelUp, 0}, {kKeyPadEnter, 1}, {kKeyPadEnter, 0}};
  std::vector<std::pair<int, float>> keys;
  for (int i = 0; i < 500 && keys.size() < expected.size(); ++i) {
    Os::Sleep(10);
    pump();
    keys.clear();
    for (const OsKeyEvent& e : records)
      if (e.key != kNoKey) keys.push_back({e.key.index, e.amount});
  }
  EXPECT_EQ(keys, expected);

  int x, y;
  Os::GetWindowPosition(window()->GetOsData(), &x, &y);
  bool moved = false;
  for (size_t i = 0; i < records.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(records[i].time, records[i - 1].time) << "record " << i;
    }
    if (records[i].key == kNoKey && (records[i].dx != 0 || records[i].dy != 0)) moved = true;
    if (records[i].key == MouseButtonKey(0)) {
      EXPECT_EQ(records[i].cursor_x - x, 10);
      EXPECT_EQ(records[i].cursor_y - y, 12);
    }
  }
  EXPECT_TRUE(moved) << "the pointer's move is a motion record";
  // Every batch ends with the state record.
  EXPECT_EQ(records.back().key, kNoKey);
  EXPECT_EQ(records.back().amount, 0);
}

TEST_F(XvfbTest, IconIsTransparentWhereAlphaIsZero) {
  StartWindow("icon-probe");
  // 16 x 16 at 32 bits, shown at 32 x 32: each pixel covers two. The first is half-transparent
  // red (shown opaque), the second green with alpha 0 (shown transparent, colour dropped).
  std::vector<unsigned char> pixels(16 * 16 * 4, 255);
  const unsigned char first[8] = {255, 0, 0, 128, 0, 255, 0, 0};
  std::copy(first, first + 8, pixels.begin());
  Image image(pixels.data(), 16, 16, 32);
  window()->SetIcon(&image);
  Os::PumpMessages();
  std::string id = Shell("timeout 20 xdotool search --sync --name '^icon-probe$' | head -1");
  // Width, height, then ARGB pixels from the top-left.
  std::string format = " -notype -f _NET_WM_ICON 32x ' $0, $1, $2, $3, $4, $5, $6' _NET_WM_ICON";
  EXPECT_EQ(Shell("xprop -id " + id + format),
            "_NET_WM_ICON 0x20, 0x20, 0xffff0000, 0xffff0000, 0x0, 0x0, 0xffffffff");

  // A recreated window gets the icon again; no image clears it.
  QuibWindowSettings other;
  other.stencil_bits = 1;
  ASSERT_TRUE(window()->Create(256, 128, false, other));
  Os::PumpMessages();
  id = Shell("timeout 20 xdotool search --sync --name '^icon-probe$' | head -1");
  EXPECT_EQ(Shell("xprop -id " + id + format),
            "_NET_WM_ICON 0x20, 0x20, 0xffff0000, 0xffff0000, 0x0, 0x0, 0xffffffff");
  window()->SetIcon(0);
  Os::PumpMessages();
  EXPECT_EQ(Shell("xprop -id " + id + format), "_NET_WM_ICON 0x20, 0x20, 0x0, 0x0, 0x0, 0x0, 0x0");
}

TEST_F(XvfbTest, FullScreenModesOfTheDisplay) {
  StartWindow("modes-probe");
  typedef std::vector<std::pair<int, int>> Modes;
  EXPECT_EQ(system()->GetFullScreenModes(0, 0), (Modes{{1280, 1024}}));
  EXPECT_EQ(system()->GetFullScreenModes(1280, 1024), (Modes{{1280, 1024}}));
  EXPECT_EQ(system()->GetFullScreenModes(1281, 0), Modes());
}

TEST_F(XvfbTest, MouseMovesToDesktopPixels) {
  StartWindow("mouse-probe");
  Os::SetMousePosition(345, 678);
  Os::PumpMessages();
  EXPECT_EQ(Shell("xdotool getmouselocation | cut -d' ' -f1,2"), "x:345 y:678");
}

// Xlib ends the process when its connection goes, while scene objects are alive: its own line and
// exit code, and nothing else.
TEST_F(XvfbTest, LostConnectionEndsWithXlibsExitCodeAndNothingElse) {
  std::string id;
  std::thread driver([&]() {
    id = Shell("timeout 20 xdotool search --sync --name '^Tarnwick$' | head -1");
    if (!id.empty()) Shell("xdotool windowkill " + id);
  });
  GameResult r = RunGame({{"data/wrap.lua", kWrapScript},
                          {"main.lua", "keep = {Circle_Make(), Text_Make('left behind'), Fader_Make()}\n"
                                       "function loop(ms) end\n"}},
                         {"--noreport"}, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", display_}}, 40);
  driver.join();
  ASSERT_FALSE(id.empty()) << r.out << r.err;
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  // Xlib's own words, which differ from one event to the next, name the display.
  EXPECT_NE(r.err.find(display_), std::string::npos) << r.err;
  EXPECT_EQ(r.Find("wut wut"), -1) << r.out;
  for (const char* bad : {"malloc", "corrupted", "free()"}) EXPECT_EQ(r.err.find(bad), std::string::npos) << r.err;
}

TEST_F(XvfbTest, RunRecordedWithRealKeysReplaysOffScreenIdentically) {
  // Every pass prints its milliseconds and what the script's key polls say.
  const char* main_lua =
      "passes = 0\n"
      "local function keys(id) return tostring(IsKeyDownFrame(id)) .. '/' .. tostring(WasKeyPressed_Frame(id)) end\n"
      "function loop(ms)\n"
      "  passes = passes + 1\n"
      "  print('pass ' .. passes .. ' ms ' .. ms .. ' a ' .. keys('a') .. ' left ' .. keys('arrow_left'))\n"
      "end\n";
  std::string id;
  std::thread driver([&]() {
    // xdotool's search can fail on a window that vanishes while it looks (SDL makes short-lived
    // ones while it starts); a second search finds the game's.
    for (int attempt = 0; attempt < 3 && id.empty(); ++attempt)
      id = Shell("timeout 20 xdotool search --sync --name '^Tarnwick$' 2>/dev/null | head -1");
    if (id.empty()) return;
    Shell("xdotool windowfocus --sync " + id);
    Shell("xdotool mousemove --window " + id + " 30 40 key a sleep 0.1 keydown Left sleep 0.3 keyup Left click 1");
    usleep(300000);
    SendCloseRequest(display_, id);
  });
  GameResult recorded = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", main_lua}}, {"--record=run.rec"},
                                {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", display_}}, 40);
  driver.join();
  ASSERT_FALSE(id.empty()) << recorded.out << recorded.err;
  ASSERT_EQ(recorded.exit_code, 0) << recorded.out << recorded.err;
  std::string recording = ReadFile(recorded.dir + "/run.rec");
  // The keys went into the recording: 'a' (97) and the left arrow pressed, the left button too.
  for (const std::string& press : std::vector<std::string>{"\n97 -1 1 ", "\n" + std::to_string(kKeyLeft) + " -1 1 ",
                                                           "\n" + std::to_string(kKeyMouseButton1) + " -1 1 "})
    EXPECT_NE(recording.find(press), std::string::npos) << press << "\n" << recording;

  GameResult replayed = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", main_lua}},
                                {"--replay=" + recorded.dir + "/run.rec", "--record=again.rec"});
  EXPECT_EQ(replayed.exit_code, 0) << replayed.out << replayed.err;
  auto printed = [](const GameResult& r) {
    std::vector<std::string> lines;
    for (const std::string& m : r.Messages())
      if (m.compare(0, 5, "pass ") == 0) lines.push_back(m);
    return lines;
  };
  EXPECT_GT(printed(recorded).size(), 10u);
  // The keys reached the script, so the comparison below covers key states too.
  std::string all;
  for (const std::string& line : printed(recorded)) all += line + "\n";
  EXPECT_NE(all.find(" a true/true "), std::string::npos) << all;
  EXPECT_NE(all.find(" left true/true\n"), std::string::npos) << all;
  EXPECT_NE(all.find(" left true/false\n"), std::string::npos) << "held across frames:\n" << all;
  EXPECT_EQ(printed(replayed), printed(recorded));
  EXPECT_EQ(ReadFile(replayed.dir + "/again.rec"), recording) << "the replay took exactly the recorded input";
}

TEST_F(XvfbTest, ScriptKeyPollsFollowRealKeys) {
  // The script marks its progress with files the driver waits for.
  std::string marks = MakeScratchDirectory();
  std::string main_lua =
      "local marks = '" + marks + "/'\n"
      "local function mark(name) local f = io.open(marks .. name, 'w'); f:close() end\n"
      "local n = {pressed = 0, down = 0, capital = 0, zmismatch = 0, z = 0, xpressed = 0, xdown = 0}\n"
      "function loop(ms)\n"
      "  if WasKeyPressed_Frame('f') then mark('keys') end\n"
      "  if WasKeyPressed_Frame('enter') then n.pressed = n.pressed + 1 end\n"
      "  if IsKeyDownFrame('enter') then n.down = n.down + 1 end\n"
      "  if IsKeyDownFrame('Enter') or WasKeyPressed_Frame('Enter') then n.capital = n.capital + 1 end\n"
      "  if IsKeyDownFrame('z') ~= IsKeyDownFrame('zebra') or\n"
      "     WasKeyPressed_Frame('z') ~= WasKeyPressed_Frame('zoo') then n.zmismatch = n.zmismatch + 1 end\n"
      "  if IsKeyDownFrame('zebra') then n.z = n.z + 1 end\n"
      "  if WasKeyPressed_Frame('x') then n.xpressed = n.xpressed + 1 end\n"
      "  if IsKeyDownFrame('x') then n.xdown = n.xdown + 1 end\n"
      "  if WasKeyPressed_Frame('s') then\n"
      // A long frame: the x key goes down and up before the next one.
      "    mark('stalling')\n"
      "    local t = os.time()\n"
      "    while os.time() - t < 4 do end\n"
      "  end\n"
      "  if WasKeyPressed_Frame('q') then\n"
      "    print(string.format('pressed %d down %d capital %d zmismatch %d z %d xpressed %d xdown %d',\n"
      "      n.pressed, n.down, n.capital, n.zmismatch, n.z, n.xpressed, n.xdown))\n"
      "    TriggerExit()\n"
      "  end\n"
      "end\n";
  auto wait_for = [&](const std::string& name, int ms) {
    for (int i = 0; i < ms / 10 && !FileExists(marks + "/" + name); ++i) usleep(10000);
    return FileExists(marks + "/" + name);
  };
  std::string id;
  bool stalled = false;
  std::atomic<bool> finished(false);
  std::thread driver([&]() {
    id = Shell("timeout 20 xdotool search --sync --name '^Tarnwick$' | head -1");
    if (id.empty()) return;
    Shell("xdotool windowfocus --sync " + id);
    // Keys reach the script once the focus change has passed (it resets the keys of the frame
    // it reaches).
    bool keys = false;
    for (int i = 0; i < 60 && !keys; ++i) {
      Shell("xdotool key f");
      keys = wait_for("keys", 500);
    }
    if (!keys) {
      SendCloseRequest(display_, id);
      return;
    }
    Shell("xdotool keydown Return sleep 1.5 keyup Return");
    Shell("xdotool key z sleep 0.3 keydown z sleep 0.3 keyup z");
    Shell("xdotool key s");
    stalled = wait_for("stalling", 30000);
    Shell("xdotool key x");
    usleep(5000000);
    Shell("xdotool key q");
    // Should the game not end on its own, close it.
    for (int i = 0; i < 4000 && !finished; ++i) usleep(10000);
    if (!finished) SendCloseRequest(display_, id);
  });
  GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", main_lua}}, {},
                         {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", display_}}, 90);
  finished = true;
  driver.join();
  ASSERT_FALSE(id.empty()) << r.out << r.err;
  EXPECT_TRUE(stalled);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  int i = r.Find("pressed ");
  ASSERT_GE(i, 0) << r.out;
  int pressed = -1, down = -1, capital = -1, zmismatch = -1, z = -1, xpressed = -1, xdown = -1;
  sscanf(r.Messages()[i].c_str(), "pressed %d down %d capital %d zmismatch %d z %d xpressed %d xdown %d", &pressed,
         &down, &capital, &zmismatch, &z, &xpressed, &xdown);
  EXPECT_EQ(pressed, 1) << "one new press while Enter is held, auto-repeats aside";
  EXPECT_GE(down, 3) << "Enter is down in every frame of the 1.5 s";
  EXPECT_EQ(capital, 0) << "\"Enter\" names no key";
  EXPECT_EQ(zmismatch, 0) << "\"z\" and \"zebra\" ask about the same key";
  EXPECT_GE(z, 2);
  EXPECT_EQ(xpressed, 1);
  EXPECT_EQ(xdown, 1) << "a press and release between two frames counts as down in one frame";
}

TEST_F(XvfbTest, ComposeFileSettingReachesTheScriptsAsThePlayerLeftIt) {
  // The video start swaps the compose file setting for its own while it runs; the game's
  // scripts, and every program the game starts, see the player's.
  const char* main_lua =
      "print('compose ' .. tostring(os.getenv('XCOMPOSEFILE')))\n"
      "function loop(ms) TriggerExit() end\n";
  unsetenv("XCOMPOSEFILE");
  for (const std::string& setting : {std::string(), std::string("/home/player/.XCompose")}) {
    std::vector<std::pair<std::string, std::string>> env = {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", display_}};
    if (!setting.empty()) env.push_back({"XCOMPOSEFILE", setting});
    GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"main.lua", main_lua}}, {}, env, 40);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_GE(r.Find("compose " + (setting.empty() ? std::string("nil") : setting)), 0) << r.out;
  }
}
