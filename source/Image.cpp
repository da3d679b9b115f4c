// Images: padding, loading by signature, colour keys, conversion and transparent-colour fixing.
#include "Image.h"

#include <algorithm>
#include <cstring>

#include "Base.h"
#include "ImageDecoders.h"
#include "InputStream.h"

// Keeps pictures in buffers whose sides are padded to powers of two, with the picture in the top
// left corner. Loading looks at the first bytes, picks a decoder and passes its result to the
// caller, who owns it. The padding must be filled before transparent colours are fixed, since that
// pass reads the whole buffer. It chooses pixels by alpha alone, so a colour key has to write the
// alpha bytes first.
int NextPowerOfTwo(int n) {
  // Starting at 4 gives zero and tiny sizes a side of 4; 5 becomes 8, while 64 stays 64.
  int result = 4;
  while (result < n) result *= 2;
  return result;
}

void Image::Allocate(int width, int height, int bpp, bool clear) {
  ASSERT_AS(bpp > 0 && bpp <= 32 && bpp % 8 == 0, "bpp_ > 0 && bpp_ <= 32 && bpp%8 == 0");
  bpp_ = bpp;
  width_ = width;
  height_ = height;
  internal_width_ = NextPowerOfTwo(width);
  internal_height_ = NextPowerOfTwo(height);
  // The cast widens the whole product: 32768 x 32768 x 4 would not fit in an int.
  size_t size = (size_t)internal_width_ * internal_height_ * (bpp / 8);
  pixels_ = clear ? new unsigned char[size]() : new unsigned char[size];
}

Image::Image(int width, int height, int bpp) : Image() { Allocate(width, height, bpp, true); }

Image::Image(const unsigned char* pixels, int width, int height, int bpp) : Image() {
  Allocate(width, height, bpp, false);
  // The source rows are tightly packed, while rows in the buffer are internal_width_ apart, hence
  // one copy per row.
  size_t row_size = (size_t)std::max(width, 0) * (bpp / 8);
  for (int y = 0; y < height; y++) memcpy(GetPixel(0, y), pixels + y * row_size, row_size);
  PadEdges();
}

// The buffer is indeterminate until the caller has written every pixel and then called PadEdges,
// as the GIF and PNG decoders do.
Image* Image::CreateUninitialized(int width, int height, int bpp) {
  Image* image = new Image;
  image->Allocate(width, height, bpp, false);
  return image;
}

// Repeats the last column and row once and clears the rest. A 5 x 5 picture in an 8 x 8 buffer
// gets column 5 from column 4, zeros in columns 6 and 7, then row 5 from row 4 and zeros in rows 6
// and 7. Columns go first so that the copied row brings its finished padding along.
void Image::PadEdges() {
  size_t pixel_size = bpp_ / 8, row_size = (size_t)internal_width_ * pixel_size;
  int rows = std::max(height_, 0), columns = std::max(width_, 0);
  for (int y = 0; y < rows; y++) {
    unsigned char* row = GetPixel(0, y);
    size_t used = columns * pixel_size;
    if (columns > 0 && columns < internal_width_) {
      memcpy(row + used, row + used - pixel_size, pixel_size);
      used += pixel_size;
    }
    memset(row + used, 0, row_size - used);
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
  // Peeking leaves the signature in the stream for the decoder, which reads it again. A short file
  // fails the length tests.
  int got = stream.PeekValues<unsigned char>(0, 8, head);
  if (got >= 2 && head[0] == 'B' && head[1] == 'M') return "BMP";
  if (got >= 6 && memcmp(head, "GIF", 3) == 0 && (memcmp(head + 3, "87a", 3) == 0 || memcmp(head + 3, "89a", 3) == 0))
    return "GIF";
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return "JPEG";
  // TGA has no signature, so this goes by its header: no colour map, and image type 2 or 10.
  if (got >= 3 && head[1] == 0 && (head[2] == 2 || head[2] == 10)) return "TGA";
  if (got >= 8 && memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return "PNG";
  return 0;
}

Image* Image::Load(InputStream& stream) {
  if (!stream.IsValid()) return 0;
  const char* format = DetectImageFormat(stream);
  if (!format) return 0;
  // The first letter is enough, as the five names all begin differently.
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
    // Grey is the plain mean, so pure red (255, 0, 0) becomes 85.
    case 16: p[0] = (unsigned char)((rgba[0] + rgba[1] + rgba[2]) / 3); p[1] = rgba[3]; break;
    case 24: p[0] = rgba[0]; p[1] = rgba[1]; p[2] = rgba[2]; break;
    default: memcpy(p, rgba, 4); break;
  }
}

}  // namespace

