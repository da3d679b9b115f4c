#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "assets/Image.h"
#include "assets/InputStream.h"
#include "base/Base.h"
#include "GameRun.h"
#include "ImageFixtures.h"
#include "Sanitizers.h"

namespace {

const std::vector<uint32_t> kColors = {0xFF000000u, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu, 0x102030FFu,
                                       0x80FF40FFu, 0x000000FFu, 0xC0C0C0FFu};

std::unique_ptr<Image> Decoded(const std::string& bytes) { return std::unique_ptr<Image>(Decode(bytes)); }

// Compares every pixel of the picture; `tolerance` per channel, `alpha` false for 24-bit results.
::testing::AssertionResult SamePixels(const Image* image, const Picture& expected, int tolerance = 0) {
  if (!image) return ::testing::AssertionFailure() << "not decoded";
  if (image->GetWidth() != expected.width || image->GetHeight() != expected.height)
    return ::testing::AssertionFailure() << "size " << image->GetWidth() << "x" << image->GetHeight();
  int channels = image->GetBpp() / 8;
  for (int y = 0; y < expected.height; y++)
    for (int x = 0; x < expected.width; x++)
      for (int c = 0; c < channels; c++) {
        int got = image->GetPixel(x, y)[c], want = expected.At(x, y)[c];
        if (abs(got - want) > tolerance)
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " channel " << c << ": " << got
                                               << " instead of " << want;
      }
  return ::testing::AssertionSuccess();
}

// The decoder's reading of a GIF: the background index is transparent unless a graphic control
// extension names another one, whatever the picture's own alpha said.
Picture GifExpectation(const std::string& gif, Picture p) {
  const unsigned char* d = (const unsigned char*)gif.data();
  int transparent = d[11];
  size_t gce = gif.find("\x21\xF9\x04");
  if (gce != std::string::npos && (d[gce + 3] & 1)) transparent = d[gce + 6];
  const unsigned char* key = d + 13 + transparent * 3;
  for (size_t i = 0; i < p.rgba.size(); i += 4)
    if (p.rgba[i + 3] == 0 || memcmp(&p.rgba[i], key, 3) == 0) p.rgba[i + 3] = 0;
  return p;
}

// A GIF of one picture over a palette of 256 grey-blue colours, from the given LZW codes, each
// packed at the width the decoder then reads.
std::string GifOfCodes(int width, int height, int min_size, const std::vector<int>& codes) {
  Bytes gif;
  gif.str("GIF89a").u16(width).u16(height).u8(0xF7).u8(0).u8(0);
  for (int i = 0; i < 256; i++) gif.u8(i).u8(i).u8(255 - i);
  gif.u8(0x2C).u16(0).u16(0).u16(width).u16(height).u8(0).u8(min_size);
  std::string data;
  uint64_t bits = 0;
  int count = 0, clear = 1 << min_size, code_width = min_size + 1, next = clear + 2;
  bool first = true;
  for (int code : codes) {
    bits |= (uint64_t)code << count;
    for (count += code_width; count >= 8; count -= 8, bits >>= 8) data += (char)bits;
    if (code == clear) {
      code_width = min_size + 1;
      next = clear + 2;
      first = true;
    } else if (first) {
      first = false;
    } else if (next < 4096 && ++next == 1 << code_width && code_width < 12) {
      code_width++;
    }
  }
  if (count) data += (char)bits;
  for (size_t at = 0; at < data.size(); at += 255)
    gif.u8((int)std::min<size_t>(255, data.size() - at)).str(data.substr(at, 255));
  gif.u8(0).u8(0x3B);
  return gif.data;
}

Picture Opaque(Picture p) {
  for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
  return p;
}

}  // namespace

TEST(Image, PaddingRepeatsTheLastColumnAndRowOnly) {
  unsigned char pixels[3 * 5 * 3];
  for (int i = 0; i < 45; i++) pixels[i] = (unsigned char)(i + 1);
  Image image(pixels, 3, 5, 24);
  ASSERT_EQ(4, image.GetInternalWidth());
  ASSERT_EQ(8, image.GetInternalHeight());
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 4; x++) {
      int sx = x < 3 ? x : 2, sy = y < 5 ? y : 4;
      bool copied = y <= 5;
      for (int c = 0; c < 3; c++)
        EXPECT_EQ(copied ? pixels[(sy * 3 + sx) * 3 + c] : 0, image.GetPixel(x, y)[c]) << x << "," << y;
    }
  Image tiny(1, 1, 8);
  EXPECT_EQ(4, tiny.GetInternalWidth());
  EXPECT_EQ(4, tiny.GetInternalHeight());
  Image empty(nullptr, 0, 0, 32);
  EXPECT_EQ(4, empty.GetInternalWidth());
  EXPECT_EQ(4, NextPowerOfTwo(-3));
  EXPECT_EQ(1024, NextPowerOfTwo(513));
}

