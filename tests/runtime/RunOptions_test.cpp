// The command line of the real executable: help and version, the game directory, the frame
// limit, the screenshot, the fixed time step and frame pacing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <regex>

#include "assets/Image.h"
#include "assets/InputStream.h"
#include "GameRun.h"

namespace {

// Prints every pass's milliseconds.
const char* kPrintingMain =
    "passes = 0\n"
    "function loop(ms) passes = passes + 1; print('pass ' .. passes .. ' ms ' .. ms) end\n";

std::map<std::string, std::string> Game(const std::string& main_lua, const std::string& dir = "") {
  return {{dir + "data/wrap.lua", kWrapScript}, {dir + "main.lua", main_lua}};
}

// The seconds in the log line of the message at `index`.
double SecondsAt(const GameResult& r, const std::string& message) {
  std::smatch m;
  std::regex line("\\[f[0-9]+ ([0-9.]+)s [^\\]]*\\] " + message + "\n");
  if (!std::regex_search(r.out, m, line)) return -1;
  return std::stod(m[1].str());
}

int CountMessages(const GameResult& r, const std::string& prefix) {
  int n = 0;
  for (const std::string& m : r.Messages()) n += m.compare(0, prefix.size(), prefix) == 0;
  return n;
}

// Reads the game's screenshot, which must be the whole 560 x 750 window.
void LoadShot(const GameResult& r, std::unique_ptr<Image>* shot) {
  InputStream stream(r.dir + "/shot.png");
  ASSERT_TRUE(stream.IsValid());
  shot->reset(Image::Load(stream));
  ASSERT_TRUE(*shot);
  ASSERT_EQ((*shot)->GetWidth(), 560);
  ASSERT_EQ((*shot)->GetHeight(), 750);
}

// Pixels of the shot whose colour is not (red, green, blue), nor opaque when `opaque` asks for it.
int PixelsOtherThan(const Image& shot, int red, int green, int blue, bool opaque) {
  int others = 0;
  for (int y = 0; y < 750; y++)
    for (int x = 0; x < 560; x++) {
      const unsigned char* p = shot.GetPixel(x, y);
      others += p[0] != red || p[1] != green || p[2] != blue || (opaque && shot.GetBpp() == 32 && p[3] != 255);
    }
  return others;
}

}  // namespace

