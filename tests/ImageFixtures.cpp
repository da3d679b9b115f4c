/*
 * Makes pictures with known pixels and turns them into file bytes, either by running ImageMagick
 * or by writing the fields directly. Convert passes its files through the one directory of
 * FixtureDir, while the Make functions and BlackPng stay in memory. Decode hands such bytes to the
 * image loader.
 */
#include "ImageFixtures.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "GameRun.h"
#include "Image.h"

Picture PatternPicture(int width, int height, const std::vector<uint32_t>& colors) {
  Picture p;
  p.width = width;
  p.height = height;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      // With five colours, x = 2 and y = 3 give 2 + 9 + 3 = 14, so entry 4. The list must not be
      // empty, as its size is the divisor.
      uint32_t c = colors[(x + 3 * y + (x * y) / 2) % colors.size()];
      p.rgba.push_back(c >> 24);
      p.rgba.push_back((c >> 16) & 255);
      p.rgba.push_back((c >> 8) & 255);
      p.rgba.push_back(c & 255);
    }
  return p;
}

Picture Flipped(const Picture& picture) {
  Picture f = picture;
  size_t row = picture.width * 4;
  for (int y = 0; y < picture.height; y++)
    std::copy(picture.rgba.begin() + y * row, picture.rgba.begin() + (y + 1) * row,
              f.rgba.begin() + (picture.height - 1 - y) * row);
  return f;
}

std::string FixtureDir() {
  static const std::string dir = MakeSharedScratchDirectory();
  return dir;
}

// For "BMP3:h24.bmp" the part up to the colon is put before the full output path and the rest
// names the file. Without a colon, npos + 1 wraps to 0: the prefix is empty and the whole target
// is the name. A failed command gives an empty string.
std::string Convert(const Picture& picture, const std::string& options, const std::string& target) {
  std::string pam = FixtureDir() + "/source.pam";
  std::string header = "P7\nWIDTH " + std::to_string(picture.width) + "\nHEIGHT " + std::to_string(picture.height) +
                       "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  WriteFile(pam, header + std::string(picture.rgba.begin(), picture.rgba.end()));
  std::string out = FixtureDir() + "/" + target.substr(target.find(':') + 1);
  std::string command = "convert " + pam + " " + options + " " + target.substr(0, target.find(':') + 1) + out;
  if (system(command.c_str()) != 0) return std::string();
  return ReadFile(out);
}

Image* Decode(const std::string& bytes) {
  // The spare byte keeps the request above zero for empty input, where malloc may return null.
  void* copy = malloc(bytes.size() + 1);
  std::copy(bytes.begin(), bytes.end(), (char*)copy);
  InputStream stream(new MemoryInputStreamController(copy, (int)bytes.size(), true));
  return Image::Load(stream);
}

std::string MakeBmp(int width, int height, int bits, int compression, const std::vector<uint32_t>& palette,
                    const std::string& pixel_data) {
  // File header, info header and four bytes per palette entry: 256 entries put the pixels at 1078.
  int offset = 14 + 40 + (int)palette.size() * 4;
  Bytes b;
  b.str("BM").u32(offset + pixel_data.size()).u32(0).u32(offset).u32(40);
  b.u32(width).u32(height).u16(1).u16(bits).u32(compression).u32(pixel_data.size()).u32(2835).u32(2835);
  b.u32(palette.size()).u32(0);
  for (uint32_t entry : palette) b.u32(entry);
  return b.data + pixel_data;
}

std::string BigEndian32(uint32_t v) { return {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v}; }

std::string PngChunk(const std::string& type, const std::string& data) {
  // The CRC covers type and data but not the length.
  std::string body = type + data;
  return BigEndian32((uint32_t)data.size()) + body +
         BigEndian32((uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
}

namespace {

// Raw deflate blocks of `count` zeros, ending flushed on a byte boundary, so that such runs follow
// one another in one stream.
std::string DeflatedZeros(size_t count) {
  std::string zeros(count, '\0');
  z_stream z{};
  // Negative window bits leave out the zlib header and checksum, which BlackPng writes once around
  // all runs.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, count) + 64, '\0');
  z.next_in = (Bytef*)zeros.data();
  z.avail_in = (uInt)count;
  z.next_out = (Bytef*)&out[0];
  z.avail_out = (uInt)out.size();
  // A full flush also forgets the history, so a run decodes the same wherever it is repeated.
  deflate(&z, Z_FULL_FLUSH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string BlackPng(int width, int height) {
  // Every byte of the image data is zero, the rows' filter bytes included.
  uint64_t size = ((uint64_t)(width + 7) / 8 + 1) * height;
  const size_t kRun = 1 << 22;
  std::string run = DeflatedZeros(kRun), stream("\x78\xda", 2);
  for (uint64_t i = 0; i < size / kRun; i++) stream += run;
  stream += DeflatedZeros(size % kRun);
  stream += std::string("\x03\x00", 2);  // an empty last block
  // Zeros leave the low sum at its initial 1, and the high sum grows by 1 per byte modulo 65521.
  stream += BigEndian32((uint32_t)(size % 65521) << 16 | 1);  // Adler-32 of zeros
  std::string header = BigEndian32(width) + BigEndian32(height) + std::string("\x01\0\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", stream) +
         PngChunk("IEND", "");
}

std::string MakeTga(int width, int height, int bits, bool rle, const std::string& pixel_data) {
  Bytes b;
  b.u8(0).u8(0).u8(rle ? 10 : 2).u16(0).u16(0).u8(0).u16(0).u16(0).u16(width).u16(height).u8(bits).u8(0);
  return b.data + pixel_data;
}

void FatalToStderr(const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); }
