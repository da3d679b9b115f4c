// PNG image data: every row filter at every pixel size, and the ways a file can lay out or break
// its IDAT chunks, each decided as libpng decides it when it reads the file itself.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "assets/Image.h"
#include "ImageFixtures.h"

namespace {

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

std::string Header(int width, int height, int depth, int colour_type) {
  return PngChunk("IHDR",
                  BigEndian32(width) + BigEndian32(height) + std::string{(char)depth, (char)colour_type, 0, 0, 0});
}

std::string Deflate(const std::string& raw, int window_bits = 15, int level = 9, int strategy = Z_DEFAULT_STRATEGY) {
  z_stream z{};
  EXPECT_EQ(Z_OK, deflateInit2(&z, level, Z_DEFLATED, window_bits, 8, strategy));
  std::string out(deflateBound(&z, raw.size()), '\0');
  z.next_in = (Bytef*)raw.data();
  z.avail_in = (uInt)raw.size();
  z.next_out = (Bytef*)&out[0];
  z.avail_out = (uInt)out.size();
  EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

int Predictor(int filter, int a, int b, int c) {
  switch (filter) {
    case 1: return a;
    case 2: return b;
    case 3: return (a + b) / 2;
    case 4: {
      int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
      return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    default: return 0;
  }
}

// Raw rows (no filter bytes) filtered row by row with the given filters, as a PNG encoder does.
std::string Filtered(const std::vector<std::string>& rows, int pixel_bytes, const std::vector<int>& filters) {
  std::string out, prior(rows[0].size(), '\0');
  for (size_t y = 0; y < rows.size(); y++) {
    const std::string& row = rows[y];
    out += (char)filters[y % filters.size()];
    for (size_t x = 0; x < row.size(); x++) {
      int a = x >= (size_t)pixel_bytes ? (uint8_t)row[x - pixel_bytes] : 0, b = (uint8_t)prior[x];
      int c = x >= (size_t)pixel_bytes ? (uint8_t)prior[x - pixel_bytes] : 0;
      out += (char)((uint8_t)row[x] - Predictor(filters[y % filters.size()], a, b, c));
    }
    prior = row;
  }
  return out;
}

// Every pixel size libpng unfilters by, and every bit depth: random samples, rows filtered with
// each filter in turn, against the RGBA the samples stand for.
TEST(PngDecoder, EveryFilterAtEveryPixelSizeGivesThePixels) {
  struct Case {
    const char* name;
    int colour_type, depth, channels, width;
  } cases[] = {
      {"grey 1-bit", 0, 1, 1, 37},  {"grey 2-bit", 0, 2, 1, 37},       {"grey 4-bit", 0, 4, 1, 37},
      {"grey 8-bit", 0, 8, 1, 37},  {"grey 16-bit", 0, 16, 1, 37},     {"grey and alpha", 4, 8, 2, 37},
      {"grey and alpha 16-bit", 4, 16, 2, 37}, {"RGB", 2, 8, 3, 37},   {"RGB 16-bit", 2, 16, 3, 37},
      {"RGBA", 6, 8, 4, 37},        {"RGBA 16-bit", 6, 16, 4, 37},     {"palette 2-bit", 3, 2, 1, 37},
      {"palette 8-bit", 3, 8, 1, 37},
      // Rows of 4401 bytes: several batches of rows, and more data than one stored block holds.
      {"wide RGBA", 6, 8, 4, 1100},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int height = 31;
    int bits = c.depth * c.channels, row_size = (c.width * bits + 7) / 8;
    std::vector<std::string> rows(height, std::string(row_size, '\0'));
    for (auto& row : rows)
      for (char& byte : row) byte = (char)(random() % 4 == 0 ? 0xFF : random());  // some runs, some noise
    std::string palette, alpha;
    for (int i = 0; i < (1 << c.depth) && c.colour_type == 3; i++) {
      palette += std::string{(char)(i * 7), (char)(255 - i), (char)(i * 3)};
      alpha += (char)(i * 5);
    }
    std::string file = kSignature + Header(c.width, height, c.depth, c.colour_type);
    if (c.colour_type == 3) file += PngChunk("PLTE", palette) + PngChunk("tRNS", alpha);
    file += PngChunk("IDAT", Deflate(Filtered(rows, std::max(1, bits / 8), {0, 1, 2, 3, 4}))) + PngChunk("IEND", "");

    std::unique_ptr<Image> image(Decode(file));
    ASSERT_TRUE(image);
    ASSERT_EQ(c.width, image->GetWidth());
    ASSERT_EQ(height, image->GetHeight());
    int wrong = 0;
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < c.width; x++) {
        const uint8_t* row = (const uint8_t*)rows[y].data();
        auto sample = [&](int channel) -> int {
          int at = (x * c.channels + channel) * c.depth;
          if (c.depth >= 8) return row[at / 8];  // 16-bit samples keep their high byte
          int value = (row[at / 8] >> (8 - c.depth - at % 8)) & ((1 << c.depth) - 1);
          return c.colour_type == 3 ? value : value * 255 / ((1 << c.depth) - 1);
        };
        uint8_t expected[4];
        if (c.colour_type == 3) {
          int index = sample(0);
          memcpy(expected, &palette[index * 3], 3);
          expected[3] = (uint8_t)alpha[index];
        } else if (c.channels <= 2) {
          expected[0] = expected[1] = expected[2] = (uint8_t)sample(0);
          expected[3] = c.channels == 2 ? (uint8_t)sample(1) : 255;
        } else {
          for (int i = 0; i < 4; i++) expected[i] = i < c.channels ? (uint8_t)sample(i) : 255;
        }
        if (memcmp(expected, image->GetPixel(x, y), 4) != 0 && wrong++ == 0)
          ADD_FAILURE() << "first wrong pixel at " << x << ", " << y;
      }
    }
    EXPECT_EQ(0, wrong);
  }
}

void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

struct Source {
  const std::string* bytes;
  size_t at;
};
void ReadSource(png_structp png, png_bytep data, png_size_t length) {
  Source* source = (Source*)png_get_io_ptr(png);
  if (source->at + length > source->bytes->size()) png_error(png, "unexpected EOF");
  memcpy(data, source->bytes->data() + source->at, length);
  source->at += length;
}

// libpng on its own, reading the rows of an 8-bit RGBA picture as they stand: whether it decodes,
// to what, and how far into the file it read.
bool ReadWithLibpng(const std::string& file, std::vector<uint8_t>* rgba, size_t* read = nullptr) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, 0, QuietError, QuietWarning);
  png_infop info = png_create_info_struct(png);
  Source source{&file, 0};
  bool decoded = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &source, ReadSource);
    png_read_info(png, info);
    int width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    rgba->assign((size_t)width * height * 4, 0);
    for (int y = 0; y < height; y++) png_read_row(png, &(*rgba)[(size_t)y * width * 4], 0);
    decoded = true;
  }
  png_destroy_read_struct(&png, &info, 0);
  if (read) *read = source.at;
  return decoded;
}