TEST(Image, ConvertResamplesAndChangesDepth) {
  unsigned char grey[] = {10, 200, 90, 0};  // two 16-bit pixels: luminance, alpha
  Image source(grey, 2, 1, 16);
  std::unique_ptr<Image> rgb(Convert(&source, 4, 2, 24));
  const unsigned char want[4][3] = {{10, 10, 10}, {10, 10, 10}, {90, 90, 90}, {90, 90, 90}};
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 4; x++)
      EXPECT_EQ(0, memcmp(want[x], rgb->GetPixel(x, y), 3)) << x << "," << y;
  unsigned char colour[] = {30, 60, 90};
  Image one(colour, 1, 1, 24);
  std::unique_ptr<Image> alpha(Convert(&one, 1, 1, 8));
  EXPECT_EQ(255, alpha->GetPixel(0, 0)[0]);
  std::unique_ptr<Image> luminance(Convert(&one, 1, 1, 16));
  EXPECT_EQ(60, luminance->GetPixel(0, 0)[0]);
  EXPECT_EQ(255, luminance->GetPixel(0, 0)[1]);
}

TEST(Image, FixTransparentColorsAveragesTheWrappedNeighbourhood) {
  // 4 x 4 RGBA, all opaque red except one transparent pixel in the corner, whose 3 x 3 block
  // wraps around to the far column and row.
  std::vector<unsigned char> pixels(4 * 4 * 4);
  for (int i = 0; i < 16; i++) {
    pixels[i * 4] = 90;
    pixels[i * 4 + 3] = 255;
  }
  pixels[1] = 200;  // green of the transparent pixel is replaced too
  pixels[3] = 0;
  pixels[(3 * 4 + 3) * 4] = 0;  // the wrapped diagonal neighbour has no red
  Image image(pixels.data(), 4, 4, 32);
  FixTransparentColors(&image);
  EXPECT_EQ(8 * 90 / 9, image.GetPixel(0, 0)[0]);
  EXPECT_EQ(200 / 9, image.GetPixel(0, 0)[1]);
  EXPECT_EQ(0, image.GetPixel(0, 0)[3]);
  EXPECT_EQ(90, image.GetPixel(1, 1)[0]);
}

// Pixels are fixed in reading order, each block seeing the colours fixed before it: along a
// row, down a column and across the wrap from the first column to the last.
TEST(Image, FixTransparentColorsSeesTheColoursFixedBeforeIt) {
  std::vector<unsigned char> pixels(4 * 4 * 4);
  for (int i = 0; i < 16; i++) {
    pixels[i * 4] = 90;
    pixels[i * 4 + 3] = 255;
  }
  const int transparent[][2] = {{1, 1}, {2, 1}, {2, 2}, {0, 3}, {3, 3}};
  for (const auto& t : transparent) pixels[(t[1] * 4 + t[0]) * 4] = pixels[(t[1] * 4 + t[0]) * 4 + 3] = 0;
  Image image(pixels.data(), 4, 4, 32);
  FixTransparentColors(&image);
  const int expected_red[] = {6 * 90 / 9, (6 * 90 + 60) / 9, (5 * 90 + 60 + 66) / 9, 7 * 90 / 9, (6 * 90 + 64 + 70) / 9};
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected_red[i], image.GetPixel(transparent[i][0], transparent[i][1])[0]);
    EXPECT_EQ(0, image.GetPixel(transparent[i][0], transparent[i][1])[3]);
  }
}

