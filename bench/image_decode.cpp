// Decode throughput of our image decoders against stb_image on the same files in the same run,
// and the time to build a font atlas. Run by hand:
//   cmake --build build --target bench_images && build/bench_images
// Pictures come from ImageMagick (plasma fractals: smooth areas and detail, like game art).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include "Font.h"
#include "Image.h"
#include "InputStream.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::string bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, n);
  fclose(f);
  return bytes;
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Best of several timed rounds, each long enough to be measurable; returns seconds per decode.
template <typename F>
double Time(F decode) {
  double best = 1e9;
  for (int round = 0; round < 5; round++) {
    int runs = 0;
    double start = Seconds(), now;
    do {
      decode();
      runs++;
      now = Seconds();
    } while (now - start < 0.2);
    best = std::min(best, (now - start) / runs);
  }
  return best;
}

}  // namespace

int main() {
  const char* tmp = getenv("TMPDIR");
  std::string dir_template = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarnwick-bench-XXXXXX";
  if (!mkdtemp(&dir_template[0])) return 1;
  // The scratch pictures go with the directory on every way out of main.
  struct Scratch {
    std::string dir;
    ~Scratch() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } scratch{dir_template};
  const std::string& dir = scratch.dir;
  struct Format {
    const char* name;
    const char* options;
    const char* target;
  } formats[] = {
      {"BMP 24-bit", "-type TrueColor", "BMP3:"},
      {"GIF", "-colors 256", "GIF:"},
      {"TGA raw", "-type TrueColor", "TGA:"},
      {"TGA RLE", "-type TrueColor -compress RLE", "TGA:"},
      {"PNG", "-type TrueColor", "PNG24:"},
      {"JPEG q90", "-quality 90", "JPEG:"},
  };
  printf("%-12s %6s %12s %12s %8s\n", "format", "size", "ours MP/s", "stb MP/s", "ratio");
  for (int size : {64, 512, 2048}) {
    std::string source = dir + "/plasma" + std::to_string(size) + ".ppm";
    std::string make = "convert -seed 7 -size " + std::to_string(size) + "x" + std::to_string(size) +
                       " plasma:fractal " + source;
    if (system(make.c_str()) != 0) return 1;
    for (const Format& format : formats) {
      std::string path = dir + "/picture";
      if (system(("convert " + source + " " + format.options + " " + format.target + path).c_str()) != 0) return 1;
      std::string bytes = ReadFile(path);
      Image* check;
      {
        InputStream stream(new MemoryInputStreamController(bytes.data(), (int)bytes.size(), false));
        check = Image::Load(stream);
      }
      int w, h, n;
      unsigned char* stb_check = stbi_load_from_memory((const stbi_uc*)bytes.data(), (int)bytes.size(), &w, &h, &n, 0);
      if (!check || !stb_check) {
        printf("%-12s %6d  not decoded (ours %p, stb %p)\n", format.name, size, (void*)check, (void*)stb_check);
        continue;
      }
      delete check;
      stbi_image_free(stb_check);
      double ours = Time([&] {
        InputStream stream(new MemoryInputStreamController(bytes.data(), (int)bytes.size(), false));
        delete Image::Load(stream);
      });
      double stb = Time([&] {
        stbi_image_free(stbi_load_from_memory((const stbi_uc*)bytes.data(), (int)bytes.size(), &w, &h, &n, 0));
      });
      double megapixels = size * (double)size / 1e6;
      printf("%-12s %6d %12.1f %12.1f %8.2f\n", format.name, size, megapixels / ours, megapixels / stb, stb / ours);
    }
  }

  InputStream font_stream("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  Font* font = Font::Load(font_stream);
  if (font) {
    // 18 px: trunc(750 x 0.025), the size the start window asks for. No context exists here, so
    // this is rasterising and packing; the upload happens with the window.
    double atlas = Time([&] {
      font->GetRenderer(18, 0)->Release();
    });
    printf("font atlas at 18 px (DejaVuSans, 128 glyphs): %.3f ms\n", atlas * 1000);
    delete font;
  }
  return 0;
}
