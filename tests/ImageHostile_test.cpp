// Malformed and hostile pictures: truncated at every byte, bit-flipped, absurd sizes. Built with
// AddressSanitizer, so a read or write outside a buffer fails here.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "Base.h"
#include "Image.h"
#include "ImageFixtures.h"

namespace {

std::vector<std::pair<std::string, std::string>> Seeds() {
  Picture p = PatternPicture(13, 9, {0xFF0000FFu, 0x00FF0080u, 0x0000FF00u, 0xFFFFFFFFu, 0x123456FFu});
  std::vector<std::pair<std::string, std::string>> seeds = {
      {"bmp24", Convert(p, "", "BMP3:h24.bmp")},
      {"bmp32", Convert(p, "", "BMP:h32.bmp")},
      {"bmp16", Convert(p, "-define bmp:subtype=RGB565", "BMP:h16.bmp")},
      {"bmp8", Convert(p, "-type Palette -compress None", "BMP3:h8.bmp")},
      {"bmp4", Convert(p, "-type Palette -colors 8 -compress None", "BMP3:h4.bmp")},
      {"bmp1", Convert(p, "-type Bilevel", "BMP3:h1.bmp")},
      {"rle8", Convert(p, "-type Palette -compress RLE", "BMP3:hrle8.bmp")},
      {"bmp12", Convert(p, "", "BMP2:h12.bmp")},
      {"gif", Convert(p, "", "GIF:h.gif")},
      {"gif-interlaced", Convert(p, "-interlace GIF", "GIF:hi.gif")},
      {"png", Convert(p, "", "PNG:h.png")},
      {"png-palette", Convert(p, "", "PNG8:h8.png")},
      {"png-interlaced", Convert(p, "-interlace PNG", "PNG:hi.png")},
      {"jpeg", Convert(p, "", "JPEG:h.jpg")},
      {"jpeg-progressive", Convert(p, "-interlace JPEG", "JPEG:hp.jpg")},
      {"tga", MakeTga(3, 2, 24, false, std::string(18, 'x'))},
      {"tga-rle", MakeTga(3, 2, 32, true, std::string("\x81\x01\x02\x03\x04\x03\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17", 25))},
      {"rle4", MakeBmp(6, 2, 4, 2, std::vector<uint32_t>(16, 0x00ABCDEF),
                       std::string("\x03\x12\x00\x03\x34\x50\x00\x00\x00\x02\x01\x00\x01\x0f\x00\x01", 16))},
  };
  for (auto& seed : seeds) EXPECT_FALSE(seed.second.empty()) << seed.first;
  return seeds;
}

// A TGA header cut short ends the program by design; mutations keep TGA headers whole.
bool EndsInsideTgaHeader(const std::string& bytes) {
  if (bytes.size() < 3 || bytes[1] != 0 || (bytes[2] != 2 && bytes[2] != 10)) return false;
  if (bytes[0] == 'B' && bytes[1] == 'M') return false;
  return bytes.size() < 18u + (unsigned char)bytes[0] || bytes[2] == 10;
}

// Where DecodeAndTouch leaves its sum: a volatile store keeps the optimiser from dropping the reads.
volatile unsigned gPixelSink;

void DecodeAndTouch(const std::string& bytes) {
  std::unique_ptr<Image> image(Decode(bytes));
  if (!image) return;
  // Reading every byte of the padded buffer lets the sanitizer check its extent.
  size_t size = (size_t)image->GetInternalWidth() * image->GetInternalHeight() * image->GetBpp() / 8;
  unsigned sum = 0;
  for (size_t i = 0; i < size; i++) sum += image->GetPixels()[i];
  gPixelSink = sum;
}

}  // namespace

TEST(Hostile, TruncatedAtEveryByte) {
  for (auto& seed : Seeds()) {
    SCOPED_TRACE(seed.first);
    for (size_t n = 0; n < seed.second.size(); n++) {
      std::string cut = seed.second.substr(0, n);
      if (seed.first.compare(0, 3, "tga") == 0 && EndsInsideTgaHeader(cut)) continue;
      DecodeAndTouch(cut);
    }
  }
}

