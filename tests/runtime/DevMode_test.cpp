// Development mode (--dev) through the real executable: the error screen instead of the crash
// path, reloading on a saved script in the same process, the key ids it names, and, on an X
// server of the test's own with real keys, the error screen, F3's overlay and Escape.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/Image.h"
#include "assets/InputStream.h"
#include "GameRun.h"
#include "Sanitizers.h"
#include "SoundFixtures.h"
#include "XServer.h"

namespace {

std::string SolidPng(const char* colour) {
  std::string path = MakeScratchDirectory() + "/solid.png";
  if (system(("convert -size 4x4 xc:" + std::string(colour) + " PNG24:" + path).c_str()) != 0) return std::string();
  return ReadFile(path);
}

// The game's own picture: a red field over the whole window.
const char kRedField[] = "field = Sprite_Make('red'); field:Move(0, 0, 750, 1000)\n";

// The shares of a picture's pixels that are the game's red, black, and text: every text colour
// has some green, which neither the game nor the error screen's background has.
struct Look {
  double red = 0, black = 0, text = 0;
  bool IsGame() const { return red > 0.95; }
  // Black but for lines of text, nothing of the game left.
  bool IsErrorScreen() const { return red == 0 && black > 0.8 && text > 0.002; }
};

Look LookAt(const unsigned char* pixels, int count, int step) {
  Look look;
  for (int i = 0; i < count; ++i) {
    const unsigned char* p = pixels + i * step;
    look.red += p[0] == 255 && p[1] == 0 && p[2] == 0;
    look.black += p[0] + p[1] + p[2] == 0;
    look.text += p[1] > 60;
  }
  look.red /= count, look.black /= count, look.text /= count;
  return look;
}

// The game's --screenshot, which must be the whole window.
Look LookAtShot(const GameResult& r) {
  InputStream stream(r.dir + "/shot.png");
  std::unique_ptr<Image> shot(Image::Load(stream));
  if (!shot || shot->GetWidth() != 560 || shot->GetHeight() != 750) return Look();
  std::vector<unsigned char> rgb;
  for (int y = 0; y < 750; ++y)
    for (int x = 0; x < 560; ++x) rgb.insert(rgb.end(), shot->GetPixel(x, y), shot->GetPixel(x, y) + 3);
  return LookAt(rgb.data(), 560 * 750, 3);
}

const char* const kCrashLines[] = {"Error at", "wut wut", "Wrote debug dump to", "seriouslycrash"};

// Prints the process id, so that a reloaded game can tell it still runs in the same process.
const char kPrintPid[] = "print(NAME .. ' in ' .. io.open('/proc/self/stat'):read('*n'))\n";

}  // namespace

// Wherever a script fails, the game goes on with the error screen, and logs what it would have
// logged before its crash.
TEST(DevMode, ScriptErrorShowsTheErrorScreenInsteadOfTheCrash) {
  std::string red = SolidPng("red");
  ASSERT_FALSE(red.empty());
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    const char* text;  // in the log
    bool from_settings = false;  // --dev given by the settings file
  } cases[] = {
      {"no wrapper", {}, "cannot open zemble/wrap.lua"},
      {"the main script raises",
       {{"data/wrap.lua", kWrapScript}, {"main.lua", std::string(kRedField) + "error('main failed')\n"}},
       "main.lua:2: main failed"},
      {"loop_wrap raises",
       {{"data/wrap.lua", kWrapScript},
        {"main.lua", std::string(kRedField) + "n = 0\nfunction loop() n = n + 1; if n == 5 then error('boom') end end\n"}},
       "main.lua:3: boom"},
      {"loop_wrap raises, --dev from the settings file",
       {{"data/wrap.lua", kWrapScript},
        {"main.lua", std::string(kRedField) + "n = 0\nfunction loop() n = n + 1; if n == 5 then error('boom') end end\n"}},
       "main.lua:3: boom", true},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.files["data/red.png"] = red;
    std::map<std::string, std::string> dev_files = c.files;
    std::vector<std::string> args = {"--frames=40", "--screenshot=shot.png"};
    if (c.from_settings)
      dev_files["zemble/settings"] = "dev\n";
    else
      args.push_back("--dev");
    GameResult dev = RunGame(dev_files, args);
    EXPECT_EQ(dev.exit_code, 0) << dev.out << dev.err;
    int error = dev.Find(c.text);
    ASSERT_GE(error, 0) << dev.out;
    EXPECT_EQ(dev.Messages().back(), "exiting") << "the frame limit ended the game";
    for (const char* line : kCrashLines) EXPECT_EQ(dev.Find(line), -1) << line << " in:\n" << dev.out;
    EXPECT_TRUE(LookAtShot(dev).IsErrorScreen()) << dev.dir;

    // The same lines as without --dev, which then crashes.
    GameResult plain = RunGame(c.files, {"--noreport"});
    EXPECT_EQ(plain.exit_code, 1);
    std::vector<std::string> m = dev.Messages();
    std::vector<std::string> error_lines(m.begin() + error, m.end() - 1);
    EXPECT_EQ(plain.MissingInOrder(error_lines), "") << "--dev:\n" << dev.out << "\nwithout:\n" << plain.out;
  }
}