TEST(Image, LoadColorKeyedMakesExactlyTheKeyTransparent) {
  Picture p = PatternPicture(5, 3, {0xFF00FFFFu, 0xFE00FFFFu, 0x00FF00FFu});
  std::unique_ptr<Image> image;
  {
    std::string bmp = Convert(p, "", "BMP3:keyed.bmp");
    void* copy = malloc(bmp.size());
    memcpy(copy, bmp.data(), bmp.size());
    InputStream s(new MemoryInputStreamController(copy, (int)bmp.size(), true));
    image.reset(LoadColorKeyed(s, 1, 0, 1, 0));
  }
  ASSERT_TRUE(image);
  ASSERT_EQ(32, image->GetBpp());
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) {
      bool key = p.At(x, y)[0] == 0xFF && p.At(x, y)[2] == 0xFF;
      EXPECT_EQ(key ? 0 : 255, image->GetPixel(x, y)[3]) << x << "," << y;
      if (!key) {
        EXPECT_EQ(0, memcmp(p.At(x, y), image->GetPixel(x, y), 3));
      }
    }
}

// Each fixture is made by ImageMagick from a picture with known pixels and must decode to them.
TEST(ImageDecoders, ConvertedFilesDecodeToTheirPixels) {
  Picture colours = Opaque(PatternPicture(7, 5, kColors));
  Picture grey = PatternPicture(6, 4, {0x000000FFu, 0x555555FFu, 0xAAAAAAFFu, 0xFFFFFFFFu});
  Picture bilevel = PatternPicture(9, 3, {0x000000FFu, 0xFFFFFFFFu});
  Picture translucent = PatternPicture(5, 4, {0xFF000080u, 0x00FF00FFu, 0x0000FF00u, 0x20406010u});
  Picture transparent = PatternPicture(6, 5, {0xFF0000FFu, 0x00FF0000u, 0x0000FFFFu});
  Picture wide16 = PatternPicture(300, 2, {0x102030FFu, 0xF0E0D0FFu});
  // Colours that survive ImageMagick's alpha handling exactly.
  Picture palette_alpha = PatternPicture(6, 5, {0xFF000080u, 0x00FF00FFu, 0x00000000u, 0xFFFFFF40u});
  // Rows of 16 pixels and more are widened 16 at a time.
  Picture wide_palette_alpha =
      PatternPicture(37, 3, {0xFF000080u, 0x00FF00FFu, 0x00000000u, 0xFFFFFF40u, 0x0000FFFFu, 0xFFFF00FFu});
  struct Case {
    const char* name;
    const Picture& picture;
    const char* options;
    const char* target;
    int bpp;
    int tolerance;
    const Picture* expected;
  } cases[] = {
      {"24-bit BMP", colours, "", "BMP3:b24.bmp", 24, 0, nullptr},
      {"32-bit BMP with alpha", translucent, "", "BMP:b32.bmp", 32, 0, nullptr},
      // Five-bit channels are scaled back to eight: within one five-bit step of the source.
      {"16-bit 5-5-5 BMP", colours, "-alpha off -define bmp:subtype=RGB555", "BMP:b555.bmp", 24, 8, nullptr},
      {"8-bit BMP", colours, "-type Palette -compress None", "BMP3:b8.bmp", 24, 0, nullptr},
      {"4-bit BMP", grey, "-type Palette -compress None", "BMP3:b4.bmp", 24, 0, nullptr},
      {"1-bit BMP", bilevel, "-type Bilevel", "BMP3:b1.bmp", 24, 0, nullptr},
      {"RLE8 BMP", colours, "-type Palette -compress RLE", "BMP3:rle8.bmp", 24, 0, nullptr},
      {"12-byte header BMP", colours, "", "BMP2:b12.bmp", 24, 0, nullptr},
      {"GIF", colours, "", "GIF:plain.gif", 32, 0, nullptr},
      {"interlaced GIF", wide16, "-interlace GIF", "GIF:interlaced.gif", 32, 0, nullptr},
      {"transparent GIF", transparent, "", "GIF:transparent.gif", 32, 0, nullptr},
      {"palette PNG", colours, "", "PNG8:palette.png", 32, 0, nullptr},
      {"4-bit palette PNG with tRNS alpha", palette_alpha, "-type PaletteAlpha", "PNG:palette-alpha.png", 32, 0, nullptr},
      {"wide palette PNG with tRNS alpha", wide_palette_alpha, "-type PaletteAlpha", "PNG:wide-palette.png", 32, 0,
       nullptr},
      {"grey PNG", grey, "-colorspace Gray -depth 2", "PNG:grey.png", 32, 0, nullptr},
      {"16-bit PNG", translucent, "-depth 16", "PNG64:deep.png", 32, 0, nullptr},
      {"interlaced PNG", wide16, "-interlace PNG", "PNG24:interlaced.png", 32, 0, nullptr},
      {"colour JPEG", wide16, "-quality 100 -sampling-factor 1x1", "JPEG:colour.jpg", 24, 4, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = Convert(c.picture, c.options, c.target);
    ASSERT_FALSE(bytes.empty());
    std::unique_ptr<Image> image = Decoded(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(c.bpp, image->GetBpp());
    Picture expected = c.expected ? *c.expected : c.picture;
    bool gif = std::string(c.target).find("GIF") != std::string::npos;
    if (gif) expected = GifExpectation(bytes, expected);
    if (c.bpp == 32 && (gif || std::string(c.name) == "transparent GIF")) {
      // Transparent pixels take their colour from their neighbours; only their alpha matters.
      for (int y = 0; y < expected.height; y++)
        for (int x = 0; x < expected.width; x++)
          if (expected.At(x, y)[3] == 0) memcpy(image->GetPixel(x, y), expected.At(x, y), 3);
    }
    EXPECT_TRUE(SamePixels(image.get(), expected, c.tolerance));
  }
}

TEST(ImageDecoders, GreyscaleJpegAndUnknownDataGiveNone) {
  Picture grey = PatternPicture(8, 8, {0x000000FFu, 0x808080FFu});
  std::string jpeg = Convert(grey, "-colorspace Gray", "JPEG:grey.jpg");
  ASSERT_FALSE(jpeg.empty());
  EXPECT_FALSE(Decoded(jpeg));
  EXPECT_FALSE(Decoded("not a picture"));
  EXPECT_FALSE(Decoded(""));
  InputStream missing("/nonexistent.png");
  EXPECT_FALSE(Image::Load(missing));
}

TEST(ImageDecoders, HandMadeBmpCases) {
  std::vector<uint32_t> palette(256);
  for (int i = 0; i < 256; i++) palette[i] = (uint32_t)(i << 16 | (255 - i) << 8 | (i / 2));  // B = i/2, G, R = i
  auto rgb = [&](int index) { return std::vector<int>{index, 255 - index, index / 2}; };
  // RLE8: the first packet 03 05 gives three pixels of entry 5 at the start of the bottom row;
  // runs past the row's end and rows above the top are clipped; 00 01 ends.
  std::string rle8 = std::string("\x03\x05\x00\x00\x06\x07\x00\x00\x00\x00\x02\x09\x00\x01", 14);
  std::unique_ptr<Image> image = Decoded(MakeBmp(4, 2, 8, 1, palette, rle8));
  ASSERT_TRUE(image);
  for (int x = 0; x < 4; x++) {
    std::vector<int> want = x < 3 ? rgb(5) : std::vector<int>{0, 0, 0};  // never written
    EXPECT_EQ(want, (std::vector<int>{image->GetPixel(x, 1)[0], image->GetPixel(x, 1)[1], image->GetPixel(x, 1)[2]}));
    EXPECT_EQ(rgb(7), (std::vector<int>{image->GetPixel(x, 0)[0], image->GetPixel(x, 0)[1], image->GetPixel(x, 0)[2]}));
  }
  // RLE4 with an encoded run and an absolute run of 3 (two bytes, no padding byte needed... plus
  // padding to an even count), then a delta and the end.
  std::vector<uint32_t> small(palette.begin(), palette.begin() + 16);
  std::string rle4 = std::string("\x03\x12\x00\x03\x34\x50\x00\x00\x00\x02\x01\x00\x01\xf0\x00\x01", 16);
  image = Decoded(MakeBmp(6, 2, 4, 2, small, rle4));
  ASSERT_TRUE(image);
  int want_bottom[6] = {1, 2, 1, 3, 4, 5};
  for (int x = 0; x < 6; x++) EXPECT_EQ(want_bottom[x], image->GetPixel(x, 1)[0]) << x;
  EXPECT_EQ(0, image->GetPixel(0, 0)[0]);
  EXPECT_EQ(15, image->GetPixel(1, 0)[0]);
  // A delta past the right edge fails the decode.
  EXPECT_FALSE(Decoded(MakeBmp(6, 2, 4, 2, small, std::string("\x00\x02\x09\x00\x00\x01", 6))));
  // A delta may skip 255 rows at once, and the end of the bitmap may come first: what no packet
  // reached stays black, however little data the picture has.
  image = Decoded(MakeBmp(2000, 300, 8, 1, palette, std::string("\x00\x02\x01\xff\x01\x09\x00\x01", 8)));
  ASSERT_TRUE(image);
  const unsigned char* run = image->GetPixel(1, 44);
  EXPECT_EQ(rgb(9), (std::vector<int>{run[0], run[1], run[2]}));
  EXPECT_EQ(0, image->GetPixel(0, 44)[0] + image->GetPixel(2, 44)[0] + image->GetPixel(1, 299)[0]);
  image = Decoded(MakeBmp(1000, 200, 8, 1, palette, std::string("\x00\x01", 2)));
  ASSERT_TRUE(image);
  EXPECT_EQ(1000, image->GetWidth());
  EXPECT_EQ(0, image->GetPixel(999, 199)[1]);
  // A top-down bitmap is refused.
  EXPECT_FALSE(Decoded(MakeBmp(1, -1, 24, 0, {}, std::string("\x01\x02\x03\x00", 4))));
  // 3 pixels of 24 bits: 9 data bytes and 3 padding bytes per row, stored bottom-up as B, G, R.
  std::string rows = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\0\0\0\x11\x12\x13\x14\x15\x16\x17\x18\x19\0\0\0", 24);
  image = Decoded(MakeBmp(3, 2, 24, 0, {}, rows));
  ASSERT_TRUE(image);
  EXPECT_EQ(0x13, image->GetPixel(0, 0)[0]);
  EXPECT_EQ(0x17, image->GetPixel(2, 0)[2]);
  EXPECT_EQ(0x09, image->GetPixel(2, 1)[0]);
  // 32 bits with the plain header: alpha from the fourth byte, zero there means transparent.
  image = Decoded(MakeBmp(1, 1, 32, 0, {}, std::string("\x10\x20\x30\x00", 4)));
  ASSERT_TRUE(image);
  EXPECT_EQ(32, image->GetBpp());
  EXPECT_EQ(0x30, image->GetPixel(0, 0)[0]);
  EXPECT_EQ(0, image->GetPixel(0, 0)[3]);
  // Bit fields of every width are scaled to 0..255: value x 255 / the channel's maximum.
  struct Masked {
    const char* name;
    int bits;
    std::vector<uint32_t> masks;  // red, green, blue, alpha
    std::string pixel;            // one pixel with its row padding
    std::vector<int> want;        // red, green, blue (, alpha)
  } masked[] = {
      {"5-6-5 white", 16, {0xF800, 0x07E0, 0x001F, 0}, std::string("\xff\xff\0\0", 4), {255, 255, 255}},
      {"5-6-5 half", 16, {0xF800, 0x07E0, 0x001F, 0}, std::string("\x10\x84\0\0", 4), {131, 129, 131}},
      {"4-4-4 with alpha bits", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, std::string("\xa5\xf8\0\0", 4), {136, 170, 85}},
      {"10-10-10-2", 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, std::string("\0\0\xf8\xbf", 4),
       {255, 127, 0, 170}},
      {"8-bit fields in another order", 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
       std::string("\x01\x02\x03\x04", 4), {1, 2, 3, 4}},
      {"one-bit fields, no alpha", 32, {0x1, 0x2, 0x4, 0}, std::string("\x05\0\0\0", 4), {255, 0, 255, 0}},
  };
  for (const Masked& m : masked) {
    SCOPED_TRACE(m.name);
    image = Decoded(MakeBmp(1, 1, m.bits, 3, m.masks, m.pixel));
    ASSERT_TRUE(image);
    ASSERT_EQ(m.bits == 32 ? 32 : 24, image->GetBpp());
    std::vector<int> got(image->GetPixel(0, 0), image->GetPixel(0, 0) + m.want.size());
    EXPECT_EQ(m.want, got);
  }
  // A 24-bit file with a gap before its pixels still has fixed channels.
  std::string gap = MakeBmp(1, 1, 24, 0, {0}, std::string("\x01\x02\x03\x00", 4));
  image = Decoded(gap);
  ASSERT_TRUE(image);
  EXPECT_EQ(3, image->GetPixel(0, 0)[0]);
}

TEST(ImageDecoders, HandMadeGifAndTgaCases) {
  // A 3-row interlaced GIF, 1 pixel wide, palette indices 1, 2, 3 in file order: rows 0, 2, 1.
  Bytes gif;
  gif.str("GIF89a").u16(1).u16(3).u8(0x81).u8(0).u8(0);
  gif.str(std::string("\0\0\0\x10\x10\x10\x20\x20\x20\x30\x30\x30", 12));
  gif.u8(0x2C).u16(0).u16(0).u16(1).u16(3).u8(0x40).u8(2);
  // Codes (3 bits): clear 4, 1, 2, 3, end 5, packed LSB first.
  uint32_t bits = 4 | 1 << 3 | 2 << 6 | 3 << 9 | 5 << 12;
  gif.u8(2).u8(bits & 255).u8(bits >> 8).u8(0).u8(0x3B);
  std::unique_ptr<Image> image = Decoded(gif.data);
  ASSERT_TRUE(image);
  EXPECT_EQ(0x10, image->GetPixel(0, 0)[0]);
  EXPECT_EQ(0x30, image->GetPixel(0, 1)[0]);
  EXPECT_EQ(0x20, image->GetPixel(0, 2)[0]);
  // Background index 0 without a control extension: index 0 is transparent.
  EXPECT_EQ(255, image->GetPixel(0, 0)[3]);
  // Data ending before the last row gives none.
  std::string short_gif = gif.data;
  short_gif[short_gif.size() - 4] = (char)((4 | 1 << 3 | 5 << 6) & 255);
  short_gif[short_gif.size() - 3] = (char)((4 | 1 << 3 | 5 << 6) >> 8);
  EXPECT_FALSE(Decoded(short_gif));

  // A minimum code size of 12 is the largest allowed: codes of 13 bits, no room for entries.
  image = Decoded(GifOfCodes(3, 1, 12, {4096, 1, 2, 3, 4097}));
  ASSERT_TRUE(image);
  EXPECT_EQ(0, memcmp(image->GetPixel(0, 0), "\x01\x01\xfe\xff\x02\x02\xfd\xff\x03\x03\xfc\xff", 12));
  EXPECT_FALSE(Decoded(GifOfCodes(3, 1, 13, {8192, 1, 2, 3, 8193})));

  // TGA: B, G, R in file order become R, G, B, first row on top; an RLE header 83h repeats 4 times.
  image = Decoded(MakeTga(2, 1, 24, false, "\x01\x02\x03\x04\x05\x06"));
  ASSERT_TRUE(image);
  EXPECT_EQ(24, image->GetBpp());
  EXPECT_EQ(0, memcmp(image->GetPixel(0, 0), "\x03\x02\x01\x06\x05\x04", 6));
  image = Decoded(MakeTga(2, 3, 32, true, std::string("\x83\x01\x02\x03\x04\x01\x0a\x0b\x0c\x0d\x1a\x1b\x1c\x1d", 14)));
  ASSERT_TRUE(image);
  for (int i = 0; i < 4; i++) EXPECT_EQ(0, memcmp(image->GetPixel(i % 2, i / 2), "\x03\x02\x01\x04", 4)) << i;
  EXPECT_EQ(0, memcmp(image->GetPixel(0, 2), "\x0c\x0b\x0a\x0d", 4));
  EXPECT_EQ(0, memcmp(image->GetPixel(1, 2), "\x1c\x1b\x1a\x1d", 4));
  // Raw data that end early give none; a run past the end of the picture is clipped.
  EXPECT_FALSE(Decoded(MakeTga(2, 2, 24, false, "\x01\x02\x03")));
  EXPECT_TRUE(Decoded(MakeTga(1, 1, 24, true, "\xff\x01\x02\x03")));
  EXPECT_FALSE(Decoded(MakeTga(1, 1, 16, false, "\x01\x02")));
}

TEST(ImageDecoders, GifDecodesAlikeIntoThePictureOrIntoGrowingRows) {
  // With its length known the picture is allocated before decoding; without it, rows are
  // allocated as the codes reach them. The repeating pattern gives strings that cross rows.
  Picture picture = PatternPicture(37, 29, {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu, 0x102030FFu});
  for (const char* options : {"", "-interlace GIF"}) {
    SCOPED_TRACE(options);
    std::string gif = Convert(picture, options, "GIF:rows.gif");
    std::unique_ptr<Image> known = Decoded(gif);
    InputStream stream(new UnknownLengthController(gif.data(), (int)gif.size(), false));
    std::unique_ptr<Image> unknown(Image::Load(stream));
    ASSERT_TRUE(known && unknown);
    ASSERT_EQ(37, known->GetWidth());
    size_t size = (size_t)known->GetInternalWidth() * known->GetInternalHeight() * 4;
    EXPECT_EQ(0, memcmp(known->GetPixels(), unknown->GetPixels(), size));
    Picture expected = GifExpectation(gif, picture);
    // Transparent pixels take their colour from their neighbours; only their alpha is known.
    for (int y = 0; y < 29; y++)
      for (int x = 0; x < 37; x++) {
        const uint8_t* want = expected.At(x, y);
        ASSERT_EQ(want[3], known->GetPixel(x, y)[3]) << x << "," << y;
        if (want[3]) {
          ASSERT_EQ(0, memcmp(want, known->GetPixel(x, y), 3)) << x << "," << y;
        }
      }
  }
}

// A code beyond the table's next entry repeats the previous string; when the previous code lay
// beyond the table itself, that string is an entry no code of this file filled. It reads the
// same whatever pictures the thread decoded before: as in a thread that decoded nothing.
TEST(ImageDecoders, CorruptGifDecodesAlikeWhateverWasDecodedBefore) {
  // Clear 8, literal 1, code 12 while the next entry is 10, then code 14, which repeats code 12.
  std::string corrupt = GifOfCodes(4, 3, 3, {8, 1, 12, 14, 2, 3, 4, 5, 6, 7, 9});
  auto decode = [&]() {
    std::unique_ptr<Image> image = Decoded(corrupt);
    return image ? std::string((const char*)image->GetPixels(), 4 * 4 * 4) : std::string("none");  // 4 x 4 padded
  };
  std::string fresh;
  std::thread([&] { fresh = decode(); }).join();
  // Earlier pictures whose literals fill entry 12 with different strings, or every entry.
  const std::string kBefore[] = {
      GifOfCodes(4, 1, 3, {8, 1, 2, 3, 4, 9}), GifOfCodes(4, 1, 3, {8, 5, 6, 7, 2, 9}),
      Convert(PatternPicture(64, 64, kColors), "", "GIF:before.gif"), GifOfCodes(3, 1, 12, {4096, 1, 2, 3, 4097})};
  for (const std::string& before : kBefore) {
    ASSERT_TRUE(Decoded(before));
    EXPECT_EQ(fresh, decode());
  }
}

TEST(ImageDecoders, RawTgaRowsOfEveryLengthSwapRedAndBlue) {
  // Rows are swapped many pixels at a time with the rest one by one: widths around those blocks.
  for (int bits : {24, 32}) {
    for (int width : {1, 3, 4, 5, 6, 15, 16, 17, 22, 33, 47}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(width));
      int size = bits / 8;
      std::string data;
      for (int i = 0; i < width * 2 * size; i++) data.push_back((char)(i * 7 + 1));
      std::unique_ptr<Image> image = Decoded(MakeTga(width, 2, bits, false, data));
      ASSERT_TRUE(image);
      for (int y = 0; y < 2; y++)
        for (int x = 0; x < width; x++) {
          const char* in = data.data() + (y * width + x) * size;
          std::string want = {in[2], in[1], in[0]};
          if (size == 4) want += in[3];
          ASSERT_EQ(want, std::string((const char*)image->GetPixel(x, y), size)) << x << "," << y;
        }
    }
  }
}

TEST(ImageDecodersDeathTest, TgaEndingInsideItsHeaderEndsTheProgram) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        SetFatalErrorHandler(FatalToStderr);
        Decode(MakeTga(2, 2, 24, true, "").substr(0, 13));
      },
      testing::ExitedWithCode(255), "^Error reading short value from input stream at position 12\\.\n$");
}

