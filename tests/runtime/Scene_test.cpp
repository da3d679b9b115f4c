// The scene objects and their script classes, through the real executable: the scripts make
// and move objects, and a native module grabs the picture the game drew from inside loop_wrap.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

#include "GameRun.h"
#include "ImageFixtures.h"

namespace {

const char* kWrap =
    "function core__loadfile(name) dofile(name) end\n"
    "function loop_wrap(ms) loop(ms) end\n";

// Runs `script` as the main script with grab(path) available. The script defines step(n), which
// runs in loop_wrap of frame n (from 1), after the picture of that frame was drawn: what step(n)
// changes shows in frame n + 1.
GameResult RunScene(const std::string& script, std::map<std::string, std::string> files = {}) {
  files["data/wrap.lua"] = kWrap;
  files["main.lua"] = "package.cpath = '" GRAB_MODULE_DIR
                      "/?.so'\n"
                      "grab = require 'grab'\n"
                      "local frame = 0\n"
                      "function loop(ms) frame = frame + 1; step(frame) end\n" +
                      script;
  return RunGame(files);
}

struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[((size_t)y * width + x) * 3];
    return (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
  }
  int Red(int x, int y) const { return rgb[((size_t)y * width + x) * 3]; }
  // The rectangle x1 .. x2, y1 .. y2 (exclusive) as a picture of its own.
  Shot Crop(int x1, int y1, int x2, int y2) const {
    Shot part;
    part.width = x2 - x1;
    part.height = y2 - y1;
    for (int y = y1; y < y2; ++y)
      part.rgb.insert(part.rgb.end(), rgb.begin() + ((size_t)y * width + x1) * 3, rgb.begin() + ((size_t)y * width + x2) * 3);
    return part;
  }
};

// Every channel within `tolerance`.
bool ColorNear(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (abs((int)((a >> shift) & 255) - (int)((b >> shift) & 255)) > tolerance) return false;
  return true;
}

Shot ReadShot(const GameResult& r, const std::string& name) {
  Shot shot;
  std::string data = ReadFile(r.dir + "/" + name);
  int header = 0;
  if (sscanf(data.c_str(), "P6 %d %d 255%n", &shot.width, &shot.height, &header) != 2 || header == 0) {
    ADD_FAILURE() << "no picture " << name;
    return shot;
  }
  shot.rgb.assign(data.begin() + header + 1, data.end());
  EXPECT_EQ(shot.rgb.size(), (size_t)shot.width * shot.height * 3) << name;
  return shot;
}

// A 24-bit picture file, whatever its name says: the game recognises pictures by content.
// `rows` lists 0xRRGGBB colours, top row first.
std::string PictureFile(int width, const std::vector<uint32_t>& rows) {
  int height = (int)rows.size() / width;
  int stride = (width * 3 + 3) / 4 * 4;
  std::string pixels;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      uint32_t c = rows[y * width + x];
      pixels += (char)(c & 255);
      pixels += (char)((c >> 8) & 255);
      pixels += (char)(c >> 16);
    }
    pixels.append(stride - width * 3, '\0');
  }
  return MakeBmp(width, height, 24, 0, {}, pixels);
}

const uint32_t kR = 0xFF0000, kG = 0x00FF00, kB = 0x0000FF, kY = 0xFFFF00, kC = 0x00FFFF, kM = 0xFF00FF,
               kW = 0xFFFFFF, kGray = 0x808080;

}  // namespace

