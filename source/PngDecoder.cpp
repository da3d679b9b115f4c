// The PNG decoder: libpng's 1.2-era reading interface, every picture expanded to 8-bit RGBA.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "Base.h"
#include "Image.h"
#include "ImageDecoders.h"
#include "InputStream.h"

namespace {

// Deflate packs at most 1032 bytes into one, and a 1-bit picture holds 8 pixels per byte; a
// header declaring more pixels than that allows is refused before the picture is allocated.
const int64_t kMaxPngPixelsPerByte = 8 * 1032;

void ReadData(png_structp png, png_bytep data, png_size_t length) {
  InputStream* s = (InputStream*)png_get_io_ptr(png);
  if ((png_size_t)s->ReadValues<unsigned char>((int)length, data) != length) png_error(png, "unexpected EOF");
}

// Decoding problems end in a null image, not in text on the standard error stream.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

struct PngState {
  png_structp png = 0;
  png_infop info = 0;
  Image* image = 0;
  std::vector<png_bytep> row_pointers;
  ~PngState() {
    png_destroy_read_struct(&png, info ? &info : 0, 0);
    delete image;
  }
};

// How rows reach the picture. Palette and 8-bit RGB pictures without interlacing are read row by
// row as they stand, into the right end of their row in the picture, and widened there to RGBA
// in one pass: through a table of the palette's colours with their tRNS alpha (255 past its end;
// indices past the palette black, as libpng's own expansion has them), or with alpha 255 for RGB.
// Every other kind is expanded by libpng's transformations and read whole.
enum class Rows { kPalette, kRgb, kTransformed };

void PaletteColours(png_structp png, png_infop info, bool has_transparency, uint32_t* colours) {
  png_colorp palette = 0;
  int palette_size = 0, alpha_size = 0;
  png_bytep alpha = 0;
  png_get_PLTE(png, info, &palette, &palette_size);
  if (has_transparency) png_get_tRNS(png, info, &alpha, &alpha_size, 0);
  for (int i = 0; i < 256; i++) {
    png_color c = i < palette_size ? palette[i] : png_color{0, 0, 0};
    unsigned char* rgba = (unsigned char*)&colours[i];
    rgba[0] = c.red;
    rgba[1] = c.green;
    rgba[2] = c.blue;
    rgba[3] = i < alpha_size ? alpha[i] : 255;
  }
}

// Widen the `width` pixels of n bytes at the row's end to RGBA from the row's start, left to
// right: the writes for the pixels before x end at 4x - 1, short of where pixel x starts,
// (4 - n) * width + n * x.
void WidenPalette(unsigned char* row, int width, const uint32_t* colours) {
  const unsigned char* in = row + 3 * width;
  int x = 0;
  // Eight indices at a time are read in one load, all before their pixels are written.
  for (; x + 8 <= width; x += 8) {
    uint64_t indices;
    memcpy(&indices, in + x, 8);
#pragma GCC unroll 8
    for (int i = 0; i < 8; i++, indices >>= 8) memcpy(row + 4 * (x + i), &colours[indices & 255], 4);
  }
  for (; x < width; x++) memcpy(row + 4 * x, &colours[in[x]], 4);
}
void WidenRgb(unsigned char* row, int width) {
  const unsigned char* in = row + width;
  for (int x = 0; x < width; x++, in += 3) {
    unsigned char pixel[4] = {in[0], in[1], in[2], 255};
    memcpy(row + 4 * x, pixel, 4);
  }
}

Image* Decode(PngState& state, InputStream& s) {
  png_structp png = state.png;
  png_infop png_info = state.info;
  if (setjmp(png_jmpbuf(png))) return 0;
  png_set_read_fn(png, &s, ReadData);
  png_read_info(png, png_info);
  int color_type = png_get_color_type(png, png_info), bit_depth = png_get_bit_depth(png, png_info);
  bool has_transparency = png_get_valid(png, png_info, PNG_INFO_tRNS) != 0;
  bool interlaced = png_get_interlace_type(png, png_info) != PNG_INTERLACE_NONE;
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

  int width = png_get_image_width(png, png_info), height = png_get_image_height(png, png_info);
  int64_t remaining = RemainingBytes(s);
  if (remaining >= 0 && (int64_t)width * height > (remaining + 1) * kMaxPngPixelsPerByte) return 0;
  uint32_t colours[256];
  if (rows == Rows::kPalette) PaletteColours(png, png_info, has_transparency, colours);
  state.image = Image::CreateUninitialized(width, height, 32);
  if (rows == Rows::kTransformed) {
    for (int y = 0; y < height; y++) state.row_pointers.push_back(state.image->GetPixel(0, y));
    png_read_image(png, state.row_pointers.data());
  } else {
    for (int y = 0; y < height; y++) {
      unsigned char* row = state.image->GetPixel(0, y);
      if (rows == Rows::kPalette) {
        png_read_row(png, row + 3 * width, 0);
        WidenPalette(row, width, colours);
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
  PngState state;
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, 0, QuietError, QuietWarning);
  png_structp png_ptr = state.png;
  ASSERT(png_ptr);
  state.info = png_create_info_struct(state.png);
  png_infop info_ptr = state.info;
  ASSERT(info_ptr);
  return Decode(state, s);
}