// The asset tool reports what it decoded and writes PNGs that decode to the same pixels.
TEST(TarnwickImage, ReportsDecodesAndWritesPictures) {
  Picture colours = Opaque(PatternPicture(7, 5, kColors));
  std::string dir = FixtureDir();
  Convert(colours, "", "BMP3:tool.bmp");
  Convert(colours, "", "GIF:tool.gif");
  WriteFile(dir + "/tool.tga", MakeTga(1, 1, 32, false, "\x01\x02\x03\x04"));
  WriteFile(dir + "/junk.bin", "junk");
  // A directory that does not exist yet, nor its parent: the tool makes both.
  std::string out = MakeScratchDirectory() + "/new/out";
  std::string command = std::string(TARNWICK_IMAGE_TOOL) + " --out " + out + " " + dir + "/tool.bmp " + dir +
                        "/tool.gif " + dir + "/tool.tga 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  std::string output(buffer, fread(buffer, 1, sizeof(buffer), pipe));
  int status = pclose(pipe);
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(dir + "/tool.bmp: BMP 7x5 24 bpp\n" + dir + "/tool.gif: GIF 7x5 32 bpp\n" + dir + "/tool.tga: TGA 1x1 32 bpp\n",
            output);
  EXPECT_TRUE(SamePixels(Decoded(ReadFile(out + "/tool.bmp.png")).get(), colours));
  std::unique_ptr<Image> tga = Decoded(ReadFile(out + "/tool.tga.png"));
  ASSERT_TRUE(tga);
  EXPECT_EQ(0, memcmp(tga->GetPixel(0, 0), "\x03\x02\x01\x04", 4));

  pipe = popen((std::string(TARNWICK_IMAGE_TOOL) + " " + dir + "/junk.bin " + dir + "/tool.bmp 2>&1").c_str(), "r");
  output.assign(buffer, fread(buffer, 1, sizeof(buffer), pipe));
  status = pclose(pipe);
  EXPECT_EQ(1, WEXITSTATUS(status));
  EXPECT_EQ(dir + "/junk.bin: unknown format\n" + dir + "/tool.bmp: BMP 7x5 24 bpp\n", output);
}

