// Writing pictures as PNG files.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "assets/Image.h"

namespace {

// Everything libpng's longjmp may jump over is trivially destructible: the row buffer belongs to
// the caller of WriteRows, so an error skips no destructor.
void WriteAll(png_structp png, png_infop info, FILE* file, const Image& image, unsigned char* row) {
  int width = image.GetWidth(), height = image.GetHeight(), bpp = image.GetBpp();
  int color_type = bpp == 16 ? PNG_COLOR_TYPE_GRAY_ALPHA : bpp == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) {
    const unsigned char* pixel = image.GetPixel(0, y);
    if (bpp == 8) {
      for (int x = 0; x < width; x++) {
        row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
        row[x * 4 + 3] = pixel[x];
      }
    } else {
      memcpy(row, pixel, (size_t)width * (bpp / 8));
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
}

bool WriteRows(png_structp png, png_infop info, FILE* file, const Image& image, unsigned char* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  WriteAll(png, info, file, image, row);
  return true;
}

}  // namespace

bool SavePng(const Image& image, const std::string& path) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  // 8-bit alpha pictures are written as RGBA.
  std::vector<unsigned char> row((size_t)image.GetWidth() * (image.GetBpp() == 8 ? 4 : image.GetBpp() / 8));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
  png_infop info = png ? png_create_info_struct(png) : 0;
  bool ok = png && info && WriteRows(png, info, file, image, row.data());
  png_destroy_write_struct(&png, &info);
  return fclose(file) == 0 && ok;
}