// Image::Load, and where it left the stream.
Image* DecodeAndTell(const std::string& file, size_t* position) {
  InputStream stream(new MemoryInputStreamController(file.data(), (int)file.size(), false));
  Image* image = Image::Load(stream);
  *position = stream.GetPosition();
  return image;
}

// Splits a zlib stream into IDATs at the given offsets.
std::string Idats(const std::string& stream, std::vector<size_t> cuts) {
  std::string out;
  size_t from = 0;
  cuts.push_back(stream.size());
  for (size_t cut : cuts) {
    out += PngChunk("IDAT", stream.substr(from, cut - from));
    from = cut;
  }
  return out;
}

// Deflate with fixed codes, written bit by bit: extra bits and block headers low bit first,
// codes high bit first.
struct DeflateBits {
  std::string bytes;
  uint32_t pending = 0;
  int count = 0;
  DeflateBits& Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; i++) {
      pending |= ((value >> i) & 1) << count;
      if (++count == 8) {
        bytes += (char)pending;
        pending = 0;
        count = 0;
      }
    }
    return *this;
  }
  DeflateBits& Code(uint32_t code, int bits) {
    for (int i = bits - 1; i >= 0; i--) Put((code >> i) & 1, 1);
    return *this;
  }
  std::string Done() { return count ? bytes + (char)pending : bytes; }
};

