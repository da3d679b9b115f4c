// Decode throughput of our image decoders against stb_image on the same files in the same run,
// and the time to load a font and build its atlas for one size. Run by hand:
//   cmake --build build --target bench_images && build/bench_images [rounds] [format filter]
// Four kinds of picture at 64², 512² and 2048²:
// - "photo": an ImageMagick plasma fractal (smooth areas and fine detail, like painted or photographed
//   backgrounds);
// - "sprite": a sheet of 32-pixel cells with flat-coloured, outlined shapes on a transparent ground
//   (like pixel-art sprites and tiles), drawn here; formats without alpha get a magenta colour key;
// - "runs" and "short", PNG only: rows of flat spans in 16 colours, long ones repeated over bands
//   of rows (long matches of one repeated byte) or short ones new every row (literals and short
//   matches).
// Ours and stb alternate in every round, each decoding the file for about 20 ms of processor
// time (the thread's, not the wall clock's); the figures are the medians over the rounds, the
// ratio the median of the rounds' ratios (stb time / our time, above 1 when we are faster).
// Under every PNG without interlacing, the least a decoder that reads its rows through libpng can
// take for it, inflating with libdeflate, and with zlib (see PngFloor).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <ctime>
#include <vector>

#include <libdeflate.h>
#include <png.h>
#include <random>
#include <zlib.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include "assets/Image.h"
#include "assets/InputStream.h"
#include "gfx/Font.h"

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

// The thread's processor time: on a shared machine, time spent waiting for a processor is not
// counted against the decoder that happened to be running.
double Seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Seconds per call of `decode` over `runs` calls.
template <typename F>
double Batch(F& decode, int runs) {
  double start = Seconds();
  for (int i = 0; i < runs; i++) decode();
  return (Seconds() - start) / runs;
}

struct Timing {
  double ours, stb, ratio;  // seconds per decode (medians), median of the rounds' stb / ours
};

// Runs both decoders in alternating batches, the first of each pair switching every round so
// that neither always runs right after the other.
template <typename A, typename B>
Timing Compare(A& ours, B& stb, int rounds) {
  // Batches of about 20 ms at the speed of a first, short trial.
  double trial = std::max(Batch(ours, 1), Batch(stb, 1));
  int runs = std::max(1, (int)(0.02 / std::max(trial, 1e-7)));
  std::vector<double> ours_times, stb_times, ratios;
  for (int round = 0; round < rounds; round++) {
    double a, b;
    if (round % 2) {
      b = Batch(stb, runs);
      a = Batch(ours, runs);
    } else {
      a = Batch(ours, runs);
      b = Batch(stb, runs);
    }
    ours_times.push_back(a);
    stb_times.push_back(b);
    ratios.push_back(b / a);
  }
  return {Median(ours_times), Median(stb_times), Median(ratios)};
}

// The two parts of a PNG decode that stay whatever a decoder reading its rows through libpng does
// around them: libpng reading the picture row by row, and inflating its image data. The first
// is timed on the same picture rewritten with only its header, palette and transparency chunks and
// its rows stored as they are after unfiltering (deflate's blocks without compression, filter
// none, the smallest window), read with no transformations; the second is one call of libdeflate, or
// of zlib, over the file's image data, the Adler-32 checked by libdeflate only. No CRC is checked.
// Unfiltering, widening to RGBA, the file's other chunks and the checks come on top of their sum.
struct PngFloor {
  std::string stored_file, image_data;
  size_t raw_size = 0;

