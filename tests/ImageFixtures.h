// Picture fixtures made at test time: raw pictures with known pixels, ImageMagick conversions of
// them, small files written byte by byte, and a stream source that hides its length.
#ifndef TARNWICK_TESTS_IMAGEFIXTURES_H
#define TARNWICK_TESTS_IMAGEFIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

#include "InputStream.h"

class Image;

// Tightly packed RGBA rows, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(y * width + x) * 4]; }
};

// A picture whose pixels cycle through `colors` (RGBA) in a pattern that tells rows and columns
// apart, so any shear, flip or shift shows.
Picture PatternPicture(int width, int height, const std::vector<uint32_t>& colors);
Picture Flipped(const Picture& picture);

std::string FixtureDir();  // a fresh directory per process
// Writes the picture as PAM and runs `convert <pam> <options> <target>`; returns the target's bytes.
std::string Convert(const Picture& picture, const std::string& options, const std::string& target);

// Decodes through Image::Load from a memory stream.
Image* Decode(const std::string& bytes);

// A memory source that does not tell its length, as a pipe would not.
class UnknownLengthController : public MemoryInputStreamController {
 public:
  using MemoryInputStreamController::MemoryInputStreamController;
  int GetLength() const override { return -1; }
};

// A fatal-error handler for death tests, which watch the standard error stream.
void FatalToStderr(const std::string& message);

// Little-endian byte writers for hand-made files.
struct Bytes {
  std::string data;
  Bytes& u8(int v) { data.push_back((char)v); return *this; }
  Bytes& u16(int v) { return u8(v & 255).u8((v >> 8) & 255); }
  Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& str(const std::string& s) { data += s; return *this; }
};

// A BMP with a 40-byte header, the given palette (BGR0 entries) and pixel data.
std::string MakeBmp(int width, int height, int bits, int compression, const std::vector<uint32_t>& palette,
                    const std::string& pixel_data);
std::string BigEndian32(uint32_t v);
// A PNG chunk: length, type, data and CRC.
std::string PngChunk(const std::string& type, const std::string& data);
// A valid 1-bit grey PNG of the given size, all black, compressed about a thousandfold, so that
// even a picture of a gigabyte of data is made in a moment and takes a megabyte.
std::string BlackPng(int width, int height);
// A TGA of type 2 (raw) or 10 (RLE) with the given pixel data.
std::string MakeTga(int width, int height, int bits, bool rle, const std::string& pixel_data);

#endif