// Scales by nearest neighbour, without blending: going from 4 columns to 2 takes columns 0 and 2,
// and from 2 to 4 takes 0, 0, 1, 1. The caller owns the result.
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

// Adds up channel c of column x over three rows.
template <int kSize>
inline void ColumnSums(const unsigned char* const rows[3], int x, int* sums) {
  for (int c = 0; c < kSize - 1; c++) sums[c] = rows[0][x * kSize + c] + rows[1][x * kSize + c] + rows[2][x * kSize + c];
}

// Pixels are fixed in place in reading order, so a pixel's block holds the new colours of the
// pixels fixed before it. Along a run of transparent pixels the block's column sums carry over
// from one pixel to the next: only the column entering on the right is added up afresh.
template <int kSize>
void FixTransparentColorsOf(Image* image) {
  const int kColours = kSize - 1;
  int w = image->GetInternalWidth(), h = image->GetInternalHeight();
  unsigned char* pixels = image->GetPixels();
  size_t row_size = (size_t)w * kSize;
  for (int y = 0; y < h; y++) {
    // The picture wraps around: row 0 has row h - 1 above it. Adding h keeps the remainder from
    // going negative.
    const unsigned char* rows[3] = {pixels + (size_t)((y + h - 1) % h) * row_size, pixels + (size_t)y * row_size,
                                    pixels + (size_t)((y + 1) % h) * row_size};
    unsigned char* row = pixels + (size_t)y * row_size;
    // Column sums of the current pixel's left, own and right columns, valid for pixel `ready`.
    int left[kColours] = {}, centre[kColours] = {}, right[kColours] = {};
    int ready = -1;
    for (int x = 0; x < w; x++) {
      // Most pixels are opaque: a tight scan finds the next transparent one.
      while (x < w && row[x * kSize + kColours] != 0) x++;
      if (x == w) break;
      // True only when the pixel just to the left was fixed; after an opaque pixel the sums must
      // be built anew.
      if (x == ready) {
        std::copy(centre, centre + kColours, left);
        std::copy(right, right + kColours, centre);
      } else {
        ColumnSums<kSize>(rows, (x + w - 1) % w, left);
        ColumnSums<kSize>(rows, x, centre);
      }
      ColumnSums<kSize>(rows, (x + 1) % w, right);
      unsigned char* p = row + x * kSize;
      for (int c = 0; c < kColours; c++) {
        int fixed = (left[c] + centre[c] + right[c]) / 9;
        // Keeps the sum in step with the new colour before it becomes the next pixel's left
        // column. Sums of 300, 90 and 60 give 450 / 9 = 50; if the old value was 0, centre becomes
        // 140.
        centre[c] += fixed - p[c];
        p[c] = (unsigned char)fixed;
      }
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
  // Key parts run from 0 to 1 and are truncated, so 0.5 becomes 127.
  int key[3] = {(int)(key_red * 255), (int)(key_green * 255), (int)(key_blue * 255)};
  for (int y = 0; y < result->GetHeight(); y++)
    for (int x = 0; x < result->GetWidth(); x++) {
      unsigned char* p = result->GetPixel(x, y);
      // The three channel differences are added up: against key (255, 0, 255), pixel (250, 3, 255)
      // is 8 away, transparent at tolerance 8 and opaque at 7.
      int distance = abs(p[0] - key[0]) + abs(p[1] - key[1]) + abs(p[2] - key[2]);
      p[3] = distance > tolerance ? 255 : 0;
    }
  FixTransparentColors(result);
  return result;
}
