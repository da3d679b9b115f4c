// The PNG decoder: libpng's 1.2-era reading interface, every picture expanded to 8-bit RGBA; the
// image data of pictures without interlacing reaches libpng through the feed (PngFeed.h).
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "assets/CpuFeatures.h"
#include "assets/Image.h"
#include "assets/ImageDecoders.h"
#include "assets/InputStream.h"
#include "assets/PngFeed.h"
#include "base/Base.h"

namespace {

// Deflate packs at most 1032 bytes into one, and a 1-bit picture holds 8 pixels per byte; a
// header declaring more pixels than that allows is refused before the picture is allocated.
const int64_t kMaxPngPixelsPerByte = 8 * 1032;

// Decoding problems end in a null image, not in text on the standard error stream.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

// A palette's colours with their tRNS alpha, one RGBA word per index (255 past the tRNS entries;
// indices past the palette black, as libpng's own expansion has them).
struct PaletteTable {
  uint32_t colours[256];
  // The first 16 colours channel by channel, for byte shuffles; used when the palette has no
  // more colours than these.
  unsigned char planes[4][16];
  bool small;
};

struct PngState {
  png_structp png = 0;
  png_infop info = 0;
  Image* image = 0;
  std::vector<png_bytep> row_pointers;
  PaletteTable palette;
  ~PngState() {
    png_destroy_read_struct(&png, info ? &info : 0, 0);
    delete image;
  }
};

// How rows reach the picture. Palette and 8-bit RGB pictures without interlacing are read row by
// row as they stand, into the right end of their row in the picture, and widened there to RGBA
// in one pass: through a table of the palette's colours, or with alpha 255 for RGB.
// Every other kind is expanded by libpng's transformations and read whole.
enum class Rows { kPalette, kRgb, kTransformed };

void MakePaletteTable(png_structp png, png_infop info, bool has_transparency, PaletteTable* table) {
  png_colorp palette = 0;
  int palette_size = 0, alpha_size = 0;
  png_bytep alpha = 0;
  png_get_PLTE(png, info, &palette, &palette_size);
  if (has_transparency) png_get_tRNS(png, info, &alpha, &alpha_size, 0);
  int given = std::max(palette_size, alpha_size);
  for (int i = 0; i < given; i++) {
    png_color c = i < palette_size ? palette[i] : png_color{0, 0, 0};
    unsigned char* rgba = (unsigned char*)&table->colours[i];
    rgba[0] = c.red;
    rgba[1] = c.green;
    rgba[2] = c.blue;
    rgba[3] = i < alpha_size ? alpha[i] : 255;
  }
  const unsigned char kOpaqueBlack[4] = {0, 0, 0, 255};
  for (int i = given; i < 256; i++) memcpy(&table->colours[i], kOpaqueBlack, 4);
  for (int i = 0; i < 16; i++)
    for (int channel = 0; channel < 4; channel++)
      table->planes[channel][i] = ((const unsigned char*)&table->colours[i])[channel];
  table->small = palette_size <= 16;
}

// Widen the `width` pixels of n bytes at the row's end to RGBA from the row's start, left to
// right: the writes for the pixels before x end at 4x - 1, short of where pixel x starts,
// (4 - n) * width + n * x. Each step reads all its pixels before it writes any.

inline void WidenIndices(unsigned char* out, const unsigned char* indices, int count, const uint32_t* colours) {
  for (int i = 0; i < count; i++) memcpy(out + 4 * i, &colours[indices[i]], 4);
}

#ifdef __x86_64__
// Sixteen indices a step, looked up channel by channel with byte shuffles when all are below 16;
// returns how many pixels it did.
__attribute__((target("ssse3"))) int WidenSmallPaletteBy16(unsigned char* row, int width, const PaletteTable& table) {
  const unsigned char* in = row + 3 * width;
  const __m128i red = _mm_loadu_si128((const __m128i*)table.planes[0]);
  const __m128i green = _mm_loadu_si128((const __m128i*)table.planes[1]);
  const __m128i blue = _mm_loadu_si128((const __m128i*)table.planes[2]);
  const __m128i alpha = _mm_loadu_si128((const __m128i*)table.planes[3]);
  const __m128i high = _mm_set1_epi8((char)0xF0), zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    __m128i indices = _mm_loadu_si128((const __m128i*)(in + x));
    unsigned char* out = row + 4 * x;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(indices, high), zero)) != 0xFFFF) {
      unsigned char copy[16];
      _mm_storeu_si128((__m128i*)copy, indices);
      WidenIndices(out, copy, 16, table.colours);
      continue;
    }
    __m128i r = _mm_shuffle_epi8(red, indices), g = _mm_shuffle_epi8(green, indices);
    __m128i b = _mm_shuffle_epi8(blue, indices), a = _mm_shuffle_epi8(alpha, indices);
    __m128i rg_low = _mm_unpacklo_epi8(r, g), rg_high = _mm_unpackhi_epi8(r, g);
    __m128i ba_low = _mm_unpacklo_epi8(b, a), ba_high = _mm_unpackhi_epi8(b, a);
    _mm_storeu_si128((__m128i*)out, _mm_unpacklo_epi16(rg_low, ba_low));
    _mm_storeu_si128((__m128i*)(out + 16), _mm_unpackhi_epi16(rg_low, ba_low));
    _mm_storeu_si128((__m128i*)(out + 32), _mm_unpacklo_epi16(rg_high, ba_high));
    _mm_storeu_si128((__m128i*)(out + 48), _mm_unpackhi_epi16(rg_high, ba_high));
  }
  return x;
}
#endif

