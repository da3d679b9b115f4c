// The demo game as a player meets it: the real executable on a real X server, keys pressed with
// xdotool, the window's picture read back from the server; and whole games played off screen
// at high speed with the keys coming from a plan, through every screen and back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "GameRun.h"
#include "XServer.h"

namespace {

// Every file of the game directory the build assembled.
std::map<std::string, std::string> DemoFiles() {
  std::map<std::string, std::string> files;
  namespace fs = std::filesystem;
  for (const auto& entry : fs::recursive_directory_iterator(TARNWICK_DEMO_DIR)) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), TARNWICK_DEMO_DIR).string()] = ReadFile(entry.path().string());
  }
  return files;
}

struct Picture {
  int width = 0, height = 0;
  std::string rgb;  // rows of red, green, blue bytes

  // The colour at (x, y) as 0xrrggbb.
  int At(int x, int y) const {
    size_t i = ((size_t)y * width + x) * 3;
    return (unsigned char)rgb[i] << 16 | (unsigned char)rgb[i + 1] << 8 | (unsigned char)rgb[i + 2];
  }

  // The middle of the backdrop's moon, drawn to scale in a 560 x 750 window, is pale yellow;
  // behind the curtain that opens the game it is dark.
  bool MoonShows() const {
    if (width != 560 || rgb.size() != (size_t)width * height * 3) return false;
    int moon = At(488, 72), red = moon >> 16, green = moon >> 8 & 0xff, blue = moon & 0xff;
    return red > 220 && green > 210 && blue > 150 && blue < red;
  }

  // How many different colours it shows: a handful means a blank or cleared window.
  size_t Colours() const {
    std::set<int> seen;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) seen.insert(At(x, y));
    return seen.size();
  }
};

// The window's content as the X server holds it.
Picture Screenshot(const std::string& id, const std::string& path) {
  Picture p;
  std::string size = Shell("xwininfo -id " + id + " | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'");
  sscanf(size.c_str(), "%d %d", &p.width, &p.height);
  Shell("import -window " + id + " -depth 8 rgb:" + path);
  p.rgb = ReadFile(path);
  return p;
}

}  // namespace

TEST(Demo, PlaysWithRealKeysThroughResizeAndFocusLossAndQuitsOnEscape) {
  XServer server;
  ASSERT_TRUE(server.Start()) << "cannot start Xvfb";
  std::string id, dir = MakeScratchDirectory();
  Picture title, playing, later, resized;
  bool alive_before_escape = false;
  std::thread driver([&]() {
    id = Shell("timeout 20 xdotool search --sync --name '^Tarnwick$' | head -1");
    if (id.empty()) return;
    Shell("xdotool windowfocus --sync " + id);
    // The title fades in.
    for (int i = 0; i < 100 && !title.MoonShows(); ++i) {
      usleep(100000);
      title = Screenshot(id, dir + "/title.rgb");
    }
    Shell("xdotool key Return");
    sleep(2);  // the curtain rises on the first wave
    Shell("xdotool keydown space keydown Left sleep 0.6 keyup Left keydown Up sleep 0.4 keyup Up"
          " keydown Right sleep 0.8 keyup Right keyup space");
    playing = Screenshot(id, dir + "/playing.rgb");
    usleep(500000);
    later = Screenshot(id, dir + "/later.rgb");
    Shell("xdotool windowsize " + id + " 300 300");
    Shell("xdotool keydown space keydown Down sleep 1 keyup Down keyup space");
    resized = Screenshot(id, dir + "/resized.rgb");
    // Another window takes the focus for a while; it goes away with the server.
    Shell("xmessage -name elsewhere elsewhere >/dev/null 2>&1 &");
    std::string other = Shell("timeout 10 xdotool search --sync --classname '^elsewhere$' | head -1");
    Shell("xdotool windowfocus --sync " + other + " sleep 1 windowfocus --sync " + id + " sleep 0.5");
    alive_before_escape = !Shell("xdotool search --name '^Tarnwick$'").empty();
    Shell("xdotool key Escape");
  });
  GameResult r = RunGame(DemoFiles(), {}, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server.display()}}, 60);
  driver.join();
  server.Stop();

  ASSERT_FALSE(id.empty()) << "no game window\n" << r.out;
  EXPECT_TRUE(alive_before_escape) << r.out;
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // "demo: play" shows that the real Return reached the script; "demo: quit" that Escape did,
  // after the focus came back.
  ExpectInOrder(r, {"demo: title", "demo: play", "demo: quit", "exiting"});
  EXPECT_EQ(r.Messages().back(), "exiting");

  for (const Picture* p : {&title, &playing, &later, &resized}) {
    ASSERT_EQ(p->rgb.size(), (size_t)p->width * p->height * 3);
    EXPECT_GT(p->Colours(), 200u) << "a drawn scene, not a cleared window";
  }
  EXPECT_TRUE(title.MoonShows()) << "the backdrop, drawn to scale";
  EXPECT_NE(title.rgb, playing.rgb);
  EXPECT_NE(playing.rgb, later.rgb) << "the game moves on by itself";
  // The window keeps its shape, smaller, and the game goes on drawing in it.
  EXPECT_LT(resized.width, 560);
  EXPECT_NEAR(resized.height * 560.0 / resized.width, 750, 4);
}

