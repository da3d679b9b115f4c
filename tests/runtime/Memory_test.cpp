// Memory over time, seen from outside the real executable: resident memory while a script makes
// and drops scene objects every frame, and memcheck over a few seconds of a scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#include "GameRun.h"

namespace {

std::string DotPng() {
  std::string dir = MakeScratchDirectory();
  if (system(("convert -size 8x8 xc:red PNG32:" + dir + "/dot.png").c_str()) != 0) return std::string();
  return ReadFile(dir + "/dot.png");
}

// Makes one object of the kind named by the global KIND, with a varying i, and drops it at once.
const char kMakeAndDrop[] =
    "local make = {\n"
    "  sprite = function(i) local s = Sprite_Make('dot'); s:Move(i, i, i + 20, i + 20) end,\n"
    "  text = function(i) local t = Text_Make('score ' .. i); t:Move(375, i * 4) end,\n"
    "  circle = function(i) local c = Circle_Make(); c:Move(375, 500, i) end,\n"
    "}\n"
    "local function rss()\n"
    "  for line in io.lines('/proc/self/status') do\n"
    "    local kb = line:match('^VmRSS:%s*(%d+)')\n"
    "    if kb then return tonumber(kb) end\n"
    "  end\n"
    "end\n"
    // The lowest resident memory over a window of at least 2 s and 50 frames, printed once the
    // window is over: the GL driver takes and returns buffers of a megabyte from frame to frame,
    // as the number of dropped objects not yet collected (and still drawn) varies.
    "local elapsed, frames, phase, first_window_end, low, window_start, window_frames = 0, 0, 'warm-up'\n"
    "local function window(label)\n"
    "  local kb = rss()\n"
    "  if not low then low, window_start, window_frames = kb, elapsed, 0 end\n"
    "  low, window_frames = math.min(low, kb), window_frames + 1\n"
    "  if elapsed - window_start < 2000 or window_frames < 50 then return false end\n"
    "  print(label .. ': ' .. low .. ' after ' .. frames .. ' frames'); low = nil\n"
    "  return true\n"
    "end\n"
    "function loop(ms)\n"
    "  elapsed, frames = elapsed + ms, frames + 1\n"
    "  for i = 1, 200 do make[KIND](i) end\n"
    "  if phase == 'warm-up' then\n"
    "    if elapsed >= 5000 and frames >= WARM_UP_FRAMES then phase = 'first window' end\n"
    "  elseif phase == 'first window' then\n"
    "    if window('rss at 5 s') then phase, first_window_end = 'between', frames end\n"
    "  elseif phase == 'between' then\n"
    "    if elapsed >= 18000 and frames - first_window_end >= MEASURED_FRAMES then phase = 'last window' end\n"
    "  elseif window('rss at 20 s') then\n"
    "    TriggerExit()\n"
    "  end\n"
    "end\n";

long Kilobytes(const GameResult& r, const std::string& label) {
  std::smatch m;
  if (!std::regex_search(r.out, m, std::regex(label + ": ([0-9]+)"))) return -1;
  return atol(m[1].str().c_str());
}

// Mesa's software rasteriser gives each of its threads heap arenas of their own, which hold on to
// different amounts from run to run; with rasterisation on the main thread the figure is the
// game's own.
const std::vector<std::pair<std::string, std::string>> kOneRasterThread = {{"LP_NUM_THREADS", "0"}};

// The heap and the driver's buffers grow for the first few hundred frames of making and
// dropping: on a busy machine 5 s held about 100 frames, and memory then still rose by up to
// 5.6 MB in a run without any leak. The warm-up lasts at least 300 frames as well, and the
// measured stretch at least 150 more, 30000 objects made and dropped.
const char kFrameMinimums[] = "WARM_UP_FRAMES, MEASURED_FRAMES = 300, 150\n";

// 200 objects of `kind` made and dropped every frame, the collector running as it normally does:
// the lowest resident memory over 2 s after a warm-up of 5 s (and 300 frames) and over the 2 s
// up to 20 s (and at least 150 frames later) are within 4 MB.
void ExpectFlatResidentMemory(const char* kind) {
  SCOPED_TRACE(kind);
  std::string dot = DotPng();
  ASSERT_FALSE(dot.empty());
  GameResult r = RunGame({{"data/wrap.lua", kWrapScript},
                          {"data/dot.png", dot},
                          {"main.lua", std::string("KIND = '") + kind + "'\n" + kFrameMinimums + kMakeAndDrop}},
                         {}, kOneRasterThread, 600);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  long at5 = Kilobytes(r, "rss at 5 s"), at20 = Kilobytes(r, "rss at 20 s");
  ASSERT_GT(at5, 0) << r.out;
  ASSERT_GT(at20, 0) << r.out;
  EXPECT_LE(at20 - at5, 4096) << "resident memory grew from " << at5 << " kB to " << at20 << " kB";
}

}  // namespace

TEST(Memory, SpritesMadeAndDroppedEveryFrameKeepResidentMemoryFlat) { ExpectFlatResidentMemory("sprite"); }

TEST(Memory, CirclesMadeAndDroppedEveryFrameKeepResidentMemoryFlat) { ExpectFlatResidentMemory("circle"); }

TEST(Memory, TextsMadeAndDroppedEveryFrameKeepResidentMemoryFlat) { ExpectFlatResidentMemory("text"); }

// Every object kind, made, changed and dropped every frame (at least 10 frames and 3 s), some
// staying alive to the end, and a script class defined in a coroutine: memcheck finds no invalid access and no leak beyond the suppressions,
// each of which says why.
TEST(Memory, MemcheckOverASceneWithEveryObjectKind) {
  std::string dot = DotPng();
  ASSERT_FALSE(dot.empty());
  const char* scene =
      "local kept, elapsed, frame = {}, 0, 0\n"
      // A script class defined inside a coroutine that is gone long before the interpreter.
      "local definer = coroutine.create(function() class 'Glow' (Sprite_Make) end)\n"
      "assert(coroutine.resume(definer)); definer = nil; collectgarbage()\n"
      "function loop(ms)\n"
      "  elapsed, frame = elapsed + ms, frame + 1\n"
      "  local s = Sprite_Make('dot'); s:Move(10, 10, 60 + frame % 50, 60); s:SetLayer(2)\n"
      "  local t = Text_Make('\\1C40ff80\\1score \\1B\\1' .. frame); t:Move(375, 500); t:SetText('x' .. frame)\n"
      "  local c = Circle_Make(); c:Move(375, 500, frame % 300); c:Hide(); c:Show()\n"
      "  local f = Fader_Make(); f:SetOpacity(0.25); f:SetLayer(3)\n"
      "  kept[frame % 20 + 1] = {s, t, c, f}\n"
      "  if frame % 10 == 0 then collectgarbage() end\n"
      "  if frame >= 10 and elapsed >= 3000 then TriggerExit() end\n"
      "end\n";
  std::map<std::string, std::string> files = {{"data/wrap.lua", kWrapScript}, {"data/dot.png", dot}, {"main.lua", scene}};
  GameResult r = RunGame(files,
                         {"--leak-check=full", "--errors-for-leak-kinds=definite,indirect", "--error-exitcode=99",
                          "--num-callers=40", "--gen-suppressions=all",
                          "--suppressions=" TARNWICK_VALGRIND_SUPPRESSIONS, GameExecutable()},
                         {}, 1700, "/usr/bin/valgrind");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_GE(r.Find("exiting"), 0) << r.out;
  EXPECT_NE(r.err.find("ERROR SUMMARY: 0 errors"), std::string::npos) << r.err;
}