TEST(CommandLine, HelpAndVersionAnswerAndExit) {
  // No game files at all: both answer before anything is read.
  GameResult r = RunGame({}, {"--help"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  for (const char* line : {"  --addr2line +Call addr2line for stack traces \\(default: false\\)\n",
                           "  --report +Attempt to report errors \\(default: true\\)\n",
                           "  --frames +End the game after this many frames \\(0: no limit\\) \\(default: 0\\)\n",
                           "  --fixed-step +Hand loop_wrap [^\n]*\\(default: 0\\)\n",
                           "  --screenshot +[^\n]*\\(default: none\\)\n",
                           "  --vsync +Wait for the display's refresh [^\n]*\\(default: true\\)\n",
                           "  --fullscreen +Start in full screen [^\n]*\\(default: false\\)\n",
                           "  --dev +Development mode: [^\n]*\\(default: false\\)\n", "  --version +",
                           "  --help +"})
    EXPECT_TRUE(std::regex_search(r.out, std::regex(line))) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("exiting"), std::string::npos);

  r = RunGame({}, {"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "tarnwick 1.0\n");
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, PositionalArgumentIsTheGameDirectory) {
  // The settings file is read inside the game directory too.
  std::map<std::string, std::string> files = Game(kPrintingMain, "game/");
  files["game/zemble/settings"] = "frames=2\n";
  files["game/" + std::string(kGameFontName)] = ReadFile(kStandInFontPath);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"game"}, {"--noreport", "game"}, {"game", "--noreport"}}) {
    GameResult r = RunGame(files, args);
    EXPECT_EQ(r.exit_code, 0) << testing::PrintToString(args) << r.out << r.err;
    EXPECT_EQ(CountMessages(r, "pass "), 2) << r.out;
  }

  GameResult r = RunGame(files, {"--frames=1", "nowhere"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tarnwick: cannot enter the game directory nowhere: No such file or directory\n");
  EXPECT_EQ(r.out.find("pass"), std::string::npos);

  // A second positional argument is a malformed flag.
  r = RunGame(files, {"game", "other"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_GE(r.Find("- argv[i][0] == '-' && argv[i][1] == '-'"), 0) << r.out;
}

TEST(CommandLine, FrameLimitEndsTheGameCleanly) {
  GameResult r = RunGame(Game(kPrintingMain), {"--frames=5"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(CountMessages(r, "pass "), 5);
  EXPECT_EQ(r.Messages().back(), "exiting");

  // The script's own exit still wins.
  r = RunGame(Game("function loop() TriggerExit() end\n"), {"--frames=5"});
  EXPECT_EQ(r.exit_code, 0);

  r = RunGame(Game(kPrintingMain), {"--frames=-1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tarnwick: --frames must not be negative\n");
}

TEST(CommandLine, FixedStepHandsTheSameMillisecondsAndPaces) {
  GameResult r = RunGame(Game(kPrintingMain), {"--frames=6", "--fixed-step=50"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  for (int pass = 1; pass <= 6; ++pass)
    EXPECT_GE(r.Find("pass " + std::to_string(pass) + " ms 50"), 0) << r.out;
  // Paced: five 50 ms periods lie between the first pass and the sixth. The log stamps come
  // after each frame's work, which the first frame has most of, so one period is left as slack.
  EXPECT_GE(SecondsAt(r, "pass 6 ms 50") - SecondsAt(r, "pass 1 ms 50"), 0.200) << r.out;
}

TEST(CommandLine, OffScreenRunsArePacedToSixtyFramesPerSecond) {
  GameResult r = RunGame(Game(kPrintingMain), {"--frames=31"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Without pacing an off-screen pass takes well under a millisecond.
  double first = SecondsAt(r, "pass 1 ms [0-9]+"), last = SecondsAt(r, "pass 31 ms [0-9]+");
  EXPECT_GE(last - first, 29 * 0.016) << r.out;
}

TEST(CommandLine, ScreenshotIsTheLastFrameAsPng) {
  GameResult r = RunGame(Game(kPrintingMain), {"--frames=3", "--screenshot=shot.png"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  std::unique_ptr<Image> shot;
  ASSERT_NO_FATAL_FAILURE(LoadShot(r, &shot));
  // Nothing on the scene: the whole frame is the clear colour, opaque black.
  EXPECT_EQ(PixelsOtherThan(*shot, 0, 0, 0, true), 0);
}

TEST(CommandLine, BadFilesAndNumbersAreRefusedBeforeTheGameStarts) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--screenshot=no/such/dir/shot.png"}, "tarnwick: cannot write the screenshot no/such/dir/shot.png: No such file or directory\n"},
      {{"--screenshot=data"}, "tarnwick: cannot write the screenshot data: Is a directory\n"},
      {{"--record=no/such/dir/r.rec"}, "tarnwick: no/such/dir/r.rec: cannot write the recording: No such file or directory\n"},
      {{"--record=data"}, "tarnwick: data: cannot write the recording: Is a directory\n"},
      {{"--fixed-step=3600001"}, "tarnwick: --fixed-step must be at most 3600000\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--frames=1");
    GameResult r = RunGame(Game(kPrintingMain), args);
    EXPECT_EQ(r.exit_code, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(CountMessages(r, "pass "), 0) << c.err;
  }

  // A number the flag cannot hold is a malformed flag (and --noreport after it still holds).
  GameResult r = RunGame(Game(kPrintingMain), {"--fixed-step=2147483648", "--noreport"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_GE(r.Find("- intFromText(eq, &value)"), 0) << r.out;
  EXPECT_EQ(r.Find("Wrote debug dump"), -1) << r.out;
  EXPECT_EQ(CountMessages(r, "pass "), 0);
}

TEST(CommandLine, RecordingWithStandardOutputClosedOrIntoAFileInUse) {
  // With standard output closed, the log must not end up in the recording: it replays.
  GameResult r = RunGame(Game(kPrintingMain), {"-c", "exec \"$0\" --frames=3 --record=r.rec >&-", GameExecutable()},
                         {}, 60, "/bin/sh");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  GameResult replayed = RunGame(Game(kPrintingMain), {"--replay=" + r.dir + "/r.rec"});
  EXPECT_EQ(replayed.exit_code, 0) << replayed.err;
  EXPECT_EQ(CountMessages(replayed, "pass "), 3);

  // A file another run is recording into is refused, and left as it is.
  std::string held = MakeScratchDirectory() + "/held.rec";
  WriteFile(held, "another run's recording\n");
  int fd = open(held.c_str(), O_RDONLY);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  r = RunGame(Game(kPrintingMain), {"--frames=3", "--record=" + held});
  close(fd);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tarnwick: " + held + ": cannot write the recording: another run is writing it\n");
  EXPECT_EQ(ReadFile(held), "another run's recording\n");
}

// The headless picture check a game's CI runs: a sprite over the whole window gives a shot of
// exactly its colour, with nothing of the clear colour left at the edges.
TEST(CommandLine, ScreenshotOfAFullWindowSpriteIsItsColour) {
  Image tile(4, 4, 32);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) {
      unsigned char* p = tile.GetPixel(x, y);
      p[0] = 40, p[1] = 170, p[2] = 220, p[3] = 255;
    }
  std::string png = MakeScratchDirectory() + "/tile.png";
  ASSERT_TRUE(SavePng(tile, png));
  std::map<std::string, std::string> files =
      Game("s = Sprite_Make('tile'); s:Move(0, 0, 750, 1000)\nfunction loop(ms) end\n");
  files["data/tile.png"] = ReadFile(png);
  GameResult r = RunGame(files, {"--frames=30", "--screenshot=shot.png"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  std::unique_ptr<Image> shot;
  ASSERT_NO_FATAL_FAILURE(LoadShot(r, &shot));
  EXPECT_EQ(PixelsOtherThan(*shot, 40, 170, 220, false), 0);
}