// 16 rows of an 8-pixel RGBA picture, all zeros: nine literals, then matches of 3, 258 and 258
// bytes and the end of the block. The last byte holds the last bit of the last match, so zlib
// takes it when that match starts, seven rows before the end: libpng reads its next piece at the
// next row's start, though the rest of the picture needs no input.
std::string ZerosEndingInALongMatch(bool right_check) {
  DeflateBits bits;
  bits.Put(1, 1).Put(1, 2);  // the last block, fixed codes
  for (int i = 0; i < 9; i++) bits.Code(0x30, 8);  // literal 0
  bits.Code(0x01, 7).Code(0, 5);  // length 3, distance 1
  for (int i = 0; i < 2; i++) bits.Code(0xC5, 8).Code(0, 5);  // length 258, distance 1
  bits.Code(0, 7);  // end of block
  std::string stream = std::string("\x78\x01", 2) + bits.Done();
  uLong check = adler32(adler32(0, 0, 0), (const Bytef*)std::string(16 * 33, '\0').data(), 16 * 33);
  std::string file = kSignature + Header(8, 16, 8, 6) + PngChunk("IDAT", stream) +
                     PngChunk("IDAT", BigEndian32((uint32_t)check ^ (right_check ? 0 : 1))) + PngChunk("IEND", "");
  return file;
}

// The same picture data laid out in IDATs every way a writer may, and broken every way a file
// gets broken: whether it decodes, and to what, is libpng's verdict on the file.
TEST(PngDecoder, IdatLayoutsDecideAsLibpngReadingTheFile) {
  const int width = 53, height = 40;
  std::mt19937 random(11);
  std::vector<std::string> rows(height, std::string(width * 4, '\0'));
  for (auto& row : rows)
    for (char& byte : row) byte = (char)random();
  std::string data = Filtered(rows, 4, {1, 2, 4});
  std::string stream = Deflate(data);  // noise: more than one 8 KiB piece of libpng's reading
  ASSERT_GT(stream.size(), 8192u);
  std::string small_window = Deflate(data, 9);
  std::string head = kSignature + Header(width, height, 8, 6), end = PngChunk("IEND", "");
  std::string flipped_check = stream;
  flipped_check.back() ^= 1;
  std::string bad_filter = data;
  bad_filter[(width * 4 + 1) * 17] = 5;
  std::string one = Idats(stream, {});
  std::string bad_last_crc = one;
  bad_last_crc.back() ^= 1;
  std::string bad_first_crc = Idats(stream, {100});
  bad_first_crc[4 + 4 + 100 + 3] ^= 1;
  std::string junk_bad_crc = PngChunk("IDAT", "junk");
  junk_bad_crc.back() ^= 1;
  std::vector<size_t> every_byte;
  for (size_t i = 1; i < stream.size(); i++) every_byte.push_back(i);

  struct Case {
    const char* name;
    std::string file;
    bool decodes;
  } cases[] = {
      {"one IDAT", head + one + end, true},
      {"an IDAT a byte", head + Idats(stream, every_byte) + end, true},
      {"IDATs of 8191 bytes", head + Idats(stream, {8191}) + end, true},
      {"IDATs of 8192 bytes", head + Idats(stream, {8192}) + end, true},
      {"IDATs of 8193 bytes", head + Idats(stream, {8193}) + end, true},
      {"empty IDATs first and between", head + Idats(stream, {0, 0, 300, 300, 300}) + end, true},
      {"the Adler-32 in an IDAT of its own", head + Idats(stream, {stream.size() - 4}) + end, true},
      {"the last byte in an IDAT of its own", head + Idats(stream, {stream.size() - 1}) + end, true},
      {"a text chunk after the image data", head + one + PngChunk("tEXt", std::string("a\0b", 3)) + end, true},
      {"bytes after the stream's end", head + PngChunk("IDAT", stream + "tail") + end, true},
      {"file ends after the image data", (head + one).substr(0, head.size() + one.size() - 4), false},
      {"file ends after the last IDAT", head + one, true},
      // libpng reads no further than the chunk where the stream ends.
      {"an IDAT with a wrong CRC after the stream's", head + one + junk_bad_crc + end, true},
      {"file ends inside an IDAT after the stream's", head + one + PngChunk("IDAT", "junk").substr(0, 10), true},
      {"far more bytes after the stream's end than before it",
       head + PngChunk("IDAT", stream + std::string(100000, 'x')) + end, true},
      {"wrong Adler-32", head + Idats(flipped_check, {}) + end, false},
      {"wrong Adler-32 in an IDAT of its own", head + Idats(flipped_check, {flipped_check.size() - 4}) + end, true},
      {"no Adler-32", head + Idats(stream.substr(0, stream.size() - 4), {}) + end, false},
      {"stream cut short", head + Idats(stream.substr(0, stream.size() / 2), {}) + end, false},
      {"wrong CRC on the only IDAT", head + bad_last_crc + end, false},
      {"wrong CRC on the first IDAT", head + bad_first_crc + end, false},
      {"a text chunk between IDATs", head + PngChunk("IDAT", stream.substr(0, 5000)) + PngChunk("tEXt", "x") +
                                         PngChunk("IDAT", stream.substr(5000)) + end, false},
      {"unknown row filter", head + Idats(Deflate(bad_filter), {}) + end, false},
      {"a 512-byte window", head + Idats(small_window, {}) + end, true},
  };
  for (bool right_check : {true, false}) {
    SCOPED_TRACE(right_check ? "read on at a row start, right Adler-32" : "read on at a row start, wrong Adler-32");
    std::vector<uint8_t> expected;
    std::string file = ZerosEndingInALongMatch(right_check);
    EXPECT_EQ(right_check, ReadWithLibpng(file, &expected));
    std::unique_ptr<Image> image(Decode(file));
    EXPECT_EQ(right_check, image != nullptr);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> expected;
    size_t libpng_read = 0, position = 0;
    EXPECT_EQ(c.decodes, ReadWithLibpng(c.file, &expected, &libpng_read));
    std::unique_ptr<Image> image(DecodeAndTell(c.file, &position));
    ASSERT_EQ(c.decodes, image != nullptr);
    if (!image) continue;
    // The file is read as far as libpng reads it, and no further.
    EXPECT_EQ(libpng_read, position);
    for (int y = 0; y < height; y++)
      ASSERT_EQ(0, memcmp(&expected[(size_t)y * width * 4], image->GetPixel(0, y), width * 4)) << "row " << y;
  }
}

