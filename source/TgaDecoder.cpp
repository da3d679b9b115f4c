// The TGA decoder: uncompressed and run-length encoded true-colour pictures.
#include <memory>
#include <utility>

#include "Image.h"
#include "ImageDecoders.h"
#include "InputStream.h"

namespace {

inline void SwapRedBlue(unsigned char* pixel) { std::swap(pixel[0], pixel[2]); }

}  // namespace

Image* LoadTga(InputStream& stream) {
  InputStream s(stream);
  int id_length = (unsigned char)s.ReadChar();
  s.SkipBytes(1);
  bool rle = s.ReadChar() == 10;
  s.SkipBytes(9);
  int width = s.ReadShort();
  int height = s.ReadShort();
  int bits = (unsigned char)s.ReadChar();
  s.SkipBytes(id_length + 1);
  // True-colour TGA pixels are 24 or 32 bits; other depths would not swap as blue, green, red.
  if (width < 0 || height < 0 || (bits != 24 && bits != 32)) return 0;
  int pixel_size = bits / 8;
  int64_t total = (int64_t)width * height;

  if (!rle) {
    int64_t bytes = total * pixel_size;
    int64_t remaining = RemainingBytes(s);
    if ((remaining >= 0 && bytes > remaining) || bytes > 0x7fffffff) return 0;
    std::unique_ptr<Image> image(Image::CreateUninitialized(width, height, bits));
    for (int y = 0; y < height; y++) {
      unsigned char* row = image->GetPixel(0, y);
      if (s.ReadValues<unsigned char>(width * pixel_size, row) != width * pixel_size) return 0;
      for (int x = 0; x < width; x++) SwapRedBlue(row + x * pixel_size);
    }
    image->PadEdges();
    return image.release();
  }

  // Packets are decoded row by row so that memory follows the data; runs that would pass the
  // end of the picture are clipped.
  PixelRows rows(width, height, pixel_size);
  int64_t done = 0;
  unsigned char packet[128 * 4];
  while (done < total) {
    int header = (unsigned char)s.ReadChar();
    bool run = (header & 0x80) != 0;
    int count = run ? header - 127 : header + 1;
    int bytes = (run ? 1 : count) * pixel_size;
    if (s.ReadValues<unsigned char>(bytes, packet) != bytes) return 0;
    for (int i = 0; i < count && done < total; i++, done++) {
      const unsigned char* pixel = packet + (run ? 0 : i * pixel_size);
      unsigned char* out = rows.Row((int)(done / width)) + (done % width) * pixel_size;
      out[0] = pixel[2];
      out[1] = pixel[1];
      out[2] = pixel[0];
      if (pixel_size == 4) out[3] = pixel[3];
    }
  }
  return rows.Build(bits, false);
}
