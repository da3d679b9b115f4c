// tarnwick-image [--out DIR] FILE...
// Decodes each picture exactly as the game does and prints its name, the format recognised, its
// size and bits per pixel. With --out, the decoded picture (without padding) is also written to
// DIR/<file name>.png at its own depth (8-bit alpha pictures as RGBA), DIR made when missing.
// Exits 1 if any file could not be decoded, 2 on a usage error.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/Image.h"
#include "assets/InputStream.h"

namespace {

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
  if (!out_dir.empty()) {
    // Made with its parents when missing; where that fails, each write reports it.
    std::error_code error;
    std::filesystem::create_directories(out_dir, error);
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
      if (!SavePng(*image, target)) {
        printf("%s: cannot write %s\n", file.c_str(), target.c_str());
        failures++;
      }
    }
    delete image;
  }
  return failures ? 1 : 0;
}
