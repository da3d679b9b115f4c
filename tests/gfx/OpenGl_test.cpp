/*
 * Draws shapes, textures and display lists in a real window and checks the picture read back,
 * largely by comparing sets of pixels that are not black. LitPixels makes such a set from a
 * readback and Block builds the expected one, so missing and stray pixels both show. Pictures with
 * four coloured quadrants tell which part of a texture landed where. BeginFrame starts each new
 * picture; without it, earlier drawing would be counted too. One test recreates and destroys the
 * shared window and must leave a 128 x 128 one behind.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "assets/Image.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "gfx/OpenGl.h"
#include "GlFixture.h"

namespace {

typedef std::set<std::pair<int, int>> PixelSet;

// A pixel is lit if any of its three bytes is not zero, so colours need their own checks and black
// drawing does not count.
PixelSet LitPixels(const std::vector<uint8_t>& pixels, int width, int height) {
  PixelSet lit;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      if (pixels[(y * width + x) * 3] || pixels[(y * width + x) * 3 + 1] || pixels[(y * width + x) * 3 + 2])
        lit.insert({x, y});
  return lit;
}

// Both corners are included, so (2, 2) to (5, 5) is 16 pixels. Unlike FillRectangle's, the corners
// must be in ascending order, or the set is empty.
PixelSet Block(int x1, int y1, int x2, int y2) {
  PixelSet block;
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++) block.insert({x, y});
  return block;
}

// A picture with four coloured quadrants: red, green / blue, white.
std::unique_ptr<Image> Quadrants(int width, int height) {
  std::vector<unsigned char> pixels((size_t)width * height * 3);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      unsigned char* p = &pixels[(y * width + x) * 3];
      bool right = x >= width / 2, bottom = y >= height / 2;
      // White needs all three channels, so red is set in two opposite quadrants, green in the
      // right half and blue in the bottom half.
      p[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
      p[1] = (!bottom && right) || (bottom && right) ? 255 : 0;
      p[2] = bottom ? 255 : 0;
    }
  return std::unique_ptr<Image>(new Image(pixels.data(), width, height, 24));
}

// The left set is taken by value, so the union is built in a copy.
PixelSet operator+(PixelSet a, const PixelSet& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Compile leaves a green pixel at (0, 0), so a test can see that the list was drawn as well as how
// often it was compiled.
class CountingList : public DisplayList {
 public:
  int compiles = 0;

 protected:
  void Compile() override {
    compiles++;
    FillRectangle(0, 0, 0, 0, kGreen);
  }
};

}  // namespace

class Drawing : public GlTest {};

TEST_F(Drawing, RectanglesAndLinesCoverExactlyTheirPixels) {
  BeginFrame();
  FillRectangle(5, 5, 2, 2, kWhite);
  EXPECT_EQ(Block(2, 2, 5, 5), LitPixels(ReadPixels(), Width(), Height()));
  BeginFrame();
  FillRectangle(2, 2, 5, 5, kWhite);
  EXPECT_EQ(Block(2, 2, 5, 5), LitPixels(ReadPixels(), Width(), Height()));

  BeginFrame();
  SetColor(kWhite);
  // A line includes both its ends, so one of no length still lights a pixel.
  DrawLine(0, 0, 0, 0);
  EXPECT_EQ(Block(0, 0, 0, 0), LitPixels(ReadPixels(), Width(), Height()));
  BeginFrame();
  SetColor(kWhite);
  DrawLine(3, 10, 8, 10);
  DrawLine(20, 30, 20, 25);
  PixelSet want = Block(3, 10, 8, 10);
  PixelSet column = Block(20, 25, 20, 30);
  want.insert(column.begin(), column.end());
  EXPECT_EQ(want, LitPixels(ReadPixels(), Width(), Height()));

  BeginFrame();
  DrawRectangle(10, 10, 13, 12, kRed);
  // The outline is the 4 x 3 block without its two inner pixels, which leaves 10.
  PixelSet outline = Block(10, 10, 13, 12);
  outline.erase({11, 11});
  outline.erase({12, 11});
  std::vector<uint8_t> pixels = ReadPixels();
  EXPECT_EQ(outline, LitPixels(pixels, Width(), Height()));
  EXPECT_EQ(0xFF0000u, PixelAt(pixels, 10, 10));
}

TEST_F(Drawing, RenderTextureStretchesOnlyThePicture) {
  std::unique_ptr<Image> image = Quadrants(100, 50);
  // The 100-pixel rows are padded to 128 inside the texture, and that padding must not show when
  // the picture is stretched.
  ASSERT_EQ(128, image->GetInternalWidth());
  Texture texture(image.get(), GL_NEAREST, GL_NEAREST);
  BeginFrame();
  RenderTexture(10, 20, 59, 44, &texture, kWhite);  // half size
  std::vector<uint8_t> pixels = ReadPixels();
  EXPECT_EQ(Block(10, 20, 59, 44), LitPixels(pixels, Width(), Height()));
  EXPECT_EQ(0xFF0000u, PixelAt(pixels, 10, 20));
  EXPECT_EQ(0x00FF00u, PixelAt(pixels, 59, 20));
  EXPECT_EQ(0x0000FFu, PixelAt(pixels, 10, 44));
  EXPECT_EQ(0xFFFFFFu, PixelAt(pixels, 59, 44));
  // The quadrants meet at picture column 50, which at half size is 10 + 25 = 35, so 34 is still
  // red and 35 is green. The rows meet at 20 + 12.5, in the middle of row 32, so rows 30 and 33
  // are tested instead.
  EXPECT_EQ(0xFF0000u, PixelAt(pixels, 34, 30));
  EXPECT_EQ(0x00FF00u, PixelAt(pixels, 35, 30));
  EXPECT_EQ(0x0000FFu, PixelAt(pixels, 34, 33));

  // Tiled: the picture at its own size, repeated from the top-left corner; a colour tints it.
  std::unique_ptr<Image> tile = Quadrants(8, 8);
  Texture tiled(tile.get(), GL_NEAREST, GL_NEAREST);
  BeginFrame();
  RenderTiledTexture(0, 0, 11, 11, &tiled, kRed);
  pixels = ReadPixels();
  // The red tint turns the green and blue quadrants black. Adding those dark blocks to the lit
  // pixels must give the full 12 x 12 square, in which the 8-pixel tile repeats and is cut off
  // after 4 pixels.
  EXPECT_EQ(Block(0, 0, 11, 11), LitPixels(pixels, Width(), Height()) + Block(4, 0, 7, 3) + Block(0, 4, 3, 7) +
                                     Block(4, 8, 7, 11) + Block(8, 4, 11, 7));
  EXPECT_EQ(0xFF0000u, PixelAt(pixels, 0, 0));
  EXPECT_EQ(0xFF0000u, PixelAt(pixels, 8, 0));
  EXPECT_EQ(0xFF0000u, PixelAt(pixels, 4, 4));
  EXPECT_EQ(0xFF0000u, PixelAt(pixels, 11, 11));
}

TEST_F(Drawing, TexturesFollowTheDepthOfTheirImage) {
  unsigned char alpha[] = {255, 0, 128, 255};
  Image mask(alpha, 4, 1, 8);
  Texture texture(&mask, GL_NEAREST, GL_LINEAR_MIPMAP_LINEAR);
  BeginFrame();
  RenderTexture(0, 0, 3, 0, &texture, kYellow);
  std::vector<uint8_t> pixels = ReadPixels();
  EXPECT_EQ(0xFFFF00u, PixelAt(pixels, 0, 0));
  EXPECT_EQ(0x000000u, PixelAt(pixels, 1, 0));
  // The image's single byte per pixel acts as opacity: 128 of 255 over black leaves the yellow's
  // red channel at about 128. The tolerance of 1 allows for rounding.
  EXPECT_NEAR(128, pixels[2 * 3], 1);
}

TEST_F(Drawing, RecreatedWindowKeepsTexturesAndRecompilesLists) {
  std::unique_ptr<Image> image = Quadrants(8, 8);
  Texture texture(image.get(), GL_NEAREST, GL_NEAREST);
  CountingList list;
  BeginFrame();
  list.Call();
  list.Call();
  // The second Call must reuse what the first compiled.
  EXPECT_EQ(1, list.compiles);
  EXPECT_EQ(0x00FF00u, PixelAt(ReadPixels(), 0, 0));

  // Creating the window again while textures and a list exist must keep the textures usable,
  // whereas the list has to compile once more, which brings the count to 2.
  ASSERT_TRUE(window()->Create(160, 160, false, QuibWindowSettings()));
  ASSERT_EQ(160, Width());
  EXPECT_NE(0u, texture.GetGlId());
  EXPECT_NE(0u, early_texture_->GetGlId());
  BeginFrame();
  RenderTexture(0, 0, 7, 7, &texture, kWhite);
  list.Call();
  EXPECT_EQ(2, list.compiles);
  std::vector<uint8_t> pixels = ReadPixels();
  // The texture's own corner is red; green here shows that the list was drawn over it.
  EXPECT_EQ(0x00FF00u, PixelAt(pixels, 0, 0));
  EXPECT_EQ(0x00FF00u, PixelAt(pixels, 7, 0));
  EXPECT_EQ(0xFFFFFFu, PixelAt(pixels, 7, 7));

  // The Texture object outlives the window, but its GL id must drop to 0.
  window()->Destroy();
  EXPECT_EQ(0u, texture.GetGlId());
  ASSERT_TRUE(window()->Create(128, 128, false, QuibWindowSettings()));
}

TEST_F(Drawing, FrameBufferReadBackHasRowsTopToBottom) {
  BeginFrame();
  std::unique_ptr<Image> quadrants = Quadrants(16, 16);
  Texture texture(quadrants.get(), GL_NEAREST, GL_NEAREST);
  // Stretched over the window, the quadrants differ from top to bottom, so reversed rows would
  // show up as mismatches.
  RenderTexture(0, 0, Width() - 1, Height() - 1, &texture, kWhite);
  std::vector<uint8_t> pixels = ReadPixels();
  // A picture narrower than its padded rows and lower than the window: the rows closest to the
  // buffer's bottom edge, the bottom one last.
  Image frame(100, 100, 24);
  ReadFrameBuffer(&frame);
  int mismatches = 0;
  for (int y = 0; y < frame.GetHeight(); y++)
    for (int x = 0; x < frame.GetWidth(); x++) {
      const unsigned char* p = frame.GetPixel(x, y);
      uint32_t got = (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
      // With a 128-pixel window the offset is 28: image row 0 is window row 28, and row 99 is the
      // last, 127. Mismatches are counted so that a failure gives one message instead of up to
      // 10,000.
      if (got != PixelAt(pixels, x, Height() - frame.GetHeight() + y)) mismatches++;
    }
  EXPECT_EQ(mismatches, 0);
}