// The image data's end against libpng's reading, generated. Whether each file decodes, and to
// what, is libpng's verdict on the file it reads itself. First a sweep where libpng's reading
// ahead decides most often: pictures all zeros, whose matches run across rows so that the last
// rows often need no more input, in IDATs of one or two bytes or one a row, their streams ending
// early. Then breadth: pictures of any density, compressed at every level with every strategy
// (stored blocks, fixed codes, runs), broken at the end every way a file gets broken, cut into
// IDATs every way, the file ending every way after them.
TEST(PngDecoder, GeneratedIdatLayoutsDecideAsLibpngReadingTheFile) {
  struct Breakage {
    const char* name;
    std::string (*apply)(const std::string&);
  } breakages[] = {
      // The first three end the stream early.
      {"no Adler-32", [](const std::string& z) { return z.substr(0, z.size() - 4); }},
      {"half an Adler-32", [](const std::string& z) { return z.substr(0, z.size() - 2); }},
      {"last data byte missing", [](const std::string& z) { return z.substr(0, z.size() - 5); }},
      {"wrong Adler-32", [](const std::string& z) { return z.substr(0, z.size() - 1) + (char)(z.back() ^ 1); }},
      {"whole", [](const std::string& z) { return z; }},
      {"bytes after the stream", [](const std::string& z) { return z + std::string("\0\x01", 2); }},
      {"last data byte corrupt",
       [](const std::string& z) {
         return z.substr(0, z.size() - 5) + (char)(z[z.size() - 5] ^ 0x55) + z.substr(z.size() - 4);
       }},
      {"last two data bytes missing", [](const std::string& z) { return z.substr(0, z.size() - 6); }},
  };
  const char* kEndings[] = {"IEND", "nothing", "no last CRC", "an IDAT of junk", "an empty IDAT"};
  int cases = 0, decoded = 0, wrong = 0;
  // `piece` 0 is one IDAT a row.
  auto check = [&](const std::vector<std::string>& rows, int level, int strategy, const Breakage& breakage,
                   size_t piece, const char* ending) {
    int width = (int)rows[0].size() / 4, height = (int)rows.size();
    std::string z = breakage.apply(Deflate(Filtered(rows, 4, {cases % 5}), 15, level, strategy));
    if (piece == 0) piece = (z.size() + height - 1) / height;
    std::vector<size_t> cuts;
    for (size_t at = piece; at < z.size(); at += piece) cuts.push_back(at);
    std::string file = kSignature + Header(width, height, 8, 6) + Idats(z, cuts);
    if (ending == kEndings[0]) file += PngChunk("IEND", "");
    if (ending == kEndings[2]) file.resize(file.size() - 4);
    if (ending == kEndings[3]) file += PngChunk("IDAT", std::string("\x13\x57", 2)) + PngChunk("IEND", "");
    if (ending == kEndings[4]) file += PngChunk("IDAT", "") + PngChunk("IEND", "");
    std::vector<uint8_t> expected;
    size_t libpng_read = 0, position = 0;
    bool libpng = ReadWithLibpng(file, &expected, &libpng_read);
    std::unique_ptr<Image> image(DecodeAndTell(file, &position));
    bool same = libpng == (image != nullptr) && (!image || position == libpng_read);
    for (int y = 0; same && image && y < height; y++)
      same = memcmp(&expected[(size_t)y * width * 4], image->GetPixel(0, y), width * 4) == 0;
    decoded += libpng;
    if (!same && wrong++ < 10)
      ADD_FAILURE() << "case " << cases << ": " << width << "x" << height << ", level " << level << " strategy "
                    << strategy << ", " << breakage.name << ", IDATs of " << piece << " bytes, then " << ending
                    << ": libpng " << (libpng ? "decodes" : "refuses") << ", reading " << libpng_read
                    << " bytes; Image::Load read " << position;
    cases++;
  };
  for (int width = 1; width <= 10; width++)
    for (int height = 2; height <= 10; height++)
      for (int strategy : {Z_DEFAULT_STRATEGY, Z_RLE, Z_FIXED})
        for (int b = 0; b < 3; b++)
          for (size_t piece : {1, 2, 0})
            check(std::vector<std::string>(height, std::string(width * 4, '\0')), 9, strategy, breakages[b], piece,
                  kEndings[0]);
  const int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  std::mt19937 random(2024);
  for (int n = 0; n < 1500; n++) {
    int width = 1 + random() % 12, height = 1 + random() % 12, density = random() % 4;
    std::vector<std::string> rows(height, std::string(width * 4, '\0'));
    for (auto& row : rows)
      for (char& byte : row) byte = (char)(density && random() % (1 << density) == 0 ? random() % 4 : 0);
    int level = random() % 10, strategy = kStrategies[random() % 5];
    const Breakage& breakage = breakages[random() % 8];
    size_t pieces[] = {1, 2, 3, 0, 1 << 20};
    check(rows, level, strategy, breakage, pieces[random() % 5], kEndings[random() % 5]);
  }
  EXPECT_EQ(0, wrong) << "of " << cases << " cases";
  // Both verdicts are well represented.
  EXPECT_GT(decoded, cases / 4);
  EXPECT_LT(decoded, cases * 3 / 4);
}