TEST(Scene, SpriteCoversTheClientAreaAndMirrorsOnlyAcross) {
  GameResult r = RunScene(
      "a = Sprite_Make('pic')\n"
      "a:Move(0, 0, 750, 1000)\n"
      "os.remove('data/pic.png')\n"
      "b = Sprite_Make('pic')  -- from the cache: the file is gone\n"
      "b:Move(750, 1000, 0, 0)\n"
      "b:Hide()\n"
      "function step(n)\n"
      "  if n == 1 then grab('plain.ppm'); a:Hide(); b:Show() end\n"
      "  if n == 2 then grab('mirrored.ppm'); b:Move(750, 0, 0, 1000) end\n"
      "  if n == 3 then grab('rows_swapped.ppm'); TriggerExit() end\n"
      "end\n",
      {{"data/pic.png", PictureFile(4, {kR, kG, kB, kY, kC, kM, kW, kGray})}});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  Shot plain = ReadShot(r, "plain.ppm");
  ASSERT_EQ(plain.width, 560);
  ASSERT_EQ(plain.height, 750);
  // 4 x 2 texels over 561 x 751 pixels (the far edges reach one pixel past the corner): texel
  // columns change after pixels 140, 280 and 420, rows after 375. Pixel 420 would be in the last
  // column without the extra pixel; exact colours beside each edge show nearest magnification.
  const int columns[][2] = {{1, 0}, {139, 0}, {141, 1}, {279, 1}, {282, 2}, {420, 2}, {422, 3}, {559, 3}};
  const int rows[][2] = {{0, 0}, {374, 0}, {377, 1}, {749, 1}};
  const uint32_t texels[2][4] = {{kR, kG, kB, kY}, {kC, kM, kW, kGray}};
  for (const auto& column : columns)
    for (const auto& row : rows) {
      EXPECT_EQ(plain.At(column[0], row[0]), texels[row[1]][column[1]]) << "plain " << column[0] << "," << row[0];
    }

  EXPECT_EQ(plain.At(0, 0), kR);

  // Mirrored, pixel x of the 561-pixel quad shows what pixel 560 - x showed.
  Shot mirrored = ReadShot(r, "mirrored.ppm");
  for (const auto& column : columns)
    for (const auto& row : rows)
      EXPECT_EQ(mirrored.At(560 - column[0], row[0]), texels[row[1]][column[1]])
          << "mirrored " << column[0] << "," << row[0];
  EXPECT_TRUE(ReadShot(r, "rows_swapped.ppm").rgb == mirrored.rgb) << "the order of y1 and y2 does not matter";
}

TEST(Scene, CircleIsDashedFromItsBottomTowardItsRight) {
  GameResult r = RunScene(
      "c = Circle_Make()\n"
      "c:Move(375, 500, 100)\n"
      "function step(n) grab('circle.ppm'); TriggerExit() end\n");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  Shot shot = ReadShot(r, "circle.ppm");
  ASSERT_EQ(shot.width, 560);
  auto lit_in = [&](int x1, int y1, int x2, int y2) {
    int lit = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) lit += shot.Red(x, y) > 64;
    return lit;
  };
  // The first dash runs from (280, 450) to about (286.5, 449.7); the gap to about (293.0, 448.9)
  // follows, and the gap of 355 to 360 degrees lies left of the start.
  EXPECT_GE(lit_in(281, 448, 281, 451), 1);
  EXPECT_GE(lit_in(285, 448, 285, 451), 1);
  EXPECT_EQ(lit_in(288, 446, 291, 452), 0);
  EXPECT_EQ(lit_in(275, 446, 278, 452), 0);
  // The dash at 90 degrees starts at the right-most point (354.7, 375) and runs upward.
  EXPECT_GE(lit_in(352, 368, 356, 374), 1);
  EXPECT_EQ(lit_in(352, 377, 356, 379), 0);
}

TEST(Scene, FaderLayersVisibilityAndCollection) {
  GameResult r = RunScene(
      "local under = Sprite_Make('white'); under:Move(0, 0, 750, 1000)\n"
      "f = Fader_Make(); f:SetOpacity(0.5); f:SetLayer(1)\n"
      "local over = Sprite_Make('white'); over:Move(0, 0, 374, 1000); over:SetLayer(2)\n"
      "red = Sprite_Make('red'); red:Move(600, 0, 750, 100); red:SetLayer(3)\n"
      "keep = {under, over}\n"
      "function step(n)\n"
      "  if n == 1 then grab('faded.ppm'); f:Hide(); red = nil; collectgarbage(); collectgarbage() end\n"
      "  if n == 2 then grab('hidden.ppm'); f:Show() end\n"
      "  if n == 3 then grab('shown.ppm'); f:SetOpacity(1) end\n"
      "  if n == 4 then grab('black.ppm'); TriggerExit() end\n"
      "end\n",
      {{"data/white.png", PictureFile(1, {kW})}, {"data/red.png", PictureFile(1, {kR})}});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Left third under a brighter layer, the rest under the fader; red on top at the top right.
  Shot faded = ReadShot(r, "faded.ppm");
  EXPECT_EQ(faded.At(100, 500), kW);
  EXPECT_NEAR(faded.Red(400, 500), 128, 1);
  EXPECT_NEAR(faded.Red(559, 749), 128, 1) << "the fader covers the whole scene";
  EXPECT_EQ(faded.At(500, 30), kR);

  Shot hidden = ReadShot(r, "hidden.ppm");
  EXPECT_EQ(hidden.At(400, 500), kW);
  EXPECT_EQ(hidden.At(500, 30), kW) << "the collected sprite is gone";

  // Shown again at its old depth: still over the bottom sprite, still under the top one.
  Shot shown = ReadShot(r, "shown.ppm");
  EXPECT_EQ(shown.At(100, 500), kW);
  EXPECT_NEAR(shown.Red(400, 500), 128, 1);

  Shot black = ReadShot(r, "black.ppm");
  EXPECT_EQ(black.At(400, 500), 0u);
  EXPECT_EQ(black.At(100, 500), kW);
}