  struct Memory {
    const unsigned char* at;
    size_t left;
  };
  static void ReadMemory(png_structp png, png_bytep data, png_size_t length) {
    Memory* memory = (Memory*)png_get_io_ptr(png);
    if (length > memory->left) png_error(png, "unexpected EOF");
    memcpy(data, memory->at, length);
    memory->at += length;
    memory->left -= length;
  }
  static void Quiet(png_structp png, png_const_charp) { png_longjmp(png, 1); }
  static void QuietWarning(png_structp, png_const_charp) {}
  static void Append32(std::string& bytes, uint32_t value) {
    bytes += {(char)(value >> 24), (char)(value >> 16), (char)(value >> 8), (char)value};
  }
  static void AppendChunk(std::string& file, const std::string& type, const std::string& data) {
    std::string body = type + data;
    Append32(file, (uint32_t)data.size());
    file += body;
    Append32(file, crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
  }

  // libpng's rows of a file without interlacing, each after a filter byte of none (empty for an
  // interlaced file or an error); `checked` false reads them with no CRC or Adler-32 checked.
  static std::string Rows(const std::string& file, bool checked) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, 0, Quiet, QuietWarning);
    png_infop info = png_create_info_struct(png);
    Memory memory{(const unsigned char*)file.data(), file.size()};
    // Both buffers outlive libpng's jump.
    std::string rows;
    std::vector<unsigned char> row;
    if (setjmp(png_jmpbuf(png))) {
      png_destroy_read_struct(&png, &info, 0);
      return std::string();
    }
    png_set_read_fn(png, &memory, ReadMemory);
    if (!checked) {
      png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
      png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    }
    png_read_info(png, info);
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
      row.resize(png_get_rowbytes(png, info));
      for (png_uint_32 y = 0, height = png_get_image_height(png, info); y < height; y++) {
        png_read_row(png, row.data(), 0);
        if (!checked) continue;
        rows += '\0';
        rows.append((const char*)row.data(), row.size());
      }
    }
    png_destroy_read_struct(&png, &info, 0);
    return rows;
  }

  bool Prepare(const std::string& file) {
    std::string raw = Rows(file, true);
    if (raw.empty()) return false;
    raw_size = raw.size();
    std::string stream = {0x08, 0x1D};
    for (size_t at = 0; at < raw.size(); at += 65535) {
      size_t length = std::min<size_t>(65535, raw.size() - at);
      stream += {(char)(at + length == raw.size()), (char)length, (char)(length >> 8), (char)~length,
                 (char)(~length >> 8)};
      stream.append(raw, at, length);
    }
    Append32(stream, adler32(1, (const Bytef*)raw.data(), (uInt)raw.size()));
    stored_file = file.substr(0, 8);
    for (size_t at = 8; at + 12 <= file.size();) {
      const unsigned char* p = (const unsigned char*)&file[at];
      size_t length = (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
      std::string type = file.substr(at + 4, 4), data = file.substr(at + 8, length);
      if (type == "IDAT") image_data += data;
      else if (type == "IHDR" || type == "PLTE" || type == "tRNS") AppendChunk(stored_file, type, data);
      at += 12 + length;
    }
    AppendChunk(stored_file, "IDAT", stream);
    AppendChunk(stored_file, "IEND", "");
    return true;
  }

  void ReadRows() { Rows(stored_file, false); }

  // One call, into a buffer that holds every row, as a decoder would inflate a small picture.
  void Inflate() {
    static thread_local z_stream stream;
    static thread_local bool started = inflateInit(&stream) == Z_OK;
    static thread_local std::vector<unsigned char> out;
    out.resize(raw_size);
    if (!started) return;
    inflateReset(&stream);
    inflateValidate(&stream, 0);
    stream.next_in = (Bytef*)image_data.data();
    stream.avail_in = (uInt)image_data.size();
    stream.next_out = out.data();
    stream.avail_out = (uInt)out.size();
    inflate(&stream, Z_FINISH);
  }

  // With room after the stream and after the rows, as the decoder gives it, so that libdeflate
  // stays on its fast way to the stream's end.
  void InflateWhole() {
    static thread_local libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    static thread_local std::vector<unsigned char> in, out;
    in.assign(image_data.begin(), image_data.end());
    in.resize(image_data.size() + 64);
    out.resize(raw_size + 512);
    size_t inflated;
    libdeflate_zlib_decompress(decompressor, in.data(), in.size(), out.data(), out.size(), &inflated);
  }
};

// A sprite sheet in RGBA: per 32-pixel cell a flat-coloured disc or diamond with a dark outline
// and a light highlight, colours varying from cell to cell, the ground fully transparent.
std::vector<unsigned char> SpriteSheet(int size) {
  static const unsigned char kColours[][3] = {{214, 64, 48}, {48, 96, 192}, {240, 208, 32}, {64, 176, 80},
                                              {160, 80, 200}, {240, 140, 40}, {90, 200, 210}};
  std::vector<unsigned char> rgba((size_t)size * size * 4, 0);
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      int cell = (y / 32) * (size / 32) + x / 32, cx = x % 32 - 16, cy = y % 32 - 16;
      bool disc = cell % 3 != 2;
      int d = disc ? cx * cx + cy * cy : (std::abs(cx) + std::abs(cy)) * (std::abs(cx) + std::abs(cy));
      if (d >= 14 * 14) continue;
      unsigned char* p = &rgba[((size_t)y * size + x) * 4];
      const unsigned char* c = kColours[cell % 7];
      if (d >= 12 * 12) {
        p[0] = c[0] / 4, p[1] = c[1] / 4, p[2] = c[2] / 4;  // outline
      } else if (cx >= -7 && cx < -3 && cy >= -7 && cy < -3) {
        p[0] = p[1] = p[2] = 250;  // highlight
      } else {
        p[0] = c[0], p[1] = c[1], p[2] = c[2];
      }
      p[3] = 255;
    }
  return rgba;
}

