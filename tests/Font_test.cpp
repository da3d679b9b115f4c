/*
 * Checks font loading, atlas layout, the sharing and eviction of renderers, and what text looks
 * like once drawn. The drawing tests print into the fixture's window, read the pixels back and
 * compare them with positions worked out from the glyph metrics. Renderers are counted: a
 * GetRenderer call is paired with a Release, and several tests depend on the order of those
 * releases. Layout, refused input and fatal assertions are tested without the GL fixture.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>

#include "Base.h"
#include "Font.h"
#include "GlFixture.h"
#include "ImageFixtures.h"
#include "InputStream.h"

namespace {

const char kFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Brightest red value in each row of the window, top to bottom, within columns x1..x2.
std::vector<int> RowMaxima(const std::vector<uint8_t>& pixels, int width, int x1, int x2, int height) {
  // Rows start at 0, and a pixel takes three bytes with red first. Taking the maximum keeps partly
  // covered pixels at a glyph's sides from lowering a row's value.
  std::vector<int> rows(height);
  for (int y = 0; y < height; y++)
    for (int x = x1; x <= x2; x++) rows[y] = std::max<int>(rows[y], pixels[(y * width + x) * 3]);
  return rows;
}

}  // namespace

TEST(FontAtlas, ShelvesGrowTheAtlasAndUnusedHeightIsDropped) {
  // A case is a number of equal glyphs and the atlas size expected for them. The used height is
  // rounded up to a power of two: 60 rows need 64, 180 need 256 and 3 need 4.
  struct Case {
    int count, width, rows;
    int atlas_width, atlas_height;
  } cases[] = {
      {100, 20, 20, 256, 256},  // 12 per shelf, 9 shelves: 180 rows of 256
      {13, 20, 20, 128, 64},    // 6 per shelf at 128, 3 shelves: 60 rows
      {1, 100, 3, 128, 4},      // wider than 64
      {0, 0, 0, 64, 4},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> sizes(c.count, {c.width, c.rows});
    // Puts one entry without an image in the middle, at index count / 2. It must get x = -1 and
    // leave the atlas size unchanged.
    sizes.insert(sizes.begin() + sizes.size() / 2, {-1, -1});
    FontAtlasLayout layout = LayOutFontAtlas(sizes);
    EXPECT_EQ(c.atlas_width, layout.width) << c.count;
    EXPECT_EQ(c.atlas_height, layout.height) << c.count;
    EXPECT_EQ(-1, layout.x[c.count / 2]);
    for (size_t i = 0; i < sizes.size(); i++) {
      if (sizes[i].first < 0) continue;
      EXPECT_LE(layout.x[i] + c.width, layout.width);
      EXPECT_LE(layout.y[i] + c.rows, layout.height);
    }
  }
}

// Load reports both a path that does not exist and bytes that are no font by returning null, not
// by a fatal error.
TEST(FontLoad, RefusesWhatIsNotAScalableFace) {
  InputStream missing("/nonexistent.ttf");
  EXPECT_FALSE(Font::Load(missing));
  void* junk = malloc(16);
  memset(junk, 7, 16);
  InputStream bytes(new MemoryInputStreamController(junk, 16, true));
  EXPECT_FALSE(Font::Load(bytes));
}

// Loads a new font for each test. If that fails, the ASSERT makes GoogleTest skip the test body,
// so the tests use font_ unchecked; TearDown still runs, and resetting a null pointer does
// nothing.
class Fonts : public GlTest {
 protected:
  void SetUp() override {
    InputStream stream(kFontPath);
    font_.reset(Font::Load(stream));
    ASSERT_TRUE(font_);
  }
  // Destroys the font while the whole fixture, GlTest included, still exists.
  void TearDown() override { font_.reset(); }
  std::unique_ptr<Font> font_;
};

// Size and style pick the renderer, but underlining needs no glyphs of its own and so shares the
// plain atlas, while bold has a separate one.
TEST_F(Fonts, RenderersShareAtlasesByKey) {
  TextRenderer* first = font_->GetRenderer(18, 0);
  TextRenderer* second = font_->GetRenderer(18, 0);
  TextRenderer* underlined = font_->GetRenderer(18, kFontUnderline);
  TextRenderer* bold = font_->GetRenderer(18, kFontBold);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, underlined);
  EXPECT_EQ(first->GetBitmap(), underlined->GetBitmap());
  EXPECT_NE(first->GetBitmap(), bold->GetBitmap());
  // Bold glyphs are smeared one column wider (e = 1 + tallest / 30 at this size) and advance further.
  const FontBitmap* plain = first->GetBitmap();
  EXPECT_EQ(plain->x2['H'] + 1, bold->GetBitmap()->x2['H']);
  EXPECT_EQ(plain->advance['H'] + 1, bold->GetBitmap()->advance['H']);

  // first and second are one object held twice, so it must still print after this release.
  first->Release();
  BeginFrame();
  EXPECT_EQ(2, second->Print(10, 10, "Hi", kWhite));
  std::vector<uint8_t> pixels = ReadPixels();
  int lit = 0;
  // Counts colour bytes, not pixels: a white pixel adds three.
  for (uint8_t v : pixels) lit += v > 0;
  EXPECT_GT(lit, 20);
  // The underline lies below the baseline, across the text.
  BeginFrame();
  underlined->Print(10, 10, "ii", kWhite);
  pixels = ReadPixels();
  int baseline = 10 + underlined->GetAscent();
  int under = baseline + plain->underline_position;
  // Probes the middle of the text's width. Neither "i" reaches below the baseline, so only the
  // underline can light this pixel.
  EXPECT_EQ(0xFFFFFFu, PixelAt(pixels, 10 + underlined->GetTextWidth("ii", true, true) / 2, under));
  second->Release();
  underlined->Release();
  bold->Release();
}

// A renderer released by its last holder keeps its atlas for the next holder of its key, until
// atlases released after it take the budget; no texture is made after the eviction checked, so
// its name cannot have been reused.
TEST_F(Fonts, ReleasedRenderersStayForReuseWithinTheirBudget) {
  TextRenderer* first = font_->GetRenderer(18, 0);
  // Keeps the texture's number, not the bitmap pointer, because the bitmap may be gone by the time
  // eviction is checked.
  unsigned int first_texture = first->GetBitmap()->texture->GetGlId();
  first->Release();
  EXPECT_TRUE(glIsTexture(first_texture));
  TextRenderer* again = font_->GetRenderer(18, kFontUnderline);
  EXPECT_EQ(first_texture, again->GetBitmap()->texture->GetGlId());
  again->Release();

  std::vector<TextRenderer*> big;
  long bytes = 0;
  // Collects ever larger renderers until their atlases, at one byte per pixel, exceed the budget
  // by themselves.
  for (int size = 100; bytes <= Font::kUnusedAtlasBytes; size += 20) {
    big.push_back(font_->GetRenderer(size, 0));
    bytes += (long)big.back()->GetBitmap()->atlas_width * big.back()->GetBitmap()->atlas_height;
  }
  // Atlases still held don't count against the budget, so the released one survives until the loop
  // below.
  EXPECT_TRUE(glIsTexture(first_texture));
  unsigned int last_texture = big.back()->GetBitmap()->texture->GetGlId();
  // Releases in order of creation. The 18-pixel atlas has been unused longest and must go; the
  // last one released must stay.
  for (TextRenderer* r : big) r->Release();
  EXPECT_FALSE(glIsTexture(first_texture));
  EXPECT_TRUE(glIsTexture(last_texture));
}

TEST_F(Fonts, TextWidthOfOneCharacter) {
  TextRenderer* r = font_->GetRenderer(18, 0);
  const FontBitmap* b = r->GetBitmap();
  for (char c : std::string("AjW.")) {
    // With both flags true the width covers the ink, from x1 to the further of the advance and x2
    // + 1, x2 being the last inked column. With both false it is the plain advance.
    EXPECT_EQ(std::max(b->advance[(int)c], b->x2[(int)c] + 1) - b->x1[(int)c], r->GetTextWidth(std::string(1, c), true, true));
    EXPECT_EQ(b->advance[(int)c], r->GetTextWidth(std::string(1, c), false, false));
  }
  EXPECT_EQ(r->GetAscent() + r->GetDescent() + 1, r->GetHeight());
  // The byte 0xE9 must add no width. The literal is split because "b" is a hex digit and would
  // otherwise join the escape.
  EXPECT_EQ(r->GetTextWidth("Ab", false, false), r->GetTextWidth("A\xe9" "b", false, false));
  r->Release();
}

TEST_F(Fonts, GradientTextIsBrighterAtTheTop) {
  InputStream stream(kFontPath);
  std::unique_ptr<GradientFont> game(GradientFont::Load(stream, 1.0f, 0.5f, {-0.3f}, {1.0f}));
  ASSERT_TRUE(game);
  // "I" suits this test: its stem fills its rows from top to foot, so differences between row
  // maxima come from the gradient.
  TextRenderer* r = game->GetRenderer(60, 0);
  BeginFrame();
  r->Print(4, 4, "I", kWhite);
  std::vector<int> rows = RowMaxima(ReadPixels(), Width(), 0, 40, Height());
  int top = 4 + r->GetAscent() + r->GetBitmap()->y1['I'], bottom = 4 + r->GetAscent() + r->GetBitmap()->y2['I'];
  // The checks stay one row inside the glyph, as its edge rows may be only partly covered.
  EXPECT_GE(rows[top + 1], 250);
  EXPECT_LT(rows[bottom - 1], 215);
  EXPECT_GT(rows[bottom - 1], 150);
  // Brightness must not rise on the way down, with two levels allowed for rounding.
  for (int y = top + 1; y < bottom - 1; y++) EXPECT_LE(rows[y + 1], rows[y] + 2) << y;
  // Fog is off again afterwards: plain drawing is at full brightness.
  FillRectangle(100, 100, 101, 101, kWhite);
  EXPECT_EQ(0xFFFFFFu, PixelAt(ReadPixels(), 100, 100));

  std::vector<std::pair<int, float>> stops = game->GetStops(r->GetBitmap(), -10, 3);
  // Stops the test here if the list is empty, since front() and back() need an element.
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(-10, stops.front().first);
  EXPECT_EQ(3, stops.back().first);
  r->Release();
}

TEST_F(Fonts, ShadowFallsBelowRightAtItsBrightness) {
  InputStream stream(kFontPath);
  std::unique_ptr<ShadowFont> shadowed(ShadowFont::Load(stream, 0.1f, 0.1f, 0.4f));
  ASSERT_TRUE(shadowed);
  TextRenderer* r = shadowed->GetRenderer(40, 0);
  const FontBitmap* b = r->GetBitmap();
  // The shadow's offset in pixels is at least 1: an ascent of 38 gives 3.8 + 1, cut to 4. It adds
  // to the descent but not to the ascent.
  int d = (int)(b->ascent * 0.1f + 1);
  EXPECT_EQ(b->ascent, r->GetAscent());
  EXPECT_EQ(b->descent + d, r->GetDescent());
  BeginFrame();
  r->Print(10, 10, "l", kWhite);
  std::vector<uint8_t> pixels = ReadPixels();
  int baseline = 10 + r->GetAscent();
  // Just below the stem's foot only the shadow lies.
  int foot_x = 10 + (b->x2['l'] - b->x1['l']) / 2, foot_y = baseline + d - 1;
  // A brightness of 0.4 is 0.4 * 255 = 102. The column is moved right by d to follow the shadow,
  // while the next check finds the stem itself at full brightness.
  EXPECT_NEAR(102, pixels[(foot_y * Width() + foot_x + d) * 3], 6);
  EXPECT_EQ(255, pixels[((baseline - 5) * Width() + foot_x) * 3]);
  r->Release();
}

TEST(FontDeathTest, ReferenceCountingAndGradientAssertions) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The handler is set inside the statement, so it acts in the child process, whose stderr must
  // match the pattern. Here -0.8 follows -0.5, but positions must increase.
  EXPECT_EXIT(
      {
        SetFatalErrorHandler(FatalToStderr);
        InputStream stream(kFontPath);
        GradientFont::Load(stream, 1, 0.5f, {-0.5f, -0.8f}, {1, 1});
      },
      testing::ExitedWithCode(255), "mid_pos\\[i\\] > positions_.back\\(\\)");
  // One middle position with no brightness to go with it: the two lists must be equally long.
  EXPECT_EXIT(
      {
        SetFatalErrorHandler(FatalToStderr);
        InputStream stream(kFontPath);
        GradientFont::Load(stream, 1, 0.5f, {-0.5f}, {});
      },
      testing::ExitedWithCode(255), "mid_pos.size\\(\\) == mid_brightness.size\\(\\)");
  // Releasing a size and style that were never requested is fatal.
  EXPECT_EXIT(
      {
        SetFatalErrorHandler(FatalToStderr);
        InputStream stream(kFontPath);
        Font* font = Font::Load(stream);
        font->ReleaseRenderer(12, 0);
      },
      testing::ExitedWithCode(255), "rend_map->count\\(key\\) > 0");
}
