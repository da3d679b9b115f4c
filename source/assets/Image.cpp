// Images: padding, loading by signature, colour keys, conversion and transparent-colour fixing.
#include "assets/Image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "assets/ImageDecoders.h"
#include "assets/InputStream.h"
#include "base/Base.h"

int NextPowerOfTwo(int n) {
  int result = 4;
  while (result < n) result *= 2;
  return result;
}

bool Image::IsWithinSizeLimit(int width, int height) {
  // Checked before padding, which would overflow for sizes near the int range.
  if (width > kMaxImagePixels || height > kMaxImagePixels) return false;
  return (int64_t)NextPowerOfTwo(width) * NextPowerOfTwo(height) <= kMaxImagePixels;
}

void Image::SetSize(int width, int height, int bpp) {
  ASSERT_AS(bpp > 0 && bpp <= 32 && bpp % 8 == 0, "bpp_ > 0 && bpp_ <= 32 && bpp%8 == 0");
  bpp_ = bpp;
  width_ = width;
  height_ = height;
  internal_width_ = NextPowerOfTwo(width);
  internal_height_ = NextPowerOfTwo(height);
}

Image::Image(int width, int height, int bpp) : Image() {
  SetSize(width, height, bpp);
  pixels_ = new unsigned char[BufferSize()]();
}

Image::Image(const unsigned char* pixels, int width, int height, int bpp) : Image() {
  SetSize(width, height, bpp);
  pixels_ = new unsigned char[BufferSize()];
  size_t row_size = (size_t)std::max(width, 0) * (bpp / 8);
  for (int y = 0; y < height; y++) memcpy(GetPixel(0, y), pixels + y * row_size, row_size);
  PadEdges();
}

// A decoder's picture must not end the program when its memory cannot be had.
Image* Image::CreateUninitialized(int width, int height, int bpp) {
  if (!IsWithinSizeLimit(width, height)) return 0;
  std::unique_ptr<Image> image(new Image);
  image->SetSize(width, height, bpp);
  image->pixels_ = new (std::nothrow) unsigned char[image->BufferSize()];
  return image->pixels_ ? image.release() : 0;
}

void Image::PadEdges() {
  if (width_ == internal_width_ && height_ == internal_height_) return;  // no edge to pad
  size_t pixel_size = bpp_ / 8, row_size = (size_t)internal_width_ * pixel_size;
  int rows = std::max(height_, 0), columns = std::max(width_, 0);
  for (int y = 0; y < rows; y++) {
    unsigned char* row = GetPixel(0, y);
    size_t used = columns * pixel_size;
    if (columns > 0 && columns < internal_width_) {
      memcpy(row + used, row + used - pixel_size, pixel_size);
      used += pixel_size;
    }
    // Most pictures fill their rows: no call for nothing on each of them.
    if (used < row_size) memset(row + used, 0, row_size - used);
  }
  int first_clear = rows;
  if (rows > 0 && rows < internal_height_) {
    memcpy(GetPixel(0, rows), GetPixel(0, rows - 1), row_size);
    first_clear++;
  }
  memset(GetPixel(0, first_clear), 0, (internal_height_ - first_clear) * row_size);
}

Image::~Image() { delete[] pixels_; }

