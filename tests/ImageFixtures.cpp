#include "ImageFixtures.h"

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
  void* copy = malloc(bytes.size() + 1);
  std::copy(bytes.begin(), bytes.end(), (char*)copy);
  InputStream stream(new MemoryInputStreamController(copy, (int)bytes.size(), true));
  return Image::Load(stream);
}

std::string MakeBmp(int width, int height, int bits, int compression, const std::vector<uint32_t>& palette,
                    const std::string& pixel_data) {
  int offset = 14 + 40 + (int)palette.size() * 4;
  Bytes b;
  b.str("BM").u32(offset + pixel_data.size()).u32(0).u32(offset).u32(40);
  b.u32(width).u32(height).u16(1).u16(bits).u32(compression).u32(pixel_data.size()).u32(2835).u32(2835);
  b.u32(palette.size()).u32(0);
  for (uint32_t entry : palette) b.u32(entry);
  return b.data + pixel_data;
}

std::string MakeTga(int width, int height, int bits, bool rle, const std::string& pixel_data) {
  Bytes b;
  b.u8(0).u8(0).u8(rle ? 10 : 2).u16(0).u16(0).u8(0).u16(0).u16(0).u16(width).u16(height).u8(bits).u8(0);
  return b.data + pixel_data;
}

void FatalToStderr(const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); }
