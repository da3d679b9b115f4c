// In-memory pictures: 8-, 16-, 24- or 32-bit pixels padded to power-of-two dimensions so they
// upload as textures unscaled, loaded from BMP, GIF, JPEG, TGA or PNG data by content.
#ifndef TARNWICK_IMAGE_H
#define TARNWICK_IMAGE_H

#include <cstdint>
#include <string>

class InputStream;

// The smallest of 4, 8, 16, ... that is at least n.
int NextPowerOfTwo(int n);

// The most pixels a decoded picture's padded buffer may hold: 8192 x 8192, 256 MiB at 32 bits,
// far beyond any picture a game shows. Every decoder refuses a larger picture before decoding
// it, whatever its data, so that no file can ask for more memory than this.
const int64_t kMaxImagePixels = (int64_t)1 << 26;

class Image {
 public:
  // A blank image: every byte of the padded buffer is zero.
  Image(int width, int height, int bpp);
  // Copies tightly packed rows (top row first) and pads them: the column right of the picture
  // repeats its last column, the row below repeats its last row, the rest is transparent black.
  Image(const unsigned char* pixels, int width, int height, int bpp);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Decodes the data at the stream's position; null when the data are not a supported picture.
  static Image* Load(InputStream& stream);
  // Whether a picture of this size stays within kMaxImagePixels once padded.
  static bool IsWithinSizeLimit(int width, int height);
  // For decoders that write the picture's rows straight into the buffer: nothing is cleared
  // until PadEdges, which must follow once the picture is complete. Null when the picture is
  // beyond the size limit or its buffer cannot be allocated.
  static Image* CreateUninitialized(int width, int height, int bpp);
  void PadEdges();

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetInternalWidth() const { return internal_width_; }
  int GetInternalHeight() const { return internal_height_; }
  int GetBpp() const { return bpp_; }
  unsigned char* GetPixels() { return pixels_; }
  const unsigned char* GetPixels() const { return pixels_; }
  unsigned char* GetPixel(int x, int y) { return pixels_ + (x + y * internal_width_) * (bpp_ / 8); }
  const unsigned char* GetPixel(int x, int y) const {
    return pixels_ + (x + y * internal_width_) * (bpp_ / 8);
  }

 private:
  Image() : pixels_(0), width_(0), height_(0), internal_width_(0), internal_height_(0), bpp_(0) {}
  // Sets the size and depth; the buffer is then allocated by the caller.
  void SetSize(int width, int height, int bpp);
  size_t BufferSize() const { return (size_t)internal_width_ * internal_height_ * (bpp_ / 8); }

  unsigned char* pixels_;
  int width_;
  int height_;
  int internal_width_;
  int internal_height_;
  int bpp_;
};

// "BMP", "GIF", "JPEG", "TGA" or "PNG" by the data's first bytes, which are not consumed;
// null when none matches.
const char* DetectImageFormat(InputStream& stream);
// A 32-bit copy of a 24-bit picture in which pixels within `tolerance` (sum of channel
// distances) of the key colour are transparent.
Image* LoadColorKeyed(InputStream& stream, float key_red, float key_green, float key_blue, int tolerance);
// A resampled copy (nearest pixel) at another size and depth.
Image* Convert(const Image* source, int new_width, int new_height, int new_bpp);
// Gives fully transparent pixels the average colour of their neighbourhood, so filtering at
// the edge of a shape does not pull in their arbitrary colour.
void FixTransparentColors(Image* image);
// Writes the picture without its padding at its own depth (8-bit alpha pictures as white with
// that alpha); false when the file could not be written.
bool SavePng(const Image& image, const std::string& path);

#endif