// A picture beyond the size limit is not decodable however valid, and so is one within it whose
// memory cannot be had: with too little address space for it, the tool says so and goes on.
TEST(TarnwickImage, PicturesTooLargeForMemoryAreNotDecodable) {
  std::string dir = MakeScratchDirectory();
  WriteFile(dir + "/huge.png", BlackPng(1000000, 8000));
  WriteFile(dir + "/huge.bmp", MakeBmp(65536, 65536, 8, 1, std::vector<uint32_t>(256), std::string("\0\1", 2)));
  WriteFile(dir + "/large.png", BlackPng(8192, 8192));
  WriteFile(dir + "/small.png", BlackPng(5, 3));
  auto run = [](const std::string& command, std::string* output) {
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    output->clear();
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output->append(buffer, n);
    return WEXITSTATUS(pclose(pipe));
  };
  std::string tool = TARNWICK_IMAGE_TOOL, output;
  EXPECT_EQ(1, run(tool + " " + dir + "/huge.png " + dir + "/huge.bmp " + dir + "/small.png 2>&1", &output));
  EXPECT_EQ(dir + "/huge.png: PNG not decodable\n" + dir + "/huge.bmp: BMP not decodable\n" + dir +
                "/small.png: PNG 5x3 32 bpp\n",
            output);
  EXPECT_EQ(0, run(tool + " " + dir + "/large.png 2>&1", &output));
  EXPECT_EQ(dir + "/large.png: PNG 8192x8192 32 bpp\n", output);
  SKIP_UNDER_ADDRESS_SANITIZER("an address-space limit");
  EXPECT_EQ(1, run("ulimit -v 200000; " + tool + " " + dir + "/large.png " + dir + "/small.png 2>&1", &output));
  EXPECT_EQ(dir + "/large.png: PNG not decodable\n" + dir + "/small.png: PNG 5x3 32 bpp\n", output);
}