namespace {

// The game's first version makes every kind of scene object, some that its interpreter never
// finalises among them, and plays a sound; then it changes the picture and the sound and saves
// the second version, whose main script fails; a helper saves the third once the error screen
// shows, which shows the picture and plays the sound of the same names, and ends the game.
std::map<std::string, std::string> ReloadingGame() {
  return {
      {"data/wrap.lua", kWrapScript},
      {"data/picture.png", SolidPng("red")},
      {"blue.png", SolidPng("blue")},
      {"data/beep.wav", MakeWav(Tone(440, 300, 0.25f))},
      {"high.wav", MakeWav(Tone(1000, 300, 0.25f))},
      {"main.lua",
       std::string("NAME = 'first'\n") + kPrintPid +
           "field = Sprite_Make('picture'); field:Move(0, 0, 750, 1000)\n"
           "kept = {Circle_Make(), Text_Make('left behind'), Fader_Make()}\n"
           "kept[1]:Move(375, 500, 200); kept[3]:SetOpacity(0.5)\n"
           "local loose = Circle_Make(); loose:Move(375, 500, 300); debug.setmetatable(loose, nil)\n"
           "local twice = Text_Make('first'); twice:__init('second')\n"
           "PlaySound('beep')\n"
           "n = 0\n"
           "function loop()\n"
           "  n = n + 1\n"
           "  if n == 5 then\n"
           "    os.execute('cp blue.png data/picture.png; cp high.wav data/beep.wav; sh helper.sh & cp second.lua main.lua')\n"
           "  end\n"
           "end\n"},
      {"second.lua", std::string("NAME = 'second'\n") + kPrintPid + "io.open('failed', 'w'):close()\nerror('second fails')\n"},
      {"helper.sh", "while [ ! -e failed ]; do sleep 0.05; done\ncp third.lua main.lua\n"},
      {"third.lua",
       std::string("NAME = 'third'\n") + kPrintPid +
           "field = Sprite_Make('picture'); field:Move(0, 0, 750, 1000)\n"
           "PlaySound('beep')\n"
           "since = 0\nfunction loop(ms) since = since + ms; if since >= 600 then TriggerExit() end end\n"},
  };
}

// The log of a run of ReloadingGame: the three versions in the same process, no crash.
void ExpectThreeVersionsInOneProcess(const GameResult& r) {
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  int first = r.Find("first in ");
  ASSERT_GE(first, 0) << r.out;
  std::string pid = r.Messages()[first].substr(9);
  ExpectInOrder(r, {"first in " + pid, "Reloading: main.lua changed", "second in " + pid, "main.lua:4: second fails",
                    "Reloading: main.lua changed", "third in " + pid, "exiting"});
  for (const char* line : kCrashLines) EXPECT_EQ(r.Find(line), -1) << line << " in:\n" << r.out;
}

}  // namespace

