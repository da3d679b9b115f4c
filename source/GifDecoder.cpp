// The GIF decoder: the first image of the file, LZW with interlacing and a transparent index.
#include <cstring>

#include "Image.h"
#include "ImageDecoders.h"
#include "InputStream.h"

namespace {

const int kTableSize = 4096;

// Codes come least significant bit first from data sub-blocks read on demand.
class CodeReader {
 public:
  explicit CodeReader(InputStream& s) : s_(s) {}
  // -1 when the sub-blocks end before a whole code arrived.
  int Next(int width) {
    while (bit_count_ < width) {
      if (position_ == size_ && !Refill()) return -1;
      bits_ |= (uint32_t)block_[position_++] << bit_count_;
      bit_count_ += 8;
    }
    int code = bits_ & ((1u << width) - 1);
    bits_ >>= width;
    bit_count_ -= width;
    return code;
  }

 private:
  bool Refill() {
    unsigned char size;
    if (ended_ || s_.ReadValues<unsigned char>(1, &size) != 1 || size == 0) {
      ended_ = true;
      return false;
    }
    size_ = s_.ReadValues<unsigned char>(size, block_);
    position_ = 0;
    if (size_ < size) ended_ = true;
    return size_ > 0;
  }

  InputStream& s_;
  unsigned char block_[255];
  int size_ = 0, position_ = 0;
  uint32_t bits_ = 0;
  int bit_count_ = 0;
  bool ended_ = false;
};

// Places pixels row by row, in the four interlace passes when asked.
class PixelSink {
 public:
  PixelSink(int width, int height, bool interlaced, int pixel_size, const unsigned char* palette, int transparent)
      : width_(width), height_(height), pixel_size_(pixel_size), palette_(palette), transparent_(transparent),
        rows_(width, height, pixel_size), pass_(interlaced ? 0 : -1) {
    StartRow();
  }
  bool IsComplete() const { return row_ >= height_ || width_ == 0; }
  PixelRows& Rows() { return rows_; }
  // False once the picture is complete.
  bool Put(int index) {
    out_[0] = palette_[index * 3];
    out_[1] = palette_[index * 3 + 1];
    out_[2] = palette_[index * 3 + 2];
    if (pixel_size_ == 4) out_[3] = index == transparent_ ? 0 : 255;
    out_ += pixel_size_;
    if (++x_ < width_) return true;
    x_ = 0;
    NextRow();
    return !IsComplete();
  }

 private:
  void NextRow() {
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    if (pass_ < 0) {
      row_++;
    } else {
      row_ += kStep[pass_];
      while (row_ >= height_ && ++pass_ < 4) row_ = kStart[pass_];
      if (pass_ == 4) row_ = height_;
    }
    StartRow();
  }
  void StartRow() {
    if (row_ < height_) out_ = rows_.Row(row_);
  }

  int width_, height_, pixel_size_;
  const unsigned char* palette_;
  int transparent_;
  PixelRows rows_;
  int pass_;
  int row_ = 0, x_ = 0;
  unsigned char* out_ = 0;
};

bool DecodeLzw(InputStream& s, int min_size, PixelSink& sink) {
  static thread_local unsigned short prefix[kTableSize];
  static thread_local unsigned char suffix[kTableSize];
  static thread_local unsigned char stack[kTableSize + 1];
  CodeReader reader(s);
  const int clear = 1 << min_size, end = clear + 1;
  int width = min_size + 1, next = clear + 2, previous = -1;
  unsigned char first = 0;
  for (;;) {
    int code = reader.Next(width);
    if (code < 0 || code == end) return false;
    if (code == clear) {
      width = min_size + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    int top = 0, walk = code;
    if (code >= next) {
      if (previous < 0) return false;
      stack[top++] = first;
      walk = previous;
    }
    while (walk > end) {
      stack[top++] = suffix[walk];
      walk = prefix[walk];
    }
    if (walk >= clear) return false;
    first = (unsigned char)walk;
    stack[top++] = first;
    if (walk > 255) return false;
    if (previous >= 0 && next < kTableSize) {
      prefix[next] = (unsigned short)previous;
      suffix[next] = first;
      next++;
      if (next == (1 << width) && width < 12) width++;
    }
    previous = code;
    while (top > 0)
      if (!sink.Put(stack[--top])) return true;
  }
}

}  // namespace

Image* LoadGif(InputStream& stream) {
  InputStream s(stream);
  char signature[6];
  if (s.ReadValues<char>(6, signature) != 6 || memcmp(signature, "GIF", 3) != 0) return 0;
  unsigned char flags, background;
  if (!s.SkipBytes(4) || s.ReadValues<unsigned char>(1, &flags) != 1 || s.ReadValues<unsigned char>(1, &background) != 1)
    return 0;
  // The background colour stays transparent unless a graphic control extension names another.
  int transparent = background;
  unsigned char palette[768] = {0};
  if (!s.SkipBytes(1)) return 0;
  if (flags & 0x80) {
    int size = 3 << ((flags & 7) + 1);
    if (s.ReadValues<unsigned char>(size, palette) != size) return 0;
  }
  int width = 0, height = 0;
  bool interlaced = false;
  for (;;) {
    unsigned char type, label;
    if (s.ReadValues<unsigned char>(1, &type) != 1) return 0;
    if (type == 0x21) {
      if (s.ReadValues<unsigned char>(1, &label) != 1) return 0;
      if (label == 0xF9) {
        unsigned char size, data[255];
        if (s.ReadValues<unsigned char>(1, &size) != 1 || s.ReadValues<unsigned char>(size, data) != size) return 0;
        if (size >= 4 && (data[0] & 1)) transparent = data[3];
      }
      for (;;) {
        unsigned char size;
        if (s.ReadValues<unsigned char>(1, &size) != 1) return 0;
        if (size == 0) break;
        if (!s.SkipBytes(size)) return 0;
      }
    } else if (type == 0x2C) {
      unsigned short w, h;
      unsigned char image_flags;
      if (!s.SkipBytes(4) || s.ReadValues<unsigned short>(1, &w) != 1 || s.ReadValues<unsigned short>(1, &h) != 1 ||
          s.ReadValues<unsigned char>(1, &image_flags) != 1)
        return 0;
      if (image_flags & 0x80) {
        int size = 3 << ((image_flags & 7) + 1);
        if (s.ReadValues<unsigned char>(size, palette) != size) return 0;
      }
      width = w;
      height = h;
      interlaced = (image_flags & 0x40) != 0;
      break;
    } else {
      return 0;
    }
  }
  int pixel_size = transparent >= 0 ? 4 : 3;
  unsigned char min_size;
  // A minimum code size of 12 would put the clear code outside the 4096-entry table.
  if (s.ReadValues<unsigned char>(1, &min_size) != 1 || min_size > 11) return 0;
  PixelSink sink(width, height, interlaced, pixel_size, palette, transparent);
  if (!sink.IsComplete() && !DecodeLzw(s, min_size, sink)) return 0;
  Image* image = sink.Rows().Build(pixel_size * 8, false);
  if (pixel_size == 4) FixTransparentColors(image);
  return image;
}