TEST(Hostile, BitFlipsAndByteNoise) {
  std::mt19937 random(12345);
  for (auto& seed : Seeds()) {
    SCOPED_TRACE(seed.first);
    for (int round = 0; round < 400; round++) {
      std::string bytes = seed.second;
      int flips = 1 + round % 6;
      for (int i = 0; i < flips; i++) {
        size_t at = random() % bytes.size();
        if (round % 2) bytes[at] ^= (char)(1 << (random() % 8));
        else bytes[at] = (char)random();
      }
      if (EndsInsideTgaHeader(bytes)) continue;
      DecodeAndTouch(bytes);
    }
  }
}

// A code beyond the table's next slot repeats the previous string, and the previous code then
// lies beyond the table; the next entry can name itself as its own prefix. Walking that chain
// must end in a refusal, not run past the decoder's stack.
TEST(Hostile, GifPrefixChainThatLoopsIsRefused) {
  Bytes gif;
  gif.str("GIF89a").u16(1).u16(100).u8(0x81).u8(0).u8(0).str(std::string(12, '\x20'));
  gif.u8(0x2C).u16(0).u16(0).u16(1).u16(100).u8(0).u8(2);
  // Clear 4, literal 1, code 7 while the next slot is 6, literal 2 (slot 7 now names 7 as its
  // prefix), then code 7 at four bits.
  uint32_t bits = 4 | 1 << 3 | 7 << 6 | 2 << 9 | 7u << 12;
  gif.u8(2).u8(bits & 255).u8(bits >> 8).u8(0).u8(0x3B);
  EXPECT_FALSE(Decode(gif.data));
}

// The test runs with the sanitizer's max_allocation_size_mb set, so one allocation of gigabytes
// fails the test. Headers declaring the largest pictures the formats allow, followed by almost no data.
TEST(Hostile, AbsurdSizesAreRefusedWithoutHugeAllocations) {
  std::vector<uint32_t> grey(256, 0x00808080);
  Bytes gif;
  gif.str("GIF89a").u16(65535).u16(65535).u8(0x80).u8(0).u8(0).str(std::string(6, '\x40'));
  gif.u8(0x2C).u16(0).u16(0).u16(65535).u16(65535).u8(0).u8(2).u8(2).u8(0x4C).u8(0x01).u8(0);
  Bytes png;
  png.str("\x89PNG\r\n\x1a\n").u32(0x0D000000).str("IHDR").u32(0x00010000).u32(0x00010000).u8(8).u8(6).u8(0).u8(0).u8(0);
  png.u32(0);
  std::string jpeg = Convert(PatternPicture(8, 8, {0x808080FFu}), "", "JPEG:small.jpg");
  // SOF0 carries height then width, big-endian, five bytes after the marker.
  size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(std::string::npos, sof);
  jpeg[sof + 5] = jpeg[sof + 6] = jpeg[sof + 7] = jpeg[sof + 8] = '\xFF';
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"bmp raw", MakeBmp(65536, 65536, 32, 0, {}, "abcd")},
      {"bmp rle8", MakeBmp(65536, 65536, 8, 1, grey, std::string("\x00\x00\x00\x00\x00\x00\x01\x01\x00\x01", 10))},
      {"bmp rle8 end at once", MakeBmp(65536, 65536, 8, 1, grey, std::string("\x00\x01", 2))},
      {"tga raw", MakeTga(32767, 32767, 32, false, "abcd")},
      {"gif", gif.data},
      {"png", png.data},
      {"jpeg", jpeg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Image> image(Decode(c.bytes));
    EXPECT_FALSE(image);
  }
}

// RLE TGA packet headers are fatal reads: the huge picture ends the program by its message, not
// by running out of memory on the way.
TEST(HostileDeathTest, HugeRleTgaEndsAtItsMissingPacketHeader) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        SetFatalErrorHandler(FatalToStderr);
        Decode(MakeTga(32767, 32767, 32, true, std::string("\xff\x01\x02\x03\x04", 5)));
      },
      testing::ExitedWithCode(255), "^Error reading char value from input stream at position 23\\.\n$");
}
