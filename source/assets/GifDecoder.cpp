// The GIF decoder: the first image of the file, LZW with interlacing and a transparent index.
#include <algorithm>
#include <cstring>
#include <memory>

#include "assets/Image.h"
#include "assets/ImageDecoders.h"
#include "assets/InputStream.h"

namespace {

const int kTableSize = 4096;
// Codes are at most 12 bits wide, or 13 with a minimum code size of 12, whose first free entry
// already lies past the table; a code past the table reads there as an empty entry.
const int kCodeRange = 8192;

// A code of w bits stands for at most 2^w pixels, so no data yield more than 4096 pixels per
// 12 bits: 8192 / 3 per byte.
const int64_t kMaxPixelsPerThreeBytes = 8192;
// Beyond this a picture is built row by row even when the data could hold it.
const int64_t kMaxUpFrontBytes = (int64_t)64 << 20;

// The image data's bytes, from sub-blocks read on demand.
class BlockReader {
 public:
  explicit BlockReader(InputStream& s) : s_(s) {}
  // Reads the next sub-block, whose bytes are then [Begin(), End()); false once the sub-blocks end.
  bool Refill() {
    unsigned char size;
    if (ended_ || s_.ReadValues<unsigned char>(1, &size) != 1 || size == 0) {
      ended_ = true;
      return false;
    }
    size_ = s_.ReadValues<unsigned char>(size, block_);
    if (size_ < size) ended_ = true;
    return size_ > 0;
  }
  const unsigned char* Begin() const { return block_; }
  const unsigned char* End() const { return block_ + size_; }

 private:
  InputStream& s_;
  unsigned char block_[255];
  int size_ = 0;
  bool ended_ = false;
};

// Hands out the picture's rows in decoding order, in the four interlace passes when asked:
// straight from `image` when there is one, else from rows allocated as they are reached.
class PixelSink {
 public:
  PixelSink(int width, int height, bool interlaced, const unsigned char* palette, int transparent, Image* image)
      : width_(width), height_(height), image_(image), rows_(width, height, 4), pass_(interlaced ? 0 : -1) {
    for (int i = 0; i < 256; i++) {
      unsigned char* colour = (unsigned char*)&colours_[i];
      memcpy(colour, palette + 3 * i, 3);
      colour[3] = i == transparent ? 0 : 255;
    }
  }
  bool IsComplete() const { return row_ >= height_ || width_ == 0; }
  PixelRows& Rows() { return rows_; }
  int Width() const { return width_; }
  // The palette as red, green, blue, alpha in one word per index.
  const uint32_t* Colours() const { return colours_; }
  // The row to fill first, then each following one; null once the picture is complete, or
  // when memory for the row could not be had.
  uint32_t* FirstRow() { return StartRow(); }
  uint32_t* NextRow() {
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    if (pass_ < 0) {
      row_++;
    } else {
      row_ += kStep[pass_];
      while (row_ >= height_ && ++pass_ < 4) row_ = kStart[pass_];
      if (pass_ == 4) row_ = height_;
    }
    return StartRow();
  }

 private:
  uint32_t* StartRow() {
    if (IsComplete()) return 0;
    return (uint32_t*)(image_ ? image_->GetPixel(0, row_) : rows_.Row(row_));
  }