// Chunks libpng knows but has skipped unread here, in every place: before IHDR its own handlers
// refuse them, where a chunk it does not know passes.
TEST(PngDecoder, ChunksBeforeAndAfterTheHeaderDecideAsLibpng) {
  const int width = 3, height = 2;
  std::string rows(height * (width * 4 + 1), '\x07');
  rows[0] = rows[width * 4 + 1] = 0;
  std::string rest = Header(width, height, 8, 6) + PngChunk("IDAT", Deflate(rows)) + PngChunk("IEND", "");
  const char* kTypes[] = {"bKGD", "cHRM", "eXIf", "gAMA", "hIST", "iCCP", "iTXt", "oFFs", "pCAL",
                          "pHYs", "sBIT", "sCAL", "sPLT", "sRGB", "tEXt", "tIME", "zTXt", "prVt", "tRNS"};
  const std::string kContents[] = {"", std::string("\0\0\xb1\x8f", 4), std::string("Title\0x\0\0\0\0\0\0\0\0\0", 16)};
  int refused = 0;
  for (const char* type : kTypes) {
    for (const std::string& content : kContents) {
      std::string chunk = PngChunk(type, content);
      struct Place {
        const char* name;
        std::string file;
      } places[] = {
          {"first", kSignature + chunk + rest},
          {"after a chunk libpng does not know", kSignature + PngChunk("prVt", "x") + chunk + rest},
          {"after IHDR", kSignature + rest.substr(0, 25) + chunk + rest.substr(25)},
      };
      for (const Place& place : places) {
        SCOPED_TRACE(std::string(type) + " of " + std::to_string(content.size()) + " bytes " + place.name);
        std::vector<uint8_t> expected;
        bool libpng = ReadWithLibpng(place.file, &expected);
        refused += !libpng;
        std::unique_ptr<Image> image(Decode(place.file));
        ASSERT_EQ(libpng, image != nullptr);
        for (int y = 0; image && y < height; y++)
          EXPECT_EQ(0, memcmp(&expected[y * width * 4], image->GetPixel(0, y), width * 4)) << "row " << y;
      }
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