TEST(DevMode, SavedScriptReloadsTheGameInTheSameProcess) {
  GameResult r = RunGame(ReloadingGame(), {"--dev", "--screenshot=shot.png"},
                         {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "audio.raw"}});
  ExpectThreeVersionsInOneProcess(r);
  for (const char* bad : {"malloc", "corrupted", "free()", "double free", "terminate called"})
    EXPECT_EQ((r.out + r.err).find(bad), std::string::npos) << bad << " in:\n" << r.out << r.err;
  // Blue from edge to edge: the picture was read again, and nothing of the first game is left
  // over it, not even the objects its interpreter never finalised.
  InputStream stream(r.dir + "/shot.png");
  std::unique_ptr<Image> shot(Image::Load(stream));
  ASSERT_TRUE(shot);
  int others = 0;
  for (int y = 0; y < shot->GetHeight(); ++y)
    for (int x = 0; x < shot->GetWidth(); ++x) {
      const unsigned char* p = shot->GetPixel(x, y);
      others += p[0] != 0 || p[1] != 0 || p[2] != 255;
    }
  EXPECT_EQ(others, 0) << r.dir;
  // The sound was read again too: the last tone played is the new file's.
  std::vector<float> out = ReadStereo16(ReadFile(r.dir + "/audio.raw"));
  std::vector<Burst> bursts = FindBursts(out);
  ASSERT_GE(bursts.size(), 2u);
  EXPECT_GT(ToneLevel(out, bursts.front(), 440), 0.15f);
  EXPECT_GT(ToneLevel(out, bursts.back(), 1000), 0.15f);
  EXPECT_LT(ToneLevel(out, bursts.back(), 440), 0.05f);
}

// The same under memcheck: the interpreters closed on the way, the objects they never
// finalised, and the pictures and sounds read again leave no invalid access and no leak.
TEST(DevMode, ReloadsLeaveNothingBehindUnderMemcheck) {
  SKIP_UNDER_ADDRESS_SANITIZER("memcheck");
  GameResult r = RunGame(ReloadingGame(),
                         {"--leak-check=full", "--errors-for-leak-kinds=definite,indirect", "--error-exitcode=99",
                          "--num-callers=40", "--gen-suppressions=all",
                          "--suppressions=" TARNWICK_VALGRIND_SUPPRESSIONS, GameExecutable(), "--dev"},
                         {}, 1700, "/usr/bin/valgrind");
  ExpectThreeVersionsInOneProcess(r);
  EXPECT_NE(r.err.find("ERROR SUMMARY: 0 errors"), std::string::npos) << r.err;
}