// Rows of flat spans in 16 opaque colours: with `long_runs` spans of 32 to 1024 pixels, each band
// of 1 to 32 rows the same; else spans of 1 to 4 pixels, every row new.
std::vector<unsigned char> Spans(int size, bool long_runs) {
  std::mt19937 random(long_runs ? 5 : 6);
  unsigned char colours[16][4];
  for (auto& colour : colours) colour[0] = (unsigned char)random(), colour[1] = (unsigned char)random(),
                                colour[2] = (unsigned char)random(), colour[3] = 255;
  std::vector<unsigned char> rgba((size_t)size * size * 4, 0);
  size_t row_size = (size_t)size * 4;
  for (int y = 0, band = 0; y < size; y++, band--) {
    unsigned char* row = &rgba[y * row_size];
    if (long_runs && band > 0) {
      memcpy(row, row - row_size, row_size);
      continue;
    }
    band = 1 + random() % 32;
    for (int x = 0; x < size;) {
      int span = long_runs ? 32 + random() % 993 : 1 + random() % 4;
      const unsigned char* colour = colours[random() % 16];
      for (int end = std::min(size, x + span); x < end; x++) memcpy(row + 4 * x, colour, 4);
    }
  }
  return rgba;
}

bool WritePam(const std::string& path, const std::vector<unsigned char>& rgba, int size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", size, size);
  bool ok = fwrite(rgba.data(), 1, rgba.size(), f) == rgba.size();
  return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
  const char* filter = argc > 2 ? argv[2] : "";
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
  };
  static const char kKey[] = "-background '#FF00FF' -alpha remove -alpha off ";
  const Format photo_formats[] = {
      {"BMP 24-bit", "-type TrueColor", "BMP3:"},
      {"GIF", "-colors 256", "GIF:"},
      {"TGA raw", "-type TrueColor", "TGA:"},
      {"TGA RLE", "-type TrueColor -compress RLE", "TGA:"},
      {"PNG RGB", "-type TrueColor", "PNG24:"},
      {"JPEG q90", "-quality 90", "JPEG:"},
  };
  const std::string key_true = std::string(kKey) + "-type TrueColor";
  const std::string key_jpeg = std::string(kKey) + "-quality 90";
  const Format sprite_formats[] = {
      {"BMP 24-bit", key_true.c_str(), "BMP3:"},
      {"GIF", "", "GIF:"},
      {"TGA raw", "-type TrueColorAlpha", "TGA:"},
      {"TGA RLE", "-type TrueColorAlpha -compress RLE", "TGA:"},
      {"PNG RGBA", "-type TrueColorAlpha", "PNG32:"},
      {"PNG palette", "", "PNG8:"},
      {"JPEG q90", key_jpeg.c_str(), "JPEG:"},
  };
  const Format span_formats[] = {
      {"PNG RGBA", "-type TrueColorAlpha", "PNG32:"},
      {"PNG palette", "", "PNG8:"},
  };
  printf("%d rounds, ratio = stb time / our time\n", rounds);
  printf("%-8s %-12s %6s %10s %10s %7s %9s\n", "picture", "format", "size", "ours MP/s", "stb MP/s", "ratio", "bytes");
  for (int size : {64, 512, 2048}) {
    std::string photo = dir + "/photo" + std::to_string(size) + ".ppm";
    std::string make = "convert -seed 7 -size " + std::to_string(size) + "x" + std::to_string(size) +
                       " plasma:fractal " + photo;
    if (system(make.c_str()) != 0) return 1;
    std::string sprite = dir + "/sprite" + std::to_string(size) + ".pam";
    if (!WritePam(sprite, SpriteSheet(size), size)) return 1;
    std::string runs = dir + "/runs" + std::to_string(size) + ".pam";
    std::string short_runs = dir + "/short" + std::to_string(size) + ".pam";
    if (!WritePam(runs, Spans(size, true), size) || !WritePam(short_runs, Spans(size, false), size)) return 1;
    struct Kind {
      const char* name;
      const std::string& source;
      const Format *begin, *end;
    } kinds[] = {
        {"photo", photo, std::begin(photo_formats), std::end(photo_formats)},
        {"sprite", sprite, std::begin(sprite_formats), std::end(sprite_formats)},
        {"runs", runs, std::begin(span_formats), std::end(span_formats)},
        {"short", short_runs, std::begin(span_formats), std::end(span_formats)},
    };
    for (const Kind& kind_of_picture : kinds) {
      const char* kind = kind_of_picture.name;
      const std::string& source = kind_of_picture.source;
      const Format *begin = kind_of_picture.begin, *end = kind_of_picture.end;
      for (const Format* format = begin; format != end; format++) {
        if (!strstr(format->name, filter)) continue;
        std::string path = dir + "/picture";
        std::string command =
            "convert " + source + " " + format->options + " " + format->target + path;
        if (system(command.c_str()) != 0) return 1;
        std::string bytes = ReadFile(path);
        Image* check;
        {
          InputStream stream(new MemoryInputStreamController(bytes.data(), (int)bytes.size(), false));
          check = Image::Load(stream);
        }
        int w, h, n;
        unsigned char* stb_check =
            stbi_load_from_memory((const stbi_uc*)bytes.data(), (int)bytes.size(), &w, &h, &n, 0);
        if (!check || !stb_check) {
          printf("%-8s %-12s %6d  not decoded (ours %p, stb %p)\n", kind, format->name, size, (void*)check,
                 (void*)stb_check);
          continue;
        }
        delete check;
        stbi_image_free(stb_check);
        auto ours = [&] {
          InputStream stream(new MemoryInputStreamController(bytes.data(), (int)bytes.size(), false));
          delete Image::Load(stream);
        };
        auto stb = [&] {
          stbi_image_free(stbi_load_from_memory((const stbi_uc*)bytes.data(), (int)bytes.size(), &w, &h, &n, 0));
        };
        Timing t = Compare(ours, stb, rounds);
        double megapixels = size * (double)size / 1e6;
        printf("%-8s %-12s %6d %10.1f %10.1f %7.2f %9zu\n", kind, format->name, size, megapixels / t.ours,
               megapixels / t.stb, t.ratio, bytes.size());
        PngFloor floor;
        if (strstr(format->name, "PNG") && floor.Prepare(bytes)) {
          auto rows = [&] { floor.ReadRows(); };
          auto inflate = [&] { floor.Inflate(); };
          auto whole = [&] { floor.InflateWhole(); };
          Timing read = Compare(rows, stb, rounds), inflated = Compare(inflate, stb, rounds),
                 inflated_whole = Compare(whole, stb, rounds);
          double stb_time = (read.stb + inflated.stb + inflated_whole.stb) / 3;
          printf("%33s%10.1f %10s %7.2f  (libpng's rows %.1f, libdeflate %.1f; with zlib %.1f: %.1f, %.2f)\n",
                 "at best ", megapixels / (read.ours + inflated_whole.ours), "",
                 stb_time / (read.ours + inflated_whole.ours), megapixels / read.ours,
                 megapixels / inflated_whole.ours, megapixels / inflated.ours,
                 megapixels / (read.ours + inflated.ours), stb_time / (read.ours + inflated.ours));
        }
        fflush(stdout);
      }
    }
  }

  if (*filter) return 0;
  // A font is loaded afresh for every atlas: a font keeps the renderers its holders released.
  std::string font_bytes = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  auto atlas = [&] {
    InputStream stream(new MemoryInputStreamController(font_bytes.data(), (int)font_bytes.size(), false));
    Font* font = Font::Load(stream);
    if (!font) return;
    // 18 px: trunc(750 x 0.025), the size the start window asks for. No context exists here, so
    // this is rasterising and packing; the upload happens with the window.
    font->GetRenderer(18, 0)->Release();
    delete font;
  };
  if (!font_bytes.empty()) {
    std::vector<double> times;
    for (int round = 0; round < rounds; round++) times.push_back(Batch(atlas, 5));
    printf("font loaded and its atlas made at 18 px (DejaVuSans, 128 glyphs): %.3f ms\n", Median(times) * 1000);
  }
  return 0;
}
