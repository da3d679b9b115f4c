// The PNG decoder: libpng's 1.2-era reading interface, every picture expanded to 8-bit RGBA.
#include <png.h>

#include <csetjmp>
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

Image* Decode(PngState& state, InputStream& s) {
  png_structp png = state.png;
  png_infop png_info = state.info;
  if (setjmp(png_jmpbuf(png))) return 0;
  png_set_read_fn(png, &s, ReadData);
  png_read_info(png, png_info);
  int color_type = png_get_color_type(png, png_info), bit_depth = png_get_bit_depth(png, png_info);
  bool has_transparency = png_get_valid(png, png_info, PNG_INFO_tRNS) != 0;
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (bit_depth == 16) png_set_strip_16(png);
  if (bit_depth < 8) png_set_packing(png);
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_RGB || color_type == PNG_COLOR_TYPE_GRAY ||
      (color_type == PNG_COLOR_TYPE_PALETTE && !has_transparency))
    png_set_filler(png, 255, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, png_info);

  struct {
    int bit_depth, color_type;
  } result = {png_get_bit_depth(png, png_info), png_get_color_type(png, png_info)}, *info_ptr = &result;
  ASSERT(info_ptr->bit_depth == 8);
  ASSERT(info_ptr->color_type == PNG_COLOR_TYPE_RGBA || info_ptr->color_type == PNG_COLOR_TYPE_RGB);

  int width = png_get_image_width(png, png_info), height = png_get_image_height(png, png_info);
  int64_t remaining = RemainingBytes(s);
  if (remaining >= 0 && (int64_t)width * height > (remaining + 1) * kMaxPngPixelsPerByte) return 0;
  state.image = Image::CreateUninitialized(width, height, 32);
  for (int y = 0; y < height; y++) state.row_pointers.push_back(state.image->GetPixel(0, y));
  png_read_image(png, state.row_pointers.data());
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
