// Decoration frames: boxes, images, tiles, arrows and input boxes, sized and drawn in a real
// OpenGL context.
#include "frames/DecorationFrames.h"

#include <gtest/gtest.h>


#include "assets/Image.h"
#include "base/Base.h"
#include "FrameFixtures.h"
#include "GlFixture.h"
#include "ImageFixtures.h"

namespace {

// Tests built on this fixture hand a frame made with new to the window and go on using their raw
// pointers to read sizes and positions, so the frames have to stay alive until the test body is
// over.
class Decorations : public GlTest {
 protected:
  // Lays the frame out in the window's root the way the window does, draws it on black and
  // reads the picture back.
  static std::vector<uint8_t> DrawAlone(QuibFrame* frame, float rel, float justify) {
    // The one rel value places the frame on both axes, and justify does the same. With 0, 0 the
    // frame starts at the window's top-left corner, so window pixels and the frame's own pixels
    // have the same coordinates.
    window()->AddFrame(frame, rel, rel, justify, justify, 0);
    BeginFrame();
    frame->Render();
    return ReadPixels();
  }
  // Clearing waits until here because the test bodies still read their frames after DrawAlone
  // returns.
  void TearDown() override { window()->ClearFrames(); }
};

const uint32_t kGray51 = 0x333333;  // 0.2 of full brightness

}  // namespace

TEST_F(Decorations, ChildlessSolidBoxCoversTheWholeTableau) {
  std::vector<uint8_t> pixels = DrawAlone(new SolidBoxFrame(0, kRed), 0.5f, 0.5f);
  // ASSERT stops at the first wrong pixel, where EXPECT would report thousands.
  for (int y = 0; y < Height(); ++y)
    for (int x = 0; x < Width(); ++x) ASSERT_EQ(PixelAt(pixels, x, y), 0xFF0000u) << x << "," << y;
}

TEST_F(Decorations, OutlineTakesAPixelOnEverySide) {
  Box* child = new Box(10, 10, kBlue);
  SolidBoxFrame* box = new SolidBoxFrame(child, kRed);
  // The second colour is the outline. It adds one pixel on each side, so the 10 x 10 child makes a
  // 12 x 12 box and moves to (1, 1).
  box->SetColors(kRed, kGreen);
  std::vector<uint8_t> pixels = DrawAlone(box, 0, 0);
  EXPECT_EQ(box->GetWidth(), 12);
  EXPECT_EQ(box->GetHeight(), 12);
  EXPECT_EQ(child->GetX(), 1);
  EXPECT_EQ(child->GetY(), 1);
  EXPECT_EQ(PixelAt(pixels, 0, 0), 0x00FF00u);
  EXPECT_EQ(PixelAt(pixels, 11, 11), 0x00FF00u);
  EXPECT_EQ(PixelAt(pixels, 1, 1), 0x0000FFu);
  // The box ends at pixel 11, so 12 must still show the black background.
  EXPECT_EQ(PixelAt(pixels, 12, 12), 0u);

  // A new fill colour (the fader's way) keeps the outline and every size.
  box->SetColor(kYellow);
  // The frame is drawn again without being added or laid out again, so the sizes below are those
  // SetColor left.
  BeginFrame();
  box->Render();
  pixels = ReadPixels();
  EXPECT_EQ(box->GetWidth(), 12);
  EXPECT_EQ(child->GetX(), 1);
  EXPECT_EQ(PixelAt(pixels, 0, 0), 0x00FF00u);
  EXPECT_EQ(PixelAt(pixels, 1, 1), 0x0000FFu);
}

TEST_F(Decorations, HollowBoxOutlinesItsChildUnderItsBasesName) {
  Box* child = new Box(6, 4, kBlue);
  HollowBoxFrame* box = new HollowBoxFrame(child, kYellow);
  std::vector<uint8_t> pixels = DrawAlone(box, 0, 0);
  EXPECT_EQ(box->GetType(), "SingleParentFrame");
  // The corners are inclusive: 6 + 2 by 4 + 2 is 8 x 6, which ends at (7, 5).
  EXPECT_NE(box->GetContextString().find("\nSingleParentFrame: (0, 0) - (7, 5)\n"), std::string::npos)
      << box->GetContextString();
  EXPECT_EQ(PixelAt(pixels, 0, 5), 0xFFFF00u);
  EXPECT_EQ(PixelAt(pixels, 7, 0), 0xFFFF00u);
  EXPECT_EQ(PixelAt(pixels, 3, 2), 0x0000FFu);
}

TEST_F(Decorations, ImageFrameKeepsTheImagesAspectRatio) {
  Image image(200, 100, 24);
  struct Case {
    int offered_width, offered_height, width, height;
  } cases[] = {{300, 300, 300, 150}, {100, 300, 100, 50}, {300, 60, 120, 60}};
  // The smaller of the two ratios decides. For 300 x 60 they are 300 / 200 = 1.5 and 60 / 100 =
  // 0.6, which gives 120 x 60.
  for (const Case& c : cases) {
    ImageFrame* frame = new ImageFrame(&image, kWhite);
    Attached held(frame);
    held.Layout(c.offered_width, c.offered_height);
    EXPECT_EQ(frame->GetWidth(), c.width) << c.offered_width << " x " << c.offered_height;
    EXPECT_EQ(frame->GetHeight(), c.height) << c.offered_width << " x " << c.offered_height;
  }
}