// A write that fails inside libpng (the disk is full) is reported, and the error's jump back
// leaks nothing: the tool runs under memcheck, which fails it for any definitely lost block
// (libpng's own message goes to standard error).
TEST(TarnwickImage, FailingWriteIsReportedWithoutLeaks) {
  SKIP_UNDER_ADDRESS_SANITIZER("memcheck");
  std::string dir = MakeScratchDirectory();
  std::string noise(64 * 64 * 3, 0);
  unsigned state = 7;
  for (char& c : noise) c = (char)((state = state * 1103515245u + 12345u) >> 16);  // incompressible
  WriteFile(dir + "/noise.tga", MakeTga(64, 64, 24, false, noise));
  ASSERT_EQ(0, symlink("/dev/full", (dir + "/noise.tga.png").c_str()));
  std::string command = "valgrind --quiet --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 " +
                        std::string(TARNWICK_IMAGE_TOOL) + " --out " + dir + " " + dir + "/noise.tga";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, n);
  int status = pclose(pipe);
  EXPECT_EQ(1, WEXITSTATUS(status)) << output;
  EXPECT_EQ(dir + "/noise.tga: TGA 64x64 24 bpp\n" + dir + "/noise.tga: cannot write " + dir + "/noise.tga.png\n",
            output);
}