const char* DetectImageFormat(InputStream& stream) {
  unsigned char head[8] = {0};
  int got = stream.PeekValues<unsigned char>(0, 8, head);
  if (got >= 2 && head[0] == 'B' && head[1] == 'M') return "BMP";
  if (got >= 6 && memcmp(head, "GIF", 3) == 0 && (memcmp(head + 3, "87a", 3) == 0 || memcmp(head + 3, "89a", 3) == 0))
    return "GIF";
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return "JPEG";
  if (got >= 3 && head[1] == 0 && (head[2] == 2 || head[2] == 10)) return "TGA";
  if (got >= 8 && memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return "PNG";
  return 0;
}

Image* Image::Load(InputStream& stream) {
  if (!stream.IsValid()) return 0;
  const char* format = DetectImageFormat(stream);
  if (!format) return 0;
  switch (format[0]) {
    case 'B': return LoadBmp(stream);
    case 'G': return LoadGif(stream);
    case 'J': return LoadJpeg(stream);
    case 'T': return LoadTga(stream);
    default: return LoadPng(stream);
  }
}

namespace {

// Reads any pixel as red, green, blue, alpha.
inline void ReadRgba(const unsigned char* p, int bpp, unsigned char* rgba) {
  switch (bpp) {
    case 8: rgba[0] = rgba[1] = rgba[2] = 255; rgba[3] = p[0]; break;
    case 16: rgba[0] = rgba[1] = rgba[2] = p[0]; rgba[3] = p[1]; break;
    case 24: rgba[0] = p[0]; rgba[1] = p[1]; rgba[2] = p[2]; rgba[3] = 255; break;
    default: memcpy(rgba, p, 4); break;
  }
}

inline void WriteRgba(const unsigned char* rgba, int bpp, unsigned char* p) {
  switch (bpp) {
    case 8: p[0] = rgba[3]; break;
    case 16: p[0] = (unsigned char)((rgba[0] + rgba[1] + rgba[2]) / 3); p[1] = rgba[3]; break;
    case 24: p[0] = rgba[0]; p[1] = rgba[1]; p[2] = rgba[2]; break;
    default: memcpy(p, rgba, 4); break;
  }
}

}  // namespace

Image* Convert(const Image* source, int new_width, int new_height, int new_bpp) {
  int target_size = new_bpp / 8;
  unsigned char* pixels = new unsigned char[(size_t)new_width * new_height * target_size];
  unsigned char rgba[4];
  unsigned char* out = pixels;
  for (int y = 0; y < new_height; y++) {
    int sy = (int)((int64_t)y * source->GetHeight() / new_height);
    for (int x = 0; x < new_width; x++, out += target_size) {
      int sx = (int)((int64_t)x * source->GetWidth() / new_width);
      ReadRgba(source->GetPixel(sx, sy), source->GetBpp(), rgba);
      WriteRgba(rgba, new_bpp, out);
    }
  }
  Image* result = new Image(pixels, new_width, new_height, new_bpp);
  delete[] pixels;
  // An 8-bit result has no colour bytes to fix.
  if (source->GetBpp() == 24 && new_bpp != 24 && new_bpp != 8) FixTransparentColors(result);
  return result;
}

namespace {

// A pixel's bytes as 16-bit lanes, so that sums of up to nine pixels add up lane by lane in one
// addition: in a vector register where the processor has SSE2, else in a 64-bit int.
#ifdef __SSE2__
typedef __m128i Lanes;
template <int kSize>
inline Lanes LoadLanes(const unsigned char* p) {
  uint32_t bytes = 0;
  memcpy(&bytes, p, kSize);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)bytes), _mm_setzero_si128());
}
inline Lanes Add(Lanes a, Lanes b) { return _mm_add_epi16(a, b); }
inline Lanes Subtract(Lanes a, Lanes b) { return _mm_sub_epi16(a, b); }
// A sum of nine bytes is below 2296, for which (sum * 7282) >> 16 is exactly sum / 9.
template <int kSize>
inline Lanes ColoursDividedBy9(Lanes a) {
  const Lanes colours = kSize == 4 ? _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0) : _mm_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0);
  return _mm_and_si128(_mm_mulhi_epu16(a, _mm_set1_epi16(7282)), colours);
}
template <int kSize>
inline void StoreColours(Lanes a, unsigned char* p) {
  uint32_t bytes = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(a, a));
  memcpy(p, &bytes, kSize - 1);
}
#else
typedef uint64_t Lanes;
template <int kSize>
inline Lanes LoadLanes(const unsigned char* p) {
  uint32_t bytes = 0;
  memcpy(&bytes, p, kSize);
  uint64_t x = bytes;
  x = (x | x << 16) & 0x0000FFFF0000FFFFull;
  return (x | x << 8) & 0x00FF00FF00FF00FFull;
}
inline Lanes Add(Lanes a, Lanes b) { return a + b; }
inline Lanes Subtract(Lanes a, Lanes b) { return a - b; }
template <int kSize>
inline Lanes ColoursDividedBy9(Lanes a) {
  Lanes result = 0;
  for (int c = 0; c < kSize - 1; c++) result |= ((((a >> (16 * c)) & 0xFFFF) * 7282) >> 16) << (16 * c);
  return result;
}
template <int kSize>
inline void StoreColours(Lanes a, unsigned char* p) {
  for (int c = 0; c < kSize - 1; c++) p[c] = (unsigned char)(a >> (16 * c));
}
#endif

