// tarnwick-image [--out DIR] FILE...
// Decodes each picture exactly as the game does and prints its name, the format recognised, its
// size and bits per pixel. With --out, the decoded picture (without padding) is also written to
// DIR/<file name>.png at its own depth (8-bit alpha pictures as RGBA). Exits 1 if any file could
// not be decoded, 2 on a usage error.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Image.h"
#include "InputStream.h"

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

bool WritePng(const Image& image, const std::string& path) {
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

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_dir;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--out") == 0 && i + 1 < argc)
      out_dir = argv[++i];
    else
      files.push_back(argv[i]);
  }
  if (files.empty()) {
    fprintf(stderr, "usage: tarnwick-image [--out DIR] FILE...\n");
    return 2;
  }
  int failures = 0;
  for (const std::string& file : files) {
    InputStream stream(file);
    if (!stream.IsValid()) {
      printf("%s: cannot open\n", file.c_str());
      failures++;
      continue;
    }
    const char* format = DetectImageFormat(stream);
    Image* image = format ? Image::Load(stream) : 0;
    if (!image) {
      printf("%s: %s\n", file.c_str(), format ? (std::string(format) + " not decodable").c_str() : "unknown format");
      failures++;
      continue;
    }
    printf("%s: %s %dx%d %d bpp\n", file.c_str(), format, image->GetWidth(), image->GetHeight(), image->GetBpp());
    if (!out_dir.empty()) {
      std::string target = out_dir + "/" + BaseName(file) + ".png";
      if (!WritePng(*image, target)) {
        printf("%s: cannot write %s\n", file.c_str(), target.c_str());
        failures++;
      }
    }
    delete image;
  }
  return failures ? 1 : 0;
}