  int width_, height_;
  uint32_t colours_[256];
  Image* image_;
  PixelRows rows_;
  int pass_;
  int row_ = 0;
};

// The hot state (bit buffer, input and output positions) lives in locals, where the pixel
// writes cannot be taken to change it.
bool DecodeLzw(InputStream& s, int min_size, PixelSink& sink) {
  static thread_local unsigned short prefix[kCodeRange];
  static thread_local unsigned short length[kCodeRange];
  static thread_local unsigned char suffix[kCodeRange];
  static thread_local unsigned char stack[kTableSize + 1];
  // Entries below `dirty` may hold what an earlier picture left there. A corrupt file can read
  // entries its own codes never filled (through a previous code beyond the table), and those
  // must read the same whatever was decoded before it: empty.
  static thread_local int dirty = 0;
  BlockReader reader(s);
  const unsigned char *in = 0, *in_end = 0;
  // Codes come least significant bit first. Bits above bit_count may already hold the bytes
  // that follow; refilling ORs those same bits in again.
  uint64_t bits = 0;
  int bit_count = 0;
  const uint32_t* colours = sink.Colours();
  const int row_width = sink.Width();
  // Null rows mean that no memory could be had for them; the rows' Build then refuses.
  uint32_t* out = sink.FirstRow();
  if (!out) return true;
  int room = row_width;
  const int clear = 1 << min_size, end = clear + 1;
  if (dirty > end + 1) {
    memset(prefix + end + 1, 0, (dirty - end - 1) * sizeof *prefix);
    memset(length + end + 1, 0, (dirty - end - 1) * sizeof *length);
    memset(suffix + end + 1, 0, dirty - end - 1);
  }
  for (int code = 0; code <= end; code++) length[code] = 1;
  int width = min_size + 1, next = clear + 2, previous = -1;
  // Entries are filled below `next`, which a clear code takes back.
  struct Mark {
    const int& next;
    ~Mark() { dirty = std::max(dirty, next); }
  } mark{next};
  unsigned char first = 0;
  for (;;) {
    if (bit_count < width && in_end - in >= 8) {
      uint64_t word;
      memcpy(&word, in, 8);
      bits |= word << bit_count;
      int n = (63 - bit_count) >> 3;
      in += n;
      bit_count += 8 * n;
    }
    while (bit_count < width) {
      if (in == in_end) {
        if (!reader.Refill()) return false;
        in = reader.Begin();
        in_end = reader.End();
      }
      bits |= (uint64_t)*in++ << bit_count;
      bit_count += 8;
    }
    int code = bits & ((1u << width) - 1);
    bits >>= width;
    bit_count -= width;
    if (code == end) return false;
    if (code == clear) {
      dirty = std::max(dirty, next);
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
    bool placed = false;
    if (count <= room && count <= kTableSize) {
      // The string fits in the current row: written last pixel first along its chain. Lengths
      // reached through a previous code beyond the table are stale, so a chain that does not end
      // where its length says goes through the stack instead.
      uint32_t* pixel = out + count;
      int at = walk;
      if (repeat) *--pixel = colours[first];
      for (; at > end && pixel > out + 1; at = prefix[at]) *--pixel = colours[suffix[at]];
      if (at <= end && pixel == out + 1) {
        if (at >= clear || at > 255) return false;
        first = (unsigned char)at;
        *out = colours[first];
        out += count;
        room -= count;
        placed = true;
      }
    }
    if (!placed) {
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
      // Placed last index first, across as many rows as it takes.
      while (top > 0) {
        int n = std::min(top, room);
        for (int i = 0; i < n; i++) *out++ = colours[stack[--top]];
        room -= n;
        if (room == 0) {
          if (!(out = sink.NextRow())) return true;
          room = row_width;
        }
      }
    }
    if (previous >= 0 && next < kTableSize) {
      prefix[next] = (unsigned short)previous;
      suffix[next] = first;
      length[next] = (unsigned short)std::min(length[previous] + 1, kTableSize + 1);
      next++;
      if (next == (1 << width) && width < 12) width++;
    }
    previous = code;
    if (room == 0) {
      if (!(out = sink.NextRow())) return true;
      room = row_width;
    }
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
  if (!Image::IsWithinSizeLimit(width, height)) return 0;
  unsigned char min_size;
  if (s.ReadValues<unsigned char>(1, &min_size) != 1 || min_size > 12) return 0;
  // Pixels are red, green, blue, alpha, the transparent index's alpha 0. The picture is
  // allocated before decoding only when the data left could produce it; a successful decode
  // writes every pixel, so nothing needs clearing.
  std::unique_ptr<Image> whole;
  int64_t remaining = RemainingBytes(s), pixels = (int64_t)width * height;
  int64_t padded_bytes = (int64_t)NextPowerOfTwo(width) * NextPowerOfTwo(height) * 4;
  if (remaining >= 0 && pixels * 3 <= remaining * kMaxPixelsPerThreeBytes && padded_bytes <= kMaxUpFrontBytes)
    whole.reset(Image::CreateUninitialized(width, height, 32));
  PixelSink sink(width, height, interlaced, palette, transparent, whole.get());
  if (!sink.IsComplete() && !DecodeLzw(s, min_size, sink)) return 0;
  Image* image;
  if (whole) {
    image = whole.release();
    image->PadEdges();
  } else {
    image = sink.Rows().Build(32, false);
    if (!image) return 0;
  }
  FixTransparentColors(image);
  return image;
}