// The first pixel from x on whose alpha is 0, or w. Most pixels are opaque: a tight scan, two
// pixels a step.
template <int kSize>
inline int NextTransparent(const unsigned char* row, int x, int w) {
  const unsigned char* alpha = row + kSize - 1;
  while (x + 2 <= w && alpha[x * kSize] && alpha[(x + 1) * kSize]) x += 2;
  if (x < w && alpha[x * kSize]) x++;
  return x;
}

// Pixels are fixed in place in reading order, so a pixel's block holds the new colours of the
// pixels fixed before it. Along a run of transparent pixels the block's column sums carry over
// from one pixel to the next: only the column entering on the right is added up afresh.
template <int kSize>
void FixTransparentColorsOf(Image* image) {
  int w = image->GetInternalWidth(), h = image->GetInternalHeight();
  unsigned char* pixels = image->GetPixels();
  size_t row_size = (size_t)w * kSize;
  for (int y = 0; y < h; y++) {
    const unsigned char* above = pixels + (size_t)((y + h - 1) % h) * row_size;
    const unsigned char* below = pixels + (size_t)((y + 1) % h) * row_size;
    unsigned char* row = pixels + (size_t)y * row_size;
    auto column = [&](int x) {
      return Add(Add(LoadLanes<kSize>(above + x * kSize), LoadLanes<kSize>(row + x * kSize)),
                 LoadLanes<kSize>(below + x * kSize));
    };
    // Column sums of the current pixel's left, own and right columns, valid for pixel `ready`.
    Lanes left = {}, centre = {}, right = {};
    int ready = -1;
    for (int x = 0; x < w; x++) {
      x = NextTransparent<kSize>(row, x, w);
      if (x == w) break;
      if (x == ready) {
        left = centre;
        centre = right;
      } else {
        left = column(x == 0 ? w - 1 : x - 1);
        centre = column(x);
      }
      right = column(x == w - 1 ? 0 : x + 1);
      unsigned char* p = row + x * kSize;
      Lanes fixed = ColoursDividedBy9<kSize>(Add(Add(left, centre), right));
      // The pixel's old colour leaves its column's sum and the new one enters; alpha stays 0.
      centre = Add(Subtract(centre, LoadLanes<kSize>(p)), fixed);
      StoreColours<kSize>(fixed, p);
      ready = x + 1;
    }
  }
}

}  // namespace

void FixTransparentColors(Image* image) {
  int bpp = image->GetBpp();
  ASSERT_AS(bpp == 16 || bpp == 32, "bpp_ == 16 || bpp_ == 32");
  if (bpp == 16)
    FixTransparentColorsOf<2>(image);
  else
    FixTransparentColorsOf<4>(image);
}

Image* LoadColorKeyed(InputStream& stream, float key_red, float key_green, float key_blue, int tolerance) {
  Image* loaded = Image::Load(stream);
  if (!loaded) return 0;
  Image* result = loaded;
  ASSERT(result->GetBpp() == 24);
  result = Convert(loaded, loaded->GetWidth(), loaded->GetHeight(), 32);
  delete loaded;
  int key[3] = {(int)(key_red * 255), (int)(key_green * 255), (int)(key_blue * 255)};
  for (int y = 0; y < result->GetHeight(); y++)
    for (int x = 0; x < result->GetWidth(); x++) {
      unsigned char* p = result->GetPixel(x, y);
      int distance = abs(p[0] - key[0]) + abs(p[1] - key[1]) + abs(p[2] - key[2]);
      p[3] = distance > tolerance ? 255 : 0;
    }
  FixTransparentColors(result);
  return result;
}
