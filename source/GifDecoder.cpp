// The GIF decoder: the first image of the file, LZW with interlacing and a transparent index.
#include <algorithm>
#include <cstring>
#include <memory>

#include "Image.h"
#include "ImageDecoders.h"
#include "InputStream.h"

namespace {

const int kTableSize = 4096;

// A code of w bits stands for at most 2^w pixels, so no data yield more than 4096 pixels per
// 12 bits: 8192 / 3 per byte.
const int64_t kMaxPixelsPerThreeBytes = 8192;
// Beyond this a picture is built row by row even when the data could hold it.
const int64_t kMaxUpFrontBytes = (int64_t)64 << 20;

// The image data's bytes, from sub-blocks read on demand.
class BlockReader {
 public:
  explicit BlockReader(InputStream& s) : s_(s) {}
  // -1 once the sub-blocks end.
  int Next() {
    if (position_ == size_ && !Refill()) return -1;
    return block_[position_++];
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
  bool ended_ = false;
};

// Places pixels row by row, in the four interlace passes when asked: straight into `image` when
// there is one, else into rows allocated as they are reached.
class PixelSink {
 public:
  PixelSink(int width, int height, bool interlaced, int pixel_size, const unsigned char* palette, int transparent,
            Image* image)
      : width_(width), height_(height), pixel_size_(pixel_size), image_(image), rows_(width, height, pixel_size),
        pass_(interlaced ? 0 : -1) {
    for (int i = 0; i < 256; i++) {
      memcpy(colours_ + 4 * i, palette + 3 * i, 3);
      colours_[4 * i + 3] = i == transparent ? 0 : 255;
    }
    StartRow();
  }
  bool IsComplete() const { return row_ >= height_ || width_ == 0; }
  PixelRows& Rows() { return rows_; }
  // Where `count` 4-byte pixels can be written in the current row (with Write, then Advance);
  // null when the row has less room or pixels are 3 bytes.
  unsigned char* RowSpace(int count) const { return pixel_size_ == 4 && count <= width_ - x_ ? out_ : 0; }
  void Write(unsigned char* pixel, int index) const { memcpy(pixel, colours_ + 4 * index, 4); }
  // False once the picture is complete.
  bool Advance(int count) {
    out_ += count * pixel_size_;
    x_ += count;
    if (x_ < width_) return true;
    x_ = 0;
    NextRow();
    return !IsComplete();
  }
  // Places the indices stack[top - 1] down to stack[0]; false once the picture is complete.
  bool PutReversed(const unsigned char* stack, int top) {
    while (top > 0) {
      int n = std::min(top, width_ - x_);
      const unsigned char* index = stack + top;
      unsigned char* out = out_;
      if (pixel_size_ == 4) {
        for (int i = 0; i < n; i++, out += 4) memcpy(out, colours_ + 4 * *--index, 4);
      } else {
        for (int i = 0; i < n; i++, out += 3) memcpy(out, colours_ + 4 * *--index, 3);
      }
      top -= n;
      if (!Advance(n)) return false;
    }
    return true;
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
    if (row_ < height_) out_ = image_ ? image_->GetPixel(0, row_) : rows_.Row(row_);
  }

  int width_, height_, pixel_size_;
  // The palette as red, green, blue, alpha.
  unsigned char colours_[256 * 4];
  Image* image_;
  PixelRows rows_;
  int pass_;
  int row_ = 0, x_ = 0;
  unsigned char* out_ = 0;
};

bool DecodeLzw(InputStream& s, int min_size, PixelSink& sink) {
  static thread_local unsigned short prefix[kTableSize];
  static thread_local unsigned short length[kTableSize];
  static thread_local unsigned char suffix[kTableSize];
  static thread_local unsigned char stack[kTableSize + 1];
  BlockReader reader(s);
  // Codes come least significant bit first; the bit buffer stays in registers.
  uint32_t bits = 0;
  int bit_count = 0;
  const int clear = 1 << min_size, end = clear + 1;
  for (int code = 0; code <= end; code++) length[code] = 1;
  int width = min_size + 1, next = clear + 2, previous = -1;
  unsigned char first = 0;
  for (;;) {
    while (bit_count < width) {
      int byte = reader.Next();
      if (byte < 0) return false;
      bits |= (uint32_t)byte << bit_count;
      bit_count += 8;
    }
    int code = bits & ((1u << width) - 1);
    bits >>= width;
    bit_count -= width;
    if (code == end) return false;
    if (code == clear) {
      width = min_size + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    // A code at or beyond the next slot stands for the previous string plus its first byte. As
    // the previous code may then itself lie beyond the table, prefix chains can loop: every walk
    // is bounded by the longest string the table can hold.
    bool repeat = code >= next;
    if (repeat && previous < 0) return false;
    int walk = repeat ? previous : code;
    int count = length[walk] + (repeat ? 1 : 0);
    unsigned char* out = count <= kTableSize ? sink.RowSpace(count) : 0;
    if (out) {
      // The string fits in the current row: written last pixel first along its chain. Lengths
      // reached through a previous code beyond the table are stale, so a chain that does not end
      // where its length says goes through the stack instead.
      unsigned char* pixel = out + 4 * count;
      int at = walk;
      if (repeat) sink.Write(pixel -= 4, first);
      for (; at > end && pixel > out + 4; at = prefix[at]) sink.Write(pixel -= 4, suffix[at]);
      if (at <= end && pixel == out + 4)
        walk = at;
      else
        out = 0;
    }
    if (out) {
      if (walk >= clear || walk > 255) return false;
      first = (unsigned char)walk;
      sink.Write(out, first);
    } else {
      int top = 0;
      if (repeat) stack[top++] = first;
      for (; walk > end; walk = prefix[walk]) {
        if (top == kTableSize) return false;
        stack[top++] = suffix[walk];
      }
      if (walk >= clear) return false;
      first = (unsigned char)walk;
      stack[top++] = first;
      if (walk > 255) return false;
      count = top;
    }
    if (previous >= 0 && next < kTableSize) {
      prefix[next] = (unsigned short)previous;
      suffix[next] = first;
      length[next] = (unsigned short)std::min(length[previous] + 1, kTableSize + 1);
      next++;
      if (next == (1 << width) && width < 12) width++;
    }
    previous = code;
    if (!(out ? sink.Advance(count) : sink.PutReversed(stack, count))) return true;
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
  // The picture is allocated before decoding only when the data left could produce it; a
  // successful decode writes every pixel, so nothing needs clearing.
  std::unique_ptr<Image> whole;
  int64_t remaining = RemainingBytes(s), pixels = (int64_t)width * height;
  int64_t padded_bytes = (int64_t)NextPowerOfTwo(width) * NextPowerOfTwo(height) * pixel_size;
  if (remaining >= 0 && pixels * 3 <= remaining * kMaxPixelsPerThreeBytes && padded_bytes <= kMaxUpFrontBytes)
    whole.reset(Image::CreateUninitialized(width, height, pixel_size * 8));
  PixelSink sink(width, height, interlaced, pixel_size, palette, transparent, whole.get());
  if (!sink.IsComplete() && !DecodeLzw(s, min_size, sink)) return 0;
  Image* image;
  if (whole) {
    image = whole.release();
    image->PadEdges();
  } else {
    image = sink.Rows().Build(pixel_size * 8, false);
  }
  if (pixel_size == 4) FixTransparentColors(image);
  return image;
}