TEST(Scene, ImageThatDoesNotLoadStopsTheGameNamingIt) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
  } cases[] = {{"missing", {}}, {"junk", {{"data/junk.png", "not a picture at all"}}}};
  for (const Case& c : cases) {
    std::map<std::string, std::string> files = c.files;
    files["data/wrap.lua"] = kWrap;
    files["main.lua"] = std::string("Sprite_Make('") + c.name + "')\nfunction loop() TriggerExit() end\n";
    GameResult r = RunGame(files, {"--noreport"});
    EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.out;
    int check = r.Find("- tex");
    ASSERT_GE(check, 0) << c.name << "\n" << r.out;
    EXPECT_NE(r.Messages()[check].find("Error at "), std::string::npos) << r.Messages()[check];
    // The name is the next line after the check line (and the blank line that closes it).
    std::vector<std::string> m = r.Messages();
    size_t next = check + 1;
    while (next < m.size() && m[next].empty()) next++;
    ASSERT_LT(next, m.size());
    EXPECT_EQ(m[next], c.name);
  }
}

TEST(Scene, WrongArgumentsAreScriptErrorsTheScriptCanCatch) {
  GameResult r = RunScene(
      "local s = Sprite_Make('white')\n"
      "local c = Circle_Make()\n"
      "local f = Fader_Make()\n"
      "local cases = {\n"
      "  {'Sprite_Make()', function() return Sprite_Make() end},\n"
      "  {'Sprite_Make({})', function() return Sprite_Make({}) end},\n"
      "  {\"Sprite_Make('white', 2)\", function() return Sprite_Make('white', 2) end},\n"
      "  {'Circle_Make(1)', function() return Circle_Make(1) end},\n"
      "  {'Fader_Make(nil)', function() return Fader_Make(nil) end},\n"
      "  {'c:Move(1)', function() c:Move(1) end},\n"
      "  {'c:Move(1, 2, \"x\")', function() c:Move(1, 2, 'x') end},\n"
      "  {'s:Move(1, 2, 3)', function() s:Move(1, 2, 3) end},\n"
      "  {'s:SetLayer()', function() s:SetLayer() end},\n"
      "  {'f:SetOpacity({})', function() f:SetOpacity({}) end},\n"
      "  {'c.Move(s, 1, 2, 3)', function() c.Move(s, 1, 2, 3) end},\n"
      "  {'c.Hide()', function() c.Hide() end},\n"
      "  {'c.Hide(42)', function() c.Hide(42) end},\n"
      "}\n"
      "for _, case in ipairs(cases) do\n"
      "  local ok, err = pcall(case[2])\n"
      "  print('case', case[1], ok, type(err))\n"
      "end\n"
      "c:Move(1, 2, 3); s:Move(1, 2, 3, 4); s:SetLayer(2.5); f:SetOpacity(0)\n"
      "print('still working')\n"
      "function step(n) TriggerExit() end\n",
      {{"data/white.png", PictureFile(1, {kW})}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  int cases = 0;
  for (const std::string& m : r.Messages())
    if (m.compare(0, 5, "case\t") == 0) {
      cases++;
      EXPECT_NE(m.find("\tfalse\tstring"), std::string::npos) << m;
    }
  EXPECT_EQ(cases, 13) << r.out;
  EXPECT_GE(r.Find("still working"), 0) << r.out;
}

namespace {

// The box around every pixel brighter than `threshold` in any channel.
struct Ink {
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1, count = 0;
  bool gray = true;  // every lit pixel has equal channels
  double CenterX() const { return (x1 + x2 + 1) / 2.0; }
  double CenterY() const { return (y1 + y2 + 1) / 2.0; }
};

Ink FindInk(const Shot& shot, int threshold = 40) {
  Ink ink;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const uint8_t* p = &shot.rgb[((size_t)y * shot.width + x) * 3];
      if (p[0] <= threshold && p[1] <= threshold && p[2] <= threshold) continue;
      ink.count++;
      ink.gray = ink.gray && p[0] == p[1] && p[1] == p[2];
      ink.x1 = std::min(ink.x1, x);
      ink.y1 = std::min(ink.y1, y);
      ink.x2 = std::max(ink.x2, x);
      ink.y2 = std::max(ink.y2, y);
    }
  return ink;
}

}  // namespace

TEST(Scene, TextIsWhiteCentredOnItsPointAndSurvivesBadBytesAndMarkup) {
  GameResult r = RunScene(
      "t = Text_Make('HHHH')\n"
      "t:Move(375, 500)\n"
      "function step(n)\n"
      "  if n == 1 then grab('centre.ppm'); t:Move(200, 300) end\n"
      "  if n == 2 then grab('moved.ppm'); t:SetText('A\\200\\255B\\195\\40'); t:Move(375, 500) end\n"
      "  if n == 3 then grab('high.ppm'); t:SetText('AB(') end\n"
      "  if n == 4 then grab('plain.ppm'); t:SetText('\\1Q\\1AB') end\n"
      "  if n == 5 then grab('error.ppm'); t:SetText('\\1Cff0000\\1AB') end\n"
      "  if n == 6 then grab('red.ppm'); TriggerExit() end\n"
      "end\n");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // The window is 560 x 750: (375, 500) is pixel (280, 375), (200, 300) is (149.3, 225).
  Ink centre = FindInk(ReadShot(r, "centre.ppm"));
  ASSERT_GT(centre.count, 0);
  EXPECT_TRUE(centre.gray) << "white text under the game font's gradient";
  EXPECT_NEAR(centre.CenterX(), 280, 1.5);
  EXPECT_NEAR(centre.CenterY(), 375, 6);
  EXPECT_LT(centre.y2 - centre.y1, 30) << "one line of 0.025 of the height";
  Ink moved = FindInk(ReadShot(r, "moved.ppm"));
  EXPECT_NEAR(moved.CenterX(), 149.3, 1.5);
  EXPECT_NEAR(moved.CenterY(), 225, 6);

  // Bytes above 127 (also broken UTF-8) have no glyph and take no room.
  Shot high = ReadShot(r, "high.ppm");
  EXPECT_GT(FindInk(high).count, 0);
  EXPECT_TRUE(high.rgb == ReadShot(r, "plain.ppm").rgb);
  EXPECT_EQ(FindInk(ReadShot(r, "error.ppm"), 0).count, 0) << "a markup error leaves the frame empty";
  Ink red = FindInk(ReadShot(r, "red.ppm"));
  EXPECT_GT(red.count, 0);
  EXPECT_FALSE(red.gray) << "a colour command after the white one wins";
}

TEST(Scene, GameFontThatDoesNotLoadStopsTheStart) {
  GameResult r = RunGame({{"data/wrap.lua", kWrap},
                          {"main.lua", "print('main ran')\nfunction loop() TriggerExit() end\n"},
                          {kGameFontName, "not a font"}},
                         {"--noreport"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("Error at [^\n]*core\\.cpp:[0-9]+ - font\n"))) << r.out;
  EXPECT_EQ(r.Find("main ran"), -1);
}

TEST(Scene, EveryKindDrawsRightAfterEveryOther) {
  // Sprites of two pictures interleaved with the other kinds in one layer, in drawing order,
  // all but the last under a fader at 0.5; the same picture before and after each other kind.
  GameResult r = RunScene(
      "local objects = {}\n"
      "local function add(o) objects[#objects + 1] = o; return o end\n"
      "add(Sprite_Make('red')):Move(0, 0, 100, 100)\n"
      "add(Circle_Make()):Move(375, 500, 100)\n"
      "add(Sprite_Make('red')):Move(650, 0, 750, 100)\n"
      "add(Text_Make('HHHH')):Move(375, 800)\n"
      "add(Sprite_Make('red')):Move(650, 900, 750, 1000)\n"
      "add(Sprite_Make('green')):Move(0, 900, 100, 1000)\n"
      "add(Fader_Make()):SetOpacity(0.5)\n"
      "add(Sprite_Make('green')):Move(300, 0, 400, 100)\n"
      "function step(n) grab('mixed.ppm'); TriggerExit() end\n",
      {{"data/red.png", PictureFile(1, {kR})}, {"data/green.png", PictureFile(1, {kG})}});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  Shot shot = ReadShot(r, "mixed.ppm");
  ASSERT_EQ(shot.width, 560);
  const uint32_t half_red = 0x800000, half_green = 0x008000;
  EXPECT_PRED3(ColorNear, shot.At(30, 30), half_red, 1);
  EXPECT_PRED3(ColorNear, shot.At(530, 30), half_red, 1);
  EXPECT_PRED3(ColorNear, shot.At(530, 730), half_red, 1);
  EXPECT_PRED3(ColorNear, shot.At(30, 730), half_green, 1);
  EXPECT_EQ(shot.At(260, 30), kG) << "above the fader";
  EXPECT_EQ(shot.At(200, 200), 0u);
  // The circle and the text keep their own colours: gray, not tinted by a sprite's picture.
  Ink circle = FindInk(shot.Crop(275, 440, 295, 460));
  EXPECT_GT(circle.count, 0);
  EXPECT_TRUE(circle.gray);
  Ink text = FindInk(shot.Crop(230, 580, 330, 620));
  EXPECT_GT(text.count, 20);
  EXPECT_TRUE(text.gray);
}

TEST(Scene, LongRunsOfSpritesKeepEachQuadAndOrder) {
  // 80 sprites in a grid of 8 x 10 cells, in runs of 1 to 3 of the same picture, every fifth one
  // mirrored; a fader at 0.5 after the 40th and a text after the 60th split the runs, and the
  // second picture shows every other sprite narrowed to the left part of its cell, unmirrored.
  GameResult r = RunScene(
      "local objects, count = {}, 0\n"
      "local function add(o) count = count + 1; objects[count] = o; return o end\n"
      "for i = 0, 79 do\n"
      "  local run = ({0, 0, 1, 0, 1, 1, 0, 1, 1, 1})[i % 10 + 1]\n"
      "  local s = add(Sprite_Make(run == 0 and 'rg' or 'by'))\n"
      "  local x, y = i % 8 * 90 + 10, math.floor(i / 8) * 100 + 10\n"
      "  if i % 5 == 0 then s:Move(x + 70, y, x, y + 80) else s:Move(x, y, x + 70, y + 80) end\n"
      "  if i == 39 then add(Fader_Make()):SetOpacity(0.5) end\n"
      "  if i == 59 then add(Text_Make('HH')):Move(375, 995) end\n"
      "end\n"
      "function step(n)\n"
      "  grab('grid' .. n .. '.ppm')\n"
      "  if n == 2 then TriggerExit() end\n"
      "  for i = 0, 79, 2 do\n"
      "    local x, y = i % 8 * 90 + 10, math.floor(i / 8) * 100 + 10\n"
      "    objects[i + 1 + (i > 39 and 1 or 0) + (i > 59 and 1 or 0)]:Move(x, y, x + 30, y + 80)\n"
      "  end\n"
      "end\n",
      {{"data/rg.png", PictureFile(2, {kR, kG})}, {"data/by.png", PictureFile(2, {kB, kY})}});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const char runs[] = {0, 0, 1, 0, 1, 1, 0, 1, 1, 1};
  const uint32_t pictures[2][2] = {{kR, kG}, {kB, kY}};
  for (int frame = 1; frame <= 2; ++frame) {
    Shot shot = ReadShot(r, "grid" + std::to_string(frame) + ".ppm");
    ASSERT_EQ(shot.width, 560);
    for (int i = 0; i < 80; ++i) {
      int x = i % 8 * 90 + 10, y = i / 8 * 100 + 10;
      const uint32_t* picture = pictures[(int)runs[i % 10]];
      bool mirrored = i % 5 == 0, narrowed = frame == 2 && i % 2 == 0;
      // Logical points to pixels: x * 560 / 750, y * 3 / 4.
      auto at = [&](int lx) { return shot.At(lx * 560 / 750, (y + 40) * 3 / 4); };
      uint32_t left = picture[mirrored && !narrowed ? 1 : 0], right = picture[mirrored && !narrowed ? 0 : 1];
      uint32_t far_right = narrowed ? 0 : right;
      if (i < 40) {
        // Under the fader: every channel halved.
        auto half = [](uint32_t c) { return (c >> 1) & 0x7F7F7F; };
        EXPECT_PRED3(ColorNear, at(x + 5), half(left), 1) << "frame " << frame << " sprite " << i;
        EXPECT_PRED3(ColorNear, at(x + (narrowed ? 25 : 65)), half(right), 1) << "frame " << frame << " sprite " << i;
        EXPECT_PRED3(ColorNear, at(x + 65), half(far_right), 1) << "frame " << frame << " sprite " << i;
      } else {
        EXPECT_EQ(at(x + 5), left) << "frame " << frame << " sprite " << i;
        EXPECT_EQ(at(x + (narrowed ? 25 : 65)), right) << "frame " << frame << " sprite " << i;
        EXPECT_EQ(at(x + 65), far_right) << "frame " << frame << " sprite " << i;
      }
      EXPECT_EQ(at(x - 5), 0u) << "frame " << frame << " between sprites " << i - 1 << " and " << i;
    }
  }
}

TEST(Scene, SpriteLooksTheSameWhateverElseItsRunHolds) {
  // A run's draw may pick its filters and blending by the scale of all its quads. Each case
  // draws sprite A over a checkered ground, alone in its run in frame 1, and in frame 2 followed
  // by two partners of the same picture, one clearly minified and one clearly magnified, so
  // that the run can take no shortcut; A's pixels must not change. Logical units map to pixels
  // at about 3 / 4: 40 units over 6 texels magnify, 4 units minify.
  struct Case {
    const char* picture;
    float x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"opaque", 20, 20, 320, 260},        // magnified: blending can be left out
      {"translucent", 20, 20, 320, 260},   // magnified, blended
      {"opaque", 320, 20, 20, 260},        // magnified and mirrored
      {"opaque", 20, 20, 5, 3},            // minified both ways
      {"translucent", 20, 20, 24, 300},    // minified across, magnified down: minified
      {"translucent", 20, 20, 320, 22},    // and the other way round
      {"opaque", 20, 20, 26, 300},         // its picture's width across (6 pixels), magnified down
  };
  const Picture opaque = PatternPicture(6, 5, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFF00FF, 0xFFFFFFFF});
  const Picture translucent = PatternPicture(6, 5, {0xFF000080, 0x00FF0020, 0x0000FFFF, 0xFFFF0000, 0xFFFFFFC0});
  const Picture ground = PatternPicture(2, 2, {0x808080FF, 0x202020FF});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(c.x1) + "," + std::to_string(c.y1) + " " +
                 std::to_string(c.x2) + "," + std::to_string(c.y2));
    char script[1024];
    snprintf(script, sizeof script,
             "Sprite_Make('ground'):Move(0, 0, 750, 1000)\n"
             "a = Sprite_Make('%s')\n"
             "a:Move(%g, %g, %g, %g)\n"
             "small, large = Sprite_Make('%s'), Sprite_Make('%s')\n"
             "small:Move(700, 950, 704, 954)\n"
             "large:Move(500, 700, 700, 900)\n"
             "small:Hide(); large:Hide()\n"
             "function step(n)\n"
             "  grab('run' .. n .. '.ppm')\n"
             "  small:Show(); large:Show()\n"
             "  if n == 2 then TriggerExit() end\n"
             "end\n",
             c.picture, c.x1, c.y1, c.x2, c.y2, c.picture, c.picture);
    GameResult r = RunScene(script, {{"data/opaque.png", Convert(opaque, "", "opaque.png")},
                                     {"data/translucent.png", Convert(translucent, "", "translucent.png")},
                                     {"data/ground.png", Convert(ground, "", "ground.png")}});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    Shot alone = ReadShot(r, "run1.ppm"), accompanied = ReadShot(r, "run2.ppm");
    ASSERT_EQ(alone.width, 560);
    // A's area and its surroundings, away from the partners.
    EXPECT_TRUE(alone.Crop(0, 0, 300, 300).rgb == accompanied.Crop(0, 0, 300, 300).rgb);
    // The partners did show.
    EXPECT_FALSE(alone.Crop(370, 520, 560, 750).rgb == accompanied.Crop(370, 520, 560, 750).rgb);
  }
}