void WidenPalette(unsigned char* row, int width, const PaletteTable& table) {
  const unsigned char* in = row + 3 * width;
  int x = 0;
#ifdef __x86_64__
  if (table.small && CpuHasSsse3()) x = WidenSmallPaletteBy16(row, width, table);
#endif
  // Eight indices a step, in one load.
  for (; x + 8 <= width; x += 8) {
    uint64_t indices;
    memcpy(&indices, in + x, 8);
#pragma GCC unroll 8
    for (int i = 0; i < 8; i++, indices >>= 8) memcpy(row + 4 * (x + i), &table.colours[indices & 255], 4);
  }
  WidenIndices(row + 4 * x, in + x, width - x, table.colours);
}
void WidenRgb(unsigned char* row, int width) {
  const unsigned char* in = row + width;
  for (int x = 0; x < width; x++, in += 3) {
    unsigned char pixel[4] = {in[0], in[1], in[2], 255};
    memcpy(row + 4 * x, pixel, 4);
  }
}

Image* Decode(PngState& state, InputStream& s, PngFeed& feed) {
  png_structp png = state.png;
  png_infop png_info = state.info;
  if (setjmp(png_jmpbuf(png))) return 0;
  png_set_read_fn(png, &feed, ReadThroughPngFeed);
  // Chunks that say nothing about the pixels as they are decoded here are skipped unread (their
  // CRCs are still checked): libpng's handlers for colour spaces and text are a good part of a
  // small picture's decode.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kPngUnusedChunks, kPngUnusedChunkCount);
  png_read_info(png, png_info);
  int width = png_get_image_width(png, png_info), height = png_get_image_height(png, png_info);
  int64_t remaining = RemainingBytes(s);
  if (remaining >= 0 && (int64_t)width * height > (remaining + 1) * kMaxPngPixelsPerByte) return 0;
  if (!Image::IsWithinSizeLimit(width, height)) return 0;
  int color_type = png_get_color_type(png, png_info), bit_depth = png_get_bit_depth(png, png_info);
  bool has_transparency = png_get_valid(png, png_info, PNG_INFO_tRNS) != 0;
  bool interlaced = png_get_interlace_type(png, png_info) != PNG_INTERLACE_NONE;
  if (!interlaced) feed.Start(png, png_info);
  Rows rows = Rows::kTransformed;
  if (!interlaced && color_type == PNG_COLOR_TYPE_PALETTE)
    rows = Rows::kPalette;
  else if (!interlaced && color_type == PNG_COLOR_TYPE_RGB && bit_depth == 8)
    rows = Rows::kRgb;
  if (rows == Rows::kPalette) {
    if (bit_depth < 8) png_set_packing(png);
  } else if (rows == Rows::kTransformed) {
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (bit_depth == 16) png_set_strip_16(png);
    if (bit_depth < 8) png_set_packing(png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_RGB || color_type == PNG_COLOR_TYPE_GRAY ||
        (color_type == PNG_COLOR_TYPE_PALETTE && !has_transparency))
      png_set_filler(png, 255, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
  }
  png_read_update_info(png, png_info);

  struct {
    int bit_depth, color_type;
  } result = {png_get_bit_depth(png, png_info), png_get_color_type(png, png_info)}, *info_ptr = &result;
  ASSERT(info_ptr->bit_depth == 8);
  ASSERT(info_ptr->color_type == PNG_COLOR_TYPE_RGBA || info_ptr->color_type == PNG_COLOR_TYPE_RGB ||
         rows == Rows::kPalette);

  if (rows == Rows::kPalette) MakePaletteTable(png, png_info, has_transparency, &state.palette);
  state.image = Image::CreateUninitialized(width, height, 32);
  if (!state.image) return 0;
  if (rows == Rows::kTransformed) {
    for (int y = 0; y < height; y++) state.row_pointers.push_back(state.image->GetPixel(0, y));
    png_read_image(png, state.row_pointers.data());
  } else {
    for (int y = 0; y < height; y++) {
      unsigned char* row = state.image->GetPixel(0, y);
      if (rows == Rows::kPalette) {
        png_read_row(png, row + 3 * width, 0);
        WidenPalette(row, width, state.palette);
      } else {
        png_read_row(png, row + width, 0);
        WidenRgb(row, width);
      }
    }
  }
  state.image->PadEdges();
  Image* image = state.image;
  state.image = 0;
  return image;
}

}  // namespace

Image* LoadPng(InputStream& stream) {
  InputStream s(stream);
  PngFeed feed(s);
  PngState state;
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, 0, QuietError, QuietWarning);
  png_structp png_ptr = state.png;
  ASSERT(png_ptr);
  state.info = png_create_info_struct(state.png);
  png_infop info_ptr = state.info;
  ASSERT(info_ptr);
  return Decode(state, s, feed);
}