// Which changes reload: every .lua file under the game directory, by its time and its size; not
// other files, hidden ones, or those too deep down or too far into a crowd of folders. After a change that does not reload, the game
// waits until the runtime has looked twice, then changes main.lua, so the first reload names the
// file that caused it.
TEST(DevMode, ScriptChangesThatReload) {
  struct Case {
    const char* change;  // a shell command
    const char* reload;  // what the first reload names
    const char* logged = "";  // a message before it, if any
  } cases[] = {
      {"echo 'x = 1' >> main.lua", "main.lua changed"},
      {"touch -d 2001-01-01 lib/old.lua", "lib/old.lua changed"},
      {"echo 'y = 2' > lib/new.lua", "lib/new.lua added"},
      {"rm lib/old.lua", "lib/old.lua removed"},
      {"touch notes.txt data/wrap.luac", "main.lua changed"},
      {"mkdir .hidden && echo > .hidden/x.lua && echo > lib/.x.lua", "main.lua changed"},
      {"mkdir -p 1/2/3/4/5/6/7/8/9 && echo > 1/2/3/4/5/6/7/8/9/deep.lua", "main.lua changed"},
      // Past the first 1000 folders (the game directory, data, lib, many and 996 in many).
      {"mkdir many && cd many && seq 1001 | xargs mkdir && echo > 999/x.lua", "main.lua changed",
       "Watching scripts in the first 1000 folders of the game directory only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    GameResult r = RunGame(
        {{"data/wrap.lua", kWrapScript},
         {"lib/old.lua", "old = true\n"},
         {"main.lua", std::string("if io.open('changed') then print('reloaded'); TriggerExit() end\n"
                                  "n, since = 0, 0\n"
                                  "function loop(ms)\n"
                                  "  n, since = n + 1, since + ms\n"
                                  "  if n == 3 then io.open('changed', 'w'):close(); os.execute([[") +
                          c.change + "]]); since = 0 end\n"
                                     "  if n > 3 and since >= 1200 then since = -1e9; os.execute('echo >> main.lua') end\n"
                                     "end\n"}},
        {"--dev"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    int reload = r.Find("Reloading: ");
    ASSERT_GE(reload, 0) << r.out;
    EXPECT_EQ(r.Messages()[reload], std::string("Reloading: ") + c.reload) << r.out;
    if (*c.logged) {
      int logged = r.Find(c.logged);
      EXPECT_TRUE(logged >= 0 && logged < reload) << c.logged << " not before the reload in:\n" << r.out;
    }
    EXPECT_GE(r.Find("reloaded", reload), 0) << r.out;
  }
}

// A key id of more than one character that is none of the named keys means its first character;
// development mode says so, once per id.
TEST(DevMode, LongKeyIdIsNamedOnceInDevModeOnly) {
  struct Case {
    const char* id;
    bool dev;
    int warnings;
  } cases[] = {
      {"space", true, 1}, {"left", true, 1}, {"x", true, 0}, {" ", true, 0},
      {"arrow_left", true, 0}, {"enter", true, 0}, {"space", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.id + "'" + (c.dev ? " with --dev" : ""));
    std::string id = c.id;
    GameResult r = RunGame(
        {{"data/wrap.lua", kWrapScript},
         {"main.lua", "n = 0\nfunction loop()\n  n = n + 1\n  IsKeyDownFrame('" + id + "'); WasKeyPressed_Frame('" + id +
                          "')\n  if n == 3 then TriggerExit() end\nend\n"}},
        c.dev ? std::vector<std::string>{"--dev"} : std::vector<std::string>{});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    int warnings = 0;
    for (const std::string& m : r.Messages()) warnings += m.find("Key id \"" + id + "\"") != std::string::npos;
    EXPECT_EQ(warnings, c.warnings) << r.out;
    if (c.warnings) {
      std::string line = "Key id \"" + id + "\" is no key name: it means the key of its first character, \"" + id[0] + "\"";
      EXPECT_GE(r.Find(line), 0) << r.out;
    }
  }
}

namespace {

// The window's content as the X server holds it. A window that goes away meanwhile (a game that
// quits too early) can leave import waiting for it for good.
Look Screenshot(const std::string& id, const std::string& path) {
  int width = 0, height = 0;
  std::string size =
      Shell("timeout 10 xwininfo -id " + id + " | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'");
  sscanf(size.c_str(), "%d %d", &width, &height);
  Shell("timeout 10 import -window " + id + " -depth 8 rgb:" + path);
  std::string rgb = ReadFile(path);
  if (width <= 0 || rgb.size() != (size_t)width * height * 3) return Look();
  return LookAt(reinterpret_cast<const unsigned char*>(rgb.data()), width * height, 3);
}

// Takes screenshots until one satisfies `wanted` (a loaded machine may take long); the last one.
template <class Wanted>
Look WaitFor(const std::string& id, const std::string& path, Wanted wanted) {
  Look look;
  for (int i = 0; i < 300 && !wanted(look = Screenshot(id, path)); ++i) usleep(100000);
  return look;
}

}  // namespace

// A game author's session: the game runs, F3 shows the overlay and hides it again, a saved error
// brings up the error screen with the game still running, a saved fix brings the game back; then
// a version whose own Escape handler fails (its picture darkened, to tell it apart): that Escape
// brings up the error screen, and only the next one quits.
TEST(DevMode, AuthorsSessionWithRealKeys) {
  XServer server;
  ASSERT_TRUE(server.Start()) << "cannot start Xvfb";
  std::string red = SolidPng("red");
  ASSERT_FALSE(red.empty());
  auto version = [](const char* name, const char* loop, const char* extra = "") {
    return std::string("NAME = '") + name + "'\n" + kPrintPid + kRedField + extra + "function loop() " + loop +
           " end\n";
  };
  std::string id, pid, dir, shots = MakeScratchDirectory() + "/screen.rgb";
  Look game, overlay, without_overlay, error, fixed, darkened, second_error;
  bool alive_on_error_screen = false, alive_after_games_escape = false;
  std::thread driver([&]() {
    id = Shell("timeout 30 xdotool search --sync --name '^Tarnwick$' | head -1");
    if (id.empty()) return;
    pid = Shell("xdotool getwindowpid " + id);
    dir = Shell("readlink /proc/" + pid + "/cwd");
    Shell("xdotool windowfocus --sync " + id);
    game = WaitFor(id, shots, [](const Look& l) { return l.IsGame(); });
    Shell("xdotool key F3");
    overlay = WaitFor(id, shots, [](const Look& l) { return l.red > 0.9 && l.text > 0.0005; });
    Shell("xdotool key F3");
    without_overlay = WaitFor(id, shots, [](const Look& l) { return l.red > 0.9999; });
    WriteFile(dir + "/main.lua", version("broken", "error('saved a mistake')"));
    error = WaitFor(id, shots, [](const Look& l) { return l.IsErrorScreen(); });
    alive_on_error_screen = Shell("kill -0 " + pid + " && echo alive") == "alive";
    WriteFile(dir + "/main.lua", version("fixed", ""));
    fixed = WaitFor(id, shots, [](const Look& l) { return l.IsGame(); });
    WriteFile(dir + "/main.lua", version("escape fails", "if WasKeyPressed_Frame('\\27') then error('escape failed') end",
                                         "Fader_Make():SetOpacity(0.5)\n"));
    darkened = WaitFor(id, shots, [](const Look& l) { return l.red == 0 && l.black == 0; });
    Shell("xdotool key Escape");
    second_error = WaitFor(id, shots, [](const Look& l) { return l.IsErrorScreen(); });
    alive_after_games_escape = Shell("kill -0 " + pid + " && echo alive") == "alive";
    Shell("xdotool key Escape");
  });
  GameResult r = RunGame({{"data/wrap.lua", kWrapScript}, {"data/red.png", red}, {"main.lua", version("first", "")}},
                         {"--dev"}, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server.display()}}, 120);
  driver.join();
  server.Stop();

  ASSERT_FALSE(id.empty()) << "no game window\n" << r.out;
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(game.IsGame());
  EXPECT_TRUE(overlay.red > 0.9 && overlay.text > 0.0005) << "text over the game";
  EXPECT_GT(without_overlay.red, 0.9999);
  EXPECT_TRUE(error.IsErrorScreen());
  EXPECT_TRUE(alive_on_error_screen);
  EXPECT_TRUE(fixed.IsGame());
  EXPECT_TRUE(darkened.red == 0 && darkened.black == 0);
  EXPECT_TRUE(second_error.IsErrorScreen());
  EXPECT_TRUE(alive_after_games_escape);
  ExpectInOrder(r, {"first in " + pid, "Reloading: main.lua changed", "broken in " + pid, "saved a mistake",
                    "Reloading: main.lua changed", "fixed in " + pid, "Reloading: main.lua changed",
                    "escape fails in " + pid, "escape failed", "exiting"});
  for (const char* line : kCrashLines) EXPECT_EQ(r.Find(line), -1) << line << " in:\n" << r.out;
}
