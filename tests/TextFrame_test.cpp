/*
 * Checks how plain and marked-up text is measured, broken into lines, positioned and drawn. The
 * fixture loads the font and takes a renderer whose measurements serve as the expected sizes. A
 * typical test builds a frame, calls UpdateSize to lay it out, then reads the line layout; the
 * drawing tests go on to SetPosition, BeginFrame and Render and inspect the pixels. Markup results
 * are compared as text through Describe, which turns the layout into lines, runs and style
 * differences. The death tests at the end run without the fixture, since they need a style that
 * has no font.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "Base.h"
#include "Font.h"
#include "GlFixture.h"
#include "InputStream.h"
#include "System.h"
#include "TextFrame.h"

namespace {

const char kFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// On the fixture's 128-pixel-high window: 16-pixel text.
const float kSize = 0.125f;
// Must equal kSize times the window height (0.125 * 128), or renderer_ would measure at another
// size than the frames use. SetUp asserts that height.
const int kPixels = 16;

// Only prints the message, for the death tests to match on stderr; ending the process is left to
// the code that calls the handler.
void FatalToStderr(const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); }

// How markup names an object: its address in lowercase hexadecimal.
std::string Ref(const void* address) { return Format("%llx", (unsigned long long)(uintptr_t)address); }

// A run holds the id of a child frame rather than a pointer. The cast is unchecked and relies on
// the children of a fancy frame being text frames.
const TextFrame* RunFrame(const FancyTextFrame& frame, const FancyTextFrame::Run& run) {
  return static_cast<const TextFrame*>(frame.GetChild(run.id));
}

// The layout as text: lines split by "\n", runs by "|", each run's style where it differs from
// the base in braces (f = flags, c = rrggbbaa, s = size over the base size, font = another font).
// A frame emptied by a markup error is "ERROR".
std::string Describe(const FancyTextFrame& frame, const TextStyle& base) {
  const std::vector<std::vector<FancyTextFrame::Run>>& lines = frame.GetLineLayout();
  // No lines at all is what a markup error leaves. A blank line still counts as a line, so it
  // comes out as empty text and not as an error.
  if (lines.empty()) return "ERROR";
  std::string out;
  for (size_t l = 0; l < lines.size(); l++) {
    if (l) out += "\n";
    for (size_t i = 0; i < lines[l].size(); i++) {
      if (i) out += "|";
      const TextFrame* run = RunFrame(frame, lines[l][i]);
      const TextStyle& s = run->GetStyle();
      std::string style;
      if (s.flags != base.flags) style += Format(",f=%d", s.flags);
      // Rounding recovers the byte written in the markup: 80 is stored as about 0.502 and prints
      // as 80 again, where truncation could give 7f.
      auto byte = [](float v) { return (int)std::lround(v * 255); };
      const Color& c = s.color;
      const Color& b = base.color;
      // Compared with the base, not with the run before, so markup that returns to the base style
      // prints no braces.
      if (c.red != b.red || c.green != b.green || c.blue != b.blue || c.alpha != b.alpha)
        style += Format(",c=%02x%02x%02x%02x", byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha));
      if (s.size != base.size) style += Format(",s=%g", s.size / base.size);
      if (s.font != base.font) style += ",font";
      out += run->GetText();
      // Each part begins with a comma, so dropping the first character leaves "f=1,c=00ff00ff" for
      // a run with both differences.
      if (!style.empty()) out += "{" + style.substr(1) + "}";
    }
  }
  return out;
}

// Control bytes made visible in failure messages.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) out += c == 1 ? std::string("^") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

// Sits above a text frame and counts how often a size update really reaches RecomputeSize, which
// shows whether the child marked its size as out of date. It must still forward the call, or the
// child would not be laid out.
class CountingParent : public SingleParentFrame {
 public:
  explicit CountingParent(QuibFrame* child) : SingleParentFrame(child) {}
  void RecomputeSize(int w, int h) override {
    recomputes++;
    SingleParentFrame::RecomputeSize(w, h);
  }
  int recomputes = 0;
};

}  // namespace

// Holds two Font objects loaded from the same file, so a switch to the other one shows as a
// different address. The renderer comes from font_ at the base size without flags and is what the
// tests measure with.
class TextFrames : public GlTest {
 protected:
  void SetUp() override {
    InputStream stream(kFontPath);
    font_.reset(Font::Load(stream));
    InputStream again(kFontPath);
    other_font_.reset(Font::Load(again));
    ASSERT_TRUE(font_ && other_font_);
    ASSERT_EQ(128, Height());
    // The style can be completed only here, once the font exists; the member's initialiser leaves
    // the font null.
    base_ = TextStyle(kWhite, kSize, font_.get());
    renderer_ = font_->GetRenderer(kPixels, 0);
  }
  void TearDown() override {
    // The renderer is given back before the font that supplied it is destroyed.
    renderer_->Release();
    font_.reset();
    other_font_.reset();
  }
  // Both flags are true for text that has its line to itself. The baseline test passes one true
  // flag to each half of a shared line.
  int Measure(const std::string& text) { return renderer_->GetTextWidth(text, true, true); }

  std::unique_ptr<Font> font_, other_font_;
  TextStyle base_{kWhite, kSize, nullptr};
  TextRenderer* renderer_ = nullptr;
};

TEST_F(TextFrames, PlainTextSizesToItsRendererAndDrawsInItsColour) {
  TextFrame frame("Hi", TextStyle(kRed, kSize, font_.get()));
  // Far less room is offered than the text needs, yet the frame must take the text's own size.
  frame.UpdateSize(1, 1);
  // Compares pointers: asking the font for the same size and flags must yield the same renderer,
  // not an equal one.
  EXPECT_EQ(renderer_, frame.GetRenderer());
  EXPECT_EQ(Measure("Hi"), frame.GetWidth());
  EXPECT_EQ(renderer_->GetHeight(), frame.GetHeight());

  // The first two arguments are the corner, the last four the visible rectangle, with inclusive
  // right and bottom edges.
  frame.SetPosition(30, 40, 0, 0, 127, 127);
  BeginFrame();
  frame.Render();
  std::vector<uint8_t> pixels = ReadPixels();
  int lit = 0;
  for (int y = 0; y < Height(); y++)
    for (int x = 0; x < Width(); x++) {
      uint32_t p = PixelAt(pixels, x, y);
      if (!p) continue;
      bool inside = x >= frame.GetX() && x <= frame.GetX2() && y >= frame.GetY() && y <= frame.GetY2();
      EXPECT_TRUE(inside) << x << "," << y;
      // The low 16 bits hold green and blue, so smoothed glyph edges may be darker but must stay
      // pure red.
      EXPECT_EQ(0u, p & 0x00FFFF) << "not red at " << x << "," << y;
      lit += (p >> 16) > 200;
    }
  // Without a minimum of bright pixels the test would pass on an empty screen, as the loop skips
  // black ones.
  EXPECT_GT(lit, 20);
}

TEST_F(TextFrames, SettingTheSameTextKeepsTheSizeClean) {
  TextFrame* plain = new TextFrame("abc", base_);
  FancyTextFrame* fancy = new FancyTextFrame("abc", base_);
  CountingParent plain_parent(plain), fancy_parent(fancy);
  // The first update lays both out and brings each count to 1, the baseline for the checks below.
  for (CountingParent* parent : {&plain_parent, &fancy_parent}) parent->UpdateSize(100, 100);
  int plain_width = plain->GetWidth(), fancy_width = fancy->GetWidth();

  plain->SetText("abc");
  fancy->SetText("abc");
  for (CountingParent* parent : {&plain_parent, &fancy_parent}) {
    parent->UpdateSize(100, 100);
    // Still 1: equal text must not mark the size as changed, or text set again each frame would
    // cost a layout every time.
    EXPECT_EQ(1, parent->recomputes);
  }
  plain->SetText("abcd");
  fancy->SetText("abcd");
  for (CountingParent* parent : {&plain_parent, &fancy_parent}) {
    parent->UpdateSize(100, 100);
    // New text must reach the parent as exactly one more recompute, although the offered size is
    // unchanged.
    EXPECT_EQ(2, parent->recomputes);
  }
  EXPECT_GT(plain->GetWidth(), plain_width);
  EXPECT_GT(fancy->GetWidth(), fancy_width);
  EXPECT_EQ("abcd", fancy->GetText());
}

TEST_F(TextFrames, MarkupCases) {
  std::unique_ptr<Font> doomed;
  {
    InputStream stream(kFontPath);
    doomed.reset(Font::Load(stream));
  }
  // The address is written down while the font lives, and the font is destroyed next. The markup
  // can then name a font that did exist but is gone, which must be an error and not a read of
  // freed memory.
  const std::string dead = Ref(doomed.get());
  doomed.reset();
  const std::string other = Ref(other_font_.get());
  const char* kWide = nullptr;

  struct Case {
    std::string text;
    bool soft_returns;
    // Expressing the width as text keeps the cases free of the font's pixel sizes. With "xxx-",
    // eight x's break into 3, 3 and 2, as a broken line needs room for its hyphen.
    const char* fits;  // the offered width is the width of this text; kWide for plenty
    std::string expected;
  } cases[] = {
      // Styles and their runs.
      {"hello", false, kWide, "hello"},
      {"one\n\ntwo", false, kWide, "one\n\ntwo"},
      {"one\n\ntwo", true, kWide, "one\n\ntwo"},
      {"\1Cff0000\1red", true, kWide, "red{c=ff0000ff}"},
      {"\1C00ff0080\1x", true, kWide, "x{c=00ff0080}"},
      {"a\1C00ff00\1b", true, kWide, "a|b{c=00ff00ff}"},
      {"\1BC00ff00\1x", true, kWide, "x{f=1,c=00ff00ff}"},
      {"\1BIU\1a\1/B/I\1b", true, kWide, "a{f=7}|b{f=4}"},
      {"\1B\1\1I\1x", true, kWide, "x{f=3}"},
      {"\1\1x", true, kWide, "x"},
      {"\1S2\1x", true, kWide, "x{s=2}"},
      {"\1S0.5\1x\1S1\1y", true, kWide, "x{s=0.5}|y"},
      {"a\1J1\1b", true, kWide, "a|b"},
      {"\1F" + other + "\1x", true, kWide, "x{font}"},
      // Soft returns at spaces and hyphenation points.
      {"abc def", true, "abc", "abc\ndef"},
      {"abc   def", true, "abc", "abc\ndef"},
      {"abc def", true, "abc def", "abc def"},
      {"abc   ", true, "abc", "abc"},
      {"abc \1Cff0000\1def", true, "abc", "abc\ndef{c=ff0000ff}"},
      {"\1Cff0000\1abc def", true, "abc", "abc{c=ff0000ff}\ndef{c=ff0000ff}"},
      {"xxxxxxxx", true, "xxx-", "xxx-\nxxx-\nxx"},
      {"xxxxxxxx", false, "xxx-", "xxxxxxxx"},
      // Too narrow for any character: one per line, the last one broken off like the others.
      {"ab", true, "", "a\nb\n"},
      {"\1Cff0000\1ab", true, "", "a{c=ff0000ff}\nb{c=ff0000ff}\n{c=ff0000ff}"},
      // Errors empty the whole frame.
      {"\1CFF0000\1x", true, kWide, "ERROR"},
      {"\1C1234567\1x", true, kWide, "ERROR"},
      {"\1C123456789\1x", true, kWide, "ERROR"},
      {"\1Q\1x", true, kWide, "ERROR"},
      {"\1/X\1x", true, kWide, "ERROR"},
      {"\1S\1x", true, kWide, "ERROR"},
      {"\1S-1\1x", true, kWide, "ERROR"},
      {"\1J1.2.3\1x", true, kWide, "ERROR"},
      {"\1B", true, kWide, "ERROR"},
      {"abc\1", false, kWide, "ERROR"},
      {"ok\nok\1Z\1", false, kWide, "ERROR"},
      {"ok\nok\1Z\1", true, kWide, "ERROR"},
      // A font is named only by a live font's address; nothing else is ever read as one.
      {"\1F12345678\1x", true, kWide, "ERROR"},
      {"\1F7f0012345678\1x", true, kWide, "ERROR"},
      {"\1F" + Ref(&base_) + "\1x", true, kWide, "ERROR"},
      {"\1F" + dead + "\1x", true, kWide, "ERROR"},
      {"\1F\1x", true, kWide, "ERROR"},
      {"\1F10000000000000000\1x", true, kWide, "ERROR"},
  };
  for (const Case& c : cases) {
    int width = c.fits ? Measure(c.fits) : 10000;
    // The 0.5 is the justification. It moves lines sideways only, which Describe does not show, so
    // it has no effect on the expected strings.
    FancyTextFrame frame(c.text, c.soft_returns, 0.5f, base_);
    frame.UpdateSize(width, 1000);
    EXPECT_EQ(c.expected, Describe(frame, base_)) << Escape(c.text);
    if (c.expected == "ERROR") {
      // An error must drop the children too, including those of good lines before it, as in the
      // "ok\nok" cases.
      EXPECT_EQ(0, frame.GetNumChildren()) << Escape(c.text);
      EXPECT_EQ(0, frame.GetWidth());
      EXPECT_EQ(0, frame.GetHeight());
    } else if (c.fits && *c.fits && c.soft_returns) {
      // Left out for an empty fits, since one character per line is still wider than that, and for
      // cases without soft returns, whose lines may run past the offered width.
      EXPECT_LE(frame.GetWidth(), width) << Escape(c.text);
    }
  }
}

TEST_F(TextFrames, EmptyAndBlankLinesAreALineTall) {
  int line = renderer_->GetHeight();
  FancyTextFrame empty("", base_);
  empty.UpdateSize(100, 100);
  EXPECT_EQ(0, empty.GetWidth());
  // Empty text keeps the height of a line, so a frame does not collapse when its text is cleared.
  EXPECT_EQ(line, empty.GetHeight());

  FancyTextFrame three("one\n\ntwo", false, 0, base_);
  three.UpdateSize(100, 100);
  ASSERT_EQ(3u, three.GetLineLayout().size());
  // Indexing run 0 of the blank middle line relies on that line holding a run of its own, though
  // it has no text.
  for (int i = 0; i < 3; i++) EXPECT_EQ(i * line, three.GetLineLayout()[i][0].y);
  EXPECT_EQ(3 * line, three.GetHeight());
  EXPECT_EQ(std::max(Measure("one"), Measure("two")), three.GetWidth());
}

TEST_F(TextFrames, RunsOfDifferentSizesShareABaseline) {
  // S2 doubles the base size, so the second run should use this 32-pixel renderer. It is requested
  // separately here and released at the end of the test.
  TextRenderer* big = font_->GetRenderer(2 * kPixels, 0);
  FancyTextFrame frame("a\1S2\1b", false, 0, base_);
  frame.UpdateSize(1000, 1000);
  ASSERT_EQ(1u, frame.GetLineLayout().size());
  ASSERT_EQ(2u, frame.GetLineLayout()[0].size());
  const FancyTextFrame::Run& small_run = frame.GetLineLayout()[0][0];
  const FancyTextFrame::Run& big_run = frame.GetLineLayout()[0][1];
  EXPECT_EQ(big, RunFrame(frame, big_run)->GetRenderer());
  EXPECT_EQ(0, big_run.y);
  // The smaller run is lowered by the difference in ascent: with ascents of 30 and 15 it would
  // start 15 pixels down, putting both baselines at 30.
  EXPECT_EQ(big->GetAscent() - renderer_->GetAscent(), small_run.y);
  EXPECT_EQ(0, small_run.x);
  // "a" starts the line but does not end it, and "b" the reverse, so each is measured with only
  // its outer edge flagged.
  EXPECT_EQ(renderer_->GetTextWidth("a", true, false), big_run.x);
  EXPECT_EQ(big_run.x + big->GetTextWidth("b", false, true), frame.GetWidth());
  // The height reaches to the lowest bottom edge, which may belong to the lowered small run and
  // not to the taller one.
  EXPECT_EQ(std::max(small_run.y + renderer_->GetHeight(), big->GetHeight()), frame.GetHeight());

  // Children follow the frame's corner and get its visible rectangle.
  frame.SetPosition(10, 20, 1, 2, 60, 70);
  for (const FancyTextFrame::Run& run : frame.GetLineLayout()[0]) {
    const TextFrame* child = RunFrame(frame, run);
    EXPECT_EQ(10 + run.x, child->GetX());
    EXPECT_EQ(20 + run.y, child->GetY());
    EXPECT_EQ(1, child->GetClipX1());
    EXPECT_EQ(70, child->GetClipY2());
  }
  big->Release();
}

TEST_F(TextFrames, LinesAreJustifiedWithinTheWidest) {
  FancyTextFrame frame("\1J1\1x\n\1J0\1wide text\n\1J0.5\1mid", false, 0, base_);
  frame.UpdateSize(1000, 1000);
  const std::vector<std::vector<FancyTextFrame::Run>>& lines = frame.GetLineLayout();
  ASSERT_EQ(3u, lines.size());
  // Slack is taken from the widest line, not from the 1000 pixels offered. The line at 0 stays
  // left, 1 takes the whole slack and 0.5 takes half, cut to an int: a slack of 41 gives 20.
  int widest = Measure("wide text");
  EXPECT_EQ(widest, frame.GetWidth());
  EXPECT_EQ(widest - Measure("x"), lines[0][0].x);
  EXPECT_EQ(0, lines[1][0].x);
  EXPECT_EQ((int)((widest - Measure("mid")) * 0.5f), lines[2][0].x);

  FancyTextFrame right("x\nwide", false, 1, base_);
  right.UpdateSize(1000, 1000);
  EXPECT_EQ(Measure("wide") - Measure("x"), right.GetLineLayout()[0][0].x);
  // The short constructor centres its lines, as the expected half slack shows.
  FancyTextFrame centred("x\nwide", base_);
  centred.UpdateSize(1000, 1000);
  EXPECT_EQ((int)((Measure("wide") - Measure("x")) * 0.5f), centred.GetLineLayout()[0][0].x);

  // Justifications too large for a float: a line with no slack stays put, one with slack goes far
  // off screen without overflowing an int.
  const std::string huge(40, '1');
  FancyTextFrame alone("\1J" + huge + "\1x", false, 0, base_);
  alone.UpdateSize(1000, 1000);
  // No slack times an infinite justification would be NaN, so this expects a plain 0 instead.
  EXPECT_EQ(0, alone.GetLineLayout()[0][0].x);
  FancyTextFrame pushed("\1J" + huge + "\1x\nwide", false, 0, base_);
  pushed.UpdateSize(1000, 1000);
  ASSERT_EQ(2u, pushed.GetLineLayout().size());
  // The offset is capped at 16777216, which a float holds exactly and which leaves an int ample
  // room for adding the frame's position.
  EXPECT_EQ(1 << 24, pushed.GetLineLayout()[0][0].x);
}

TEST_F(TextFrames, ColouredRunsOnScreenAndErrorsDrawNothing) {
  FancyTextFrame frame("\1Cff0000\1II\1C00ff00\1II", base_);
  frame.UpdateSize(128, 128);
  frame.SetPosition(10, 10, 0, 0, 127, 127);
  BeginFrame();
  frame.Render();
  std::vector<uint8_t> pixels = ReadPixels();
  const TextFrame* red = RunFrame(frame, frame.GetLineLayout()[0][0]);
  const TextFrame* green = RunFrame(frame, frame.GetLineLayout()[0][1]);
  int red_lit = 0, green_lit = 0;
  for (int y = 0; y < Height(); y++)
    for (int x = 0; x < Width(); x++) {
      uint32_t p = PixelAt(pixels, x, y);
      if (!p) continue;
      bool in_red = x >= red->GetX() && x <= red->GetX2() && y >= red->GetY() && y <= red->GetY2();
      bool in_green = x >= green->GetX() && x <= green->GetX2() && y >= green->GetY() && y <= green->GetY2();
      // A lit pixel must lie in one of the two boxes. Edges are inclusive, so a pixel on a shared
      // border may count as inside both.
      EXPECT_TRUE(in_red || in_green) << x << "," << y;
      red_lit += (p & 0x00FFFF) == 0;
      // Pixels with any mixture of red and green raise neither count, so each total shows a run
      // drawn in its own colour.
      green_lit += (p & 0xFF00FF) == 0;
    }
  EXPECT_GT(red_lit, 20);
  EXPECT_GT(green_lit, 20);

  for (const char* text : {"\1F12345678\1II", "\1Q\1II"}) {
    FancyTextFrame broken(text, base_);
    broken.UpdateSize(128, 128);
    broken.SetPosition(10, 10, 0, 0, 127, 127);
    BeginFrame();
    broken.Render();
    pixels = ReadPixels();
    // Compares the whole picture with zeros: a broken frame must not draw even the valid text
    // after the bad markup.
    EXPECT_EQ(std::vector<uint8_t>(pixels.size(), 0), pixels) << Escape(text);
    // A new text lays out again.
    broken.SetText("II");
    broken.UpdateSize(128, 128);
    // The same frame is reused, so this shows that an error does not outlast the text that caused
    // it.
    EXPECT_EQ(Measure("II"), broken.GetWidth());
  }
}

TEST_F(TextFrames, HugeSizesFromTextAreCappedNotRasterised) {
  // Uncapped, this would be 99999 * 0.125 * 128, about 1.6 million pixels high.
  FancyTextFrame frame("\1S99999\1x", base_);
  frame.UpdateSize(100000, 100000);
  ASSERT_EQ(1u, frame.GetLineLayout().size());
  const FontBitmap* bitmap = RunFrame(frame, frame.GetLineLayout()[0][0])->GetRenderer()->GetBitmap();
  EXPECT_LE(bitmap->ascent, 512);
}

TEST_F(TextFrames, FpsFrameShowsTheFrameRate) {
  FpsFrame fps(base_);
  // Think is what refreshes the text. The check below reads the frame rate again, so the rate must
  // not change between the two.
  fps.Think(16);
  const TextFrame* text = static_cast<const TextFrame*>(fps.GetChild());
  EXPECT_EQ(Format("%.2f fps", system()->GetFps()), text->GetText());
  fps.UpdateSize(100, 100);
  EXPECT_EQ(Measure(text->GetText()), fps.GetWidth());
}

TEST(TextFramesDeathTest, EveryTextFrameNeedsAFont) {
  // This style starts the test program afresh for each death check, so the child doesn't inherit
  // the state of threads already running.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // No default style is installed here, so the default text style has no font.
  EXPECT_EQ(nullptr, TextStyle().font);
  // The handler is installed inside the statement because that runs in the child process; the
  // parent keeps its own handler and only checks the exit code and the message.
  EXPECT_EXIT(
      {
        SetFatalErrorHandler(FatalToStderr);
        TextFrame frame("x", TextStyle());
      },
      testing::ExitedWithCode(255), "style.font != 0");
  // Here a colour and size are given but no font, so a partly filled style must be refused as
  // well.
  EXPECT_EXIT(
      {
        SetFatalErrorHandler(FatalToStderr);
        FancyTextFrame frame("x", TextStyle(kWhite, 0.1f));
      },
      testing::ExitedWithCode(255), "style.font != 0");
}