TEST_F(Decorations, ImageFrameStretchesTheTintedPicture) {
  // Left half white, right half black, 4 x 2, shown over 64 x 32 tinted green.
  const unsigned char rows[] = {255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0,
                                255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0};
  Image image(rows, 4, 2, 24);
  ImageFrame* frame = new ImageFrame(&image, kGreen);
  // Half and a quarter of the 128-pixel window give 64 x 32, the picture's own 2:1 shape, so the
  // image fills the offered area.
  std::vector<uint8_t> pixels = DrawAlone(new RecSizeFrame(frame, 0.5f, 0.25f), 0, 0);
  ASSERT_EQ(frame->GetWidth(), 64);
  ASSERT_EQ(frame->GetHeight(), 32);
  // Away from the edges, where clamping blends in the border.
  EXPECT_EQ(PixelAt(pixels, 10, 16), 0x00FF00u);
  EXPECT_EQ(PixelAt(pixels, 54, 16), 0u);
  EXPECT_EQ(PixelAt(pixels, 70, 16), 0u) << "nothing beyond 64 x 32";
}

TEST_F(Decorations, TiledTextureRepeatsAtItsOwnSize) {
  // A red marker pixel at the corner of each 32 x 32 tile.
  std::vector<unsigned char> rgb(32 * 32 * 3, 0);
  // Starting at 1 and stepping by 3 sets just the green byte of each pixel. The marker then has
  // its green cleared, so the exact comparison with pure red cannot match the filling.
  for (size_t i = 1; i < rgb.size(); i += 3) rgb[i] = 128;
  rgb[0] = 255;
  rgb[1] = 0;
  Image image(rgb.data(), 32, 32, 24);
  TiledTextureFrame* tiles = new TiledTextureFrame(&image, kWhite);
  std::vector<uint8_t> pixels = DrawAlone(new RecSizeFrame(tiles, 0.75f, 0.5f), 0, 0);
  ASSERT_EQ(tiles->GetWidth(), 96);
  ASSERT_EQ(tiles->GetHeight(), 64);
  int markers = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x)
      if (PixelAt(pixels, x, y) == 0xFF0000u) {
        markers++;
        EXPECT_TRUE(x % 32 == 0 && y % 32 == 0) << x << "," << y;
      }
  // 96 / 32 by 64 / 32 is 3 x 2 tiles. The loop checks just where markers are, so the count is
  // what catches a missing one.
  EXPECT_EQ(markers, 6);
  EXPECT_EQ(PixelAt(pixels, 33, 33), 0x008000u);
}

TEST_F(Decorations, InputBoxDrawsBorderBackgroundAndContent) {
  Box* content = new Box(10, 6, kRed);
  InputBoxFrame* input = new InputBoxFrame(content);
  std::vector<uint8_t> pixels = DrawAlone(input, 0, 0);
  EXPECT_EQ(input->GetWidth(), 12);
  EXPECT_EQ(input->GetHeight(), 8);
  EXPECT_EQ(content->GetX(), 1);
  EXPECT_EQ(content->GetY(), 1);
  // Each channel is 0.2 x 255 = 51, or 0x33, at both outer corners of the 12 x 8 box.
  EXPECT_EQ(PixelAt(pixels, 0, 0), kGray51);
  EXPECT_EQ(PixelAt(pixels, 11, 7), kGray51);
  EXPECT_EQ(PixelAt(pixels, 5, 3), 0xFF0000u);
}

TEST_F(Decorations, DefaultArrowIsASquareWithATriangle) {
  // Up: apex at the top centre, base along the bottom.
  ArrowFrame* arrow = new ArrowFrame(0);
  // The arrow draws in black, so it needs a white background to be seen.
  SolidBoxFrame* background = new SolidBoxFrame(arrow, kWhite);
  std::vector<uint8_t> pixels = DrawAlone(new RecSizeFrame(background, 0.5f, 0.25f), 0, 0);
  EXPECT_EQ(arrow->GetWidth(), 32);
  EXPECT_EQ(arrow->GetHeight(), 32);
  // s = trunc(32 x 0.35 + 0.5) = 11, centre (16, 16): corners (28, 27), (4, 27), (16, 3).
  EXPECT_EQ(PixelAt(pixels, 16, 20), 0u);
  EXPECT_EQ(PixelAt(pixels, 6, 26), 0u);
  EXPECT_EQ(PixelAt(pixels, 16, 1), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(pixels, 16, 29), 0xFFFFFFu);
  // At row 10 the left edge, running from (16, 3) to (4, 27), is near x = 12, so x = 5 lies
  // outside the triangle although it is inside the square.
  EXPECT_EQ(PixelAt(pixels, 5, 10), 0xFFFFFFu);
}

TEST(DecorationsDeathTest, ImageThatDoesNotLoadIsFatal) {
  // The statement runs in a child process, so neither the exit nor the changed error handler
  // reaches the other tests. The last argument is matched against what the child writes to stderr.
  EXPECT_EXIT(
      {
        SetFatalErrorHandler(FatalToStderr);
        ImageFrame frame(InputStream("/nonexistent/picture.png"), kWhite);
      },
      ::testing::ExitedWithCode(255), "texture != 0");
}