// The demo's own wrapper is replaced by one that runs twenty 50 ms steps a frame and presses keys
// from a plan: Enter on the title and on the first game-over card, Escape on the second; in a
// game, sparks and sweeps left and right for 20 seconds, then nothing until the enemies win.
// Fixed steps and a fixed seed make every run the same.
const char* kPlannedWrap = R"(
function core__loadfile(name)
  dofile(name)
  math.randomseed(7)
end

local screen, endings, play_time = "", 0, 0
local log = print
function print(line)
  if line == "demo: title" then screen = "title" end
  if line == "demo: play" then screen, play_time = "play", 0 end
  if line:find("^demo: game over") then screen, endings = "over", endings + 1 end
  log(line)
end

local pressed, held = {}, {}
function WasKeyPressed_Frame(id) return pressed[id] == true end
function IsKeyDownFrame(id) return held[id] == true or pressed[id] == true end

local quit, done = TriggerExit, false
function TriggerExit() done = true quit() end

local tick = 0
function loop_wrap(ms)
  for i = 1, 20 do
    if done then return end
    tick = tick + 1
    pressed, held = {}, {}
    if screen == "title" then
      pressed.enter = tick % 40 == 0
    elseif screen == "play" then
      play_time = play_time + 0.05
      if play_time < 20 then
        pressed[" "] = tick % 6 == 0
        held[tick % 40 < 20 and "arrow_left" or "arrow_right"] = true
      end
    elseif endings == 1 then
      pressed.enter = tick % 40 == 0
    else
      pressed["\27"] = tick % 40 == 0
    end
    step(0.05)
  end
end
)";

TEST(Demo, WholeGamesOffScreenFromTitleToGameOverAndAgain) {
  std::map<std::string, std::string> files = DemoFiles();
  files["data/wrap.lua"] = kPlannedWrap;
  GameResult r = RunGame(files, {}, {}, 120);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  ExpectInOrder(r, {"demo: title", "demo: play", "demo: game over", "demo: play", "demo: game over", "demo: quit",
                    "exiting"});
  // Sparks hit something in both games.
  for (int at = r.Find("demo: game over"); at >= 0; at = r.Find("demo: game over", at + 1))
    EXPECT_EQ(r.Messages()[at].find("score 0,"), std::string::npos) << r.Messages()[at];
}

// The demo's own wrapper, reporting every change of the score or the wave; once the firefly has
// hit something it leaves the file `scored`, which tells the player to stop.
std::string ReportingWrap(const std::string& scored) {
  return ReadFile(TARNWICK_DEMO_DIR "/data/wrap.lua") + R"(
local load = core__loadfile
function core__loadfile(name)
  load(name)
  local Play = require "play"
  local show = Play.show_score
  function Play:show_score()
    show(self)
    print("score " .. self.score .. ", wave " .. self.wave)
    if self.score > 0 and not scored then
      scored = true
      io.open(")" + scored + R"(", "w"):close()
    end
  end
end
)";
}

TEST(Demo, PlayedWithRealKeysReplaysOffScreenFrameByFrame) {
  std::string dir = MakeScratchDirectory(), scored = dir + "/scored";
  std::map<std::string, std::string> files = DemoFiles();
  files["data/wrap.lua"] = ReportingWrap(scored);
  XServer server;
  ASSERT_TRUE(server.Start()) << "cannot start Xvfb";
  std::string id;
  std::thread driver([&]() {
    id = Shell("timeout 20 xdotool search --sync --name '^Tarnwick$' | head -1");
    if (id.empty()) return;
    Shell("xdotool windowfocus --sync " + id + " key Return");
    // Enter again after each sweep starts the game should the title or a game-over card be up.
    for (int sweep = 0; sweep < 60 && !FileExists(scored); ++sweep)
      Shell("xdotool key Return keydown space keydown Left sleep 0.7 keyup Left keydown Right sleep 0.7"
            " keyup Right keyup space");
    Shell("xdotool key Escape");
  });
  GameResult recorded = RunGame(files, {"--record=" + dir + "/run.rec", "--screenshot=" + dir + "/recorded.png"},
                                {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server.display()}}, 240);
  driver.join();
  server.Stop();
  ASSERT_FALSE(id.empty()) << "no game window\n" << recorded.out;
  ASSERT_EQ(recorded.exit_code, 0) << recorded.out << recorded.err;
  ExpectInOrder(recorded, {"demo: title", "demo: play", "score 0, wave 1", "demo: quit"});
  ASSERT_TRUE(FileExists(scored)) << "the firefly never hit anything\n" << recorded.out;

  GameResult replayed = RunGame(files, {"--replay=" + dir + "/run.rec", "--screenshot=" + dir + "/replayed.png"}, {}, 240);
  EXPECT_EQ(replayed.exit_code, 0) << replayed.out << replayed.err;
  std::vector<std::string> printed = recorded.PrintedByFrame();
  EXPECT_EQ(replayed.PrintedByFrame(), printed);
  EXPECT_GT(printed.size(), 4u);
  std::string picture = ReadFile(dir + "/recorded.png");
  EXPECT_FALSE(picture.empty());
  EXPECT_TRUE(picture == ReadFile(dir + "/replayed.png")) << "the last frames differ";
}