TEST(Scene, TextLooksTheSameWhateverElseItsRunHolds) {
  // Consecutive texts share one drawing state and reach the driver together. Text A (several
  // colours, an underlined word) is drawn over a checkered ground alone in frame 1, and in frame
  // 2 among partners that show only then, in the lower half: texts before and after it in the
  // same layer, many enough to hand the glyphs over in several batches, of other colours, sizes
  // (another atlas) and underlined, and a sprite between two of them. A's pixels must not change.
  struct Case {
    const char* name;
    const char* partners_before;  // Lua statements adding partners made before A
    const char* partners_after;   // and after it
  };
  const Case cases[] = {
      {"a text before and one after", "add(Text_Make('\\1C40ff40\\1Before')):Move(200, 700)",
       "add(Text_Make('\\1Cff4040\\1After')):Move(500, 700)"},
      {"many texts before and after",
       "for i = 1, 120 do add(Text_Make('\\1Cff40ff\\1Partner ' .. i)):Move(100 + i * 4, 650 + i * 2) end",
       "for i = 1, 40 do add(Text_Make('after' .. i)):Move(500, 650 + i * 7) end"},
      {"larger and underlined texts",
       "add(Text_Make('\\1S2U\\1Big')):Move(200, 800); add(Text_Make('\\1S0.5\\1small')):Move(600, 800)",
       "add(Text_Make('\\1UCff0000\\1under')):Move(375, 900)"},
      {"a sprite between texts",
       "add(Text_Make('left')):Move(150, 700); add(Sprite_Make('ground')):Move(300, 650, 450, 800)",
       "add(Sprite_Make('ground')):Move(500, 650, 650, 800); add(Text_Make('right')):Move(600, 900)"},
  };
  const Picture ground = PatternPicture(2, 2, {0x808080FF, 0x202020FF});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string script = std::string(
                             "Sprite_Make('ground'):Move(0, 0, 750, 1000)\n"
                             "local partners = {}\n"
                             "local function add(o) partners[#partners + 1] = o; o:Hide(); return o end\n") +
                         c.partners_before +
                         "\n"
                         "a = Text_Make('\\1Cff8000\\1Hello \\1C40c0ffU\\1World\\1/UCffffff80\\1 again')\n"
                         "a:Move(375, 150)\n" +
                         c.partners_after +
                         "\n"
                         "function step(n)\n"
                         "  grab('run' .. n .. '.ppm')\n"
                         "  for _, o in ipairs(partners) do o:Show() end\n"
                         "  if n == 2 then TriggerExit() end\n"
                         "end\n";
    GameResult r = RunScene(script, {{"data/ground.png", Convert(ground, "", "ground.png")}});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    Shot alone = ReadShot(r, "run1.ppm"), accompanied = ReadShot(r, "run2.ppm");
    ASSERT_EQ(alone.width, 560);
    // A's area and its surroundings, away from the partners.
    Shot area = alone.Crop(0, 0, 560, 300);
    EXPECT_TRUE(area.rgb == accompanied.Crop(0, 0, 560, 300).rgb);
    // A did show, and so did the partners.
    EXPECT_FALSE(alone.Crop(200, 90, 360, 135).rgb == alone.Crop(200, 190, 360, 235).rgb);
    EXPECT_FALSE(alone.Crop(0, 450, 560, 750).rgb == accompanied.Crop(0, 450, 560, 750).rgb);
  }
}
