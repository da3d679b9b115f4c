// The BMP decoder: palette, bit-field and RLE4/RLE8 bitmaps, with 40-byte and 12-byte headers.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/Image.h"
#include "assets/ImageDecoders.h"
#include "assets/InputStream.h"

// Returns -1 when the stream does not know its length, so callers must test for a non-negative
// result before comparing sizes with it.
int64_t RemainingBytes(InputStream& stream) {
  int length = stream.GetLength();
  if (length < 0) return -1;
  int64_t remaining = (int64_t)length - stream.GetPosition();
  return remaining < 0 ? 0 : remaining;
}

// Makes the first `rows` rows usable, with new ones zeroed. `rows` must lie between rows_ready_
// and height_: a smaller value would wrap the memset size, a larger one would pass the capped
// capacity. With capacity 8 and height 100, asking for 9 rows allocates 16.
bool PixelRows::Grow(int rows) {
  if (failed_) return false;
  if (rows > capacity_) {
    int capacity = std::min(std::max(rows, capacity_ * 2), height_);
    // Large blocks move by remapping pages, so growing by doubling stays cheap.
    unsigned char* grown = (unsigned char*)realloc(data_, std::max((size_t)capacity * row_size_, (size_t)1));
    // A failed realloc leaves the old block in data_ valid. The flag stays set, so later calls
    // fail at once and Build returns null.
    if (!grown) {
      failed_ = true;
      return false;
    }
    data_ = grown;
    capacity_ = capacity;
  }
  memset(data_ + (size_t)rows_ready_ * row_size_, 0, (size_t)(rows - rows_ready_) * row_size_);
  rows_ready_ = rows;
  return true;
}

// Copies the rows into a new image and fills those that were not reached with zeros. With
// bottom_up, row 0 lands on the image's last line.
Image* PixelRows::Build(int bpp, bool bottom_up) {
  Image* image = failed_ ? 0 : Image::CreateUninitialized(width_, height_, bpp);
  if (!image) return 0;
  for (int r = 0; r < height_ && row_size_ > 0; r++) {
    unsigned char* target = image->GetPixel(0, bottom_up ? height_ - 1 - r : r);
    if (r < rows_ready_)
      memcpy(target, data_ + (size_t)r * row_size_, row_size_);
    else
      memset(target, 0, row_size_);
  }
  image->PadEdges();
  return image;
}

namespace {

// A bit-field channel of any width, scaled to 0..255 so that a five-bit channel's 31 is full
// intensity like an eight-bit channel's 255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  void Set(uint32_t m) {
    mask = m;
    shift = 0;
    // Mask 0x7C00 gives shift 10 and max 31. A zero mask must skip the loop, which would find no
    // set bit to stop at; its max of 0 makes Get return 0.
    if (m)
      while (!(m & (1u << shift))) shift++;
    max = m >> shift;
  }
  unsigned char Get(uint32_t value) const {
    if (max == 0) return 0;
    // The product needs 64 bits because a wide mask times 255 overflows 32. For mask 0x7C00, a
    // field of 15 becomes 15 * 255 / 31 = 123.
    return (unsigned char)((uint64_t)((value & mask) >> shift) * 255 / max);
  }
};

template <typename T>
bool Read(InputStream& s, T* value) {
  return s.ReadValues<T>(1, value) == 1;
}

// Moves to an absolute position; the memory source clamps and the file source seeks.
bool MoveTo(InputStream& s, int64_t position) {
  if (position < 0 || position > 0x7fffffff) return false;
  // The step can be negative: reading four masks after a 40-byte header ends at byte 70, so pixel
  // data at byte 66 needs a step of -4.
  int64_t delta = position - s.GetPosition();
  return delta == 0 || s.SkipBytes((int)delta);
}

// Decodes run-length data from the picture's bottom line upwards. y counts image lines from the
// top, while rows_ is filled in file order, so Put converts between them and Build turns the
// result over.
class RleDecoder {
 public:
  RleDecoder(InputStream& s, int width, int height, int pixel_size, const unsigned char* palette, bool rle4)
      : s_(s), width_(width), height_(height), pixel_size_(pixel_size), palette_(palette), rle4_(rle4),
        rows_(width, height, pixel_size) {}

  Image* Decode() {
    int x = 0, y = height_ - 1;
    for (;;) {
      unsigned char count, value;
      if (!Read(s_, &count)) return 0;
      if (count) {
        if (!Read(s_, &value)) return 0;
        // In RLE4 the two halves of the byte alternate, high half first: count 5 with value 0x12
        // gives the indices 1, 2, 1, 2, 1.
        for (int i = 0; i < count; i++, x++) Put(x, y, rle4_ ? (i & 1 ? value & 15 : value >> 4) : value);
        continue;
      }
      if (!Read(s_, &value)) return 0;
      if (value == 0) {
        x = 0;
        y--;
      } else if (value == 1) {
        break;
      } else if (value == 2) {
        // A jump right and up. Unlike runs, which are clipped, a jump that leaves the picture
        // refuses the file.
        unsigned char d[2];
        if (s_.ReadValues<unsigned char>(2, d) != 2) return 0;
        x += d[0];
        y -= d[1];
        if (x >= width_ || y < 0) return 0;
      } else {
        unsigned char bytes[256];
        // Literal indices, padded to an even byte count: 5 RLE4 pixels take 3 bytes and are read
        // as 4. The largest case, 255 RLE8 pixels padded to 256, just fills the buffer.
        int n = rle4_ ? (value + 1) / 2 : value;
        int padded = n + (n & 1);
        if (s_.ReadValues<unsigned char>(padded, bytes) != padded) return 0;
        for (int i = 0; i < value; i++, x++)
          Put(x, y, rle4_ ? (i & 1 ? bytes[i / 2] & 15 : bytes[i / 2] >> 4) : bytes[i]);
      }
    }
    return rows_.Build(pixel_size_ * 8, true);
  }

 private:
  // Runs past the row's end or below the first row are clipped. A row that cannot be had
  // refuses the picture when it is built.
  void Put(int x, int y, int index) {
    if (x >= width_ || y < 0) return;
    unsigned char* row = rows_.Row(height_ - 1 - y);
    if (row) memcpy(row + x * pixel_size_, palette_ + index * 3, 3);
  }

  InputStream& s_;
  int width_, height_, pixel_size_;
  const unsigned char* palette_;
  bool rle4_;
  PixelRows rows_;
};

}  // namespace

Image* LoadBmp(InputStream& stream) {
  InputStream s(stream);
  // Offsets in the file count from here, so a bitmap need not begin at the stream's position 0.
  int64_t start = s.GetPosition();
  char magic[2];
  if (s.ReadValues<char>(2, magic) != 2 || magic[0] != 'B' || magic[1] != 'M') return 0;
  uint32_t offset, header_size, compression = 0;
  int width, height;
  short bits;
  if (!s.SkipBytes(8) || !Read(s, &offset) || !Read(s, &header_size)) return 0;
  if (header_size == 12) {
    unsigned short w, h;
    if (!Read(s, &w) || !Read(s, &h) || !s.SkipBytes(2) || !Read(s, &bits)) return 0;
    width = w;
    height = h;
  } else {
    if (!Read(s, &width) || !Read(s, &height) || !s.SkipBytes(2) || !Read(s, &bits) || !Read(s, &compression) ||
        !s.SkipBytes(20))
      return 0;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return 0;
  // A negative height, which BMP uses for rows stored top-down, is refused. The caps also keep a
  // row's byte count within an int.
  if (width < 0 || width > 65536 || height < 0 || height > 65536) return 0;
  if (!Image::IsWithinSizeLimit(width, height)) return 0;
  bool rle = compression == 1 || compression == 2;
  if (rle && bits > 8) return 0;
  int pixel_size = bits == 32 ? 4 : 3;

  Channel red, green, blue, alpha;
  // Pixels that directly follow the header leave no room for masks, so the default layouts apply:
  // 5-5-5 for 15 and 16 bits, 8 bits a channel for 32.
  if (bits == 24 || (compression == 0 && header_size + 14 == offset)) {
    // 24-bit pixels have no bit fields; their byte order is fixed.
    red.Set(0x00FF0000);
    green.Set(0x0000FF00);
    blue.Set(0x000000FF);
    if (bits == 15 || bits == 16) {
      red.Set(0x7C00);
      green.Set(0x03E0);
      blue.Set(0x001F);
    } else if (bits == 32) {
      alpha.Set(0xFF000000);
    }
  } else if (bits == 15 || bits == 16 || bits == 32) {
    uint32_t masks[4];
    if (s.ReadValues<uint32_t>(4, masks) != 4) return 0;
    red.Set(masks[0]);
    green.Set(masks[1]);
    blue.Set(masks[2]);
    alpha.Set(masks[3]);
  }

  // All 256 entries exist whatever the depth, so any index byte from RLE data stays inside the
  // table; entries not supplied are black.
  unsigned char palette[256 * 3] = {0};
  if (bits <= 8) {
    // Going by header_size also passes over the extra fields of headers longer than 40 bytes.
    if (!MoveTo(s, start + 14 + header_size)) return 0;
    int entry_size = header_size == 12 ? 3 : 4;
    unsigned char entries[256 * 4];
    int count = 1 << bits;
    // Short palettes are common: only the entries the file supplies are filled.
    int supplied = s.ReadValues<unsigned char>(count * entry_size, entries) / entry_size;
    // The division above drops an entry that was cut short. Entries are stored blue, green, red
    // and are turned round here.
    for (int i = 0; i < supplied; i++) {
      palette[i * 3 + 0] = entries[i * entry_size + 2];
      palette[i * 3 + 1] = entries[i * entry_size + 1];
      palette[i * 3 + 2] = entries[i * entry_size + 0];
    }
  }

  if (!MoveTo(s, start + offset)) return 0;
  if (rle) return RleDecoder(s, width, height, pixel_size, palette, compression == 2).Decode();

  int file_pixel_bytes = bits <= 8 ? 0 : (bits + 7) / 8;
  size_t row_bytes = bits <= 8 ? ((size_t)width * bits + 7) / 8 : (size_t)width * file_pixel_bytes;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
  row_bytes = (row_bytes + 3) & ~(size_t)3;
  int64_t remaining = RemainingBytes(s);
  // Refuses a picture larger than its data before allocating it. When the length is unknown, a
  // short read in the row loop refuses it instead.
  if (remaining >= 0 && (int64_t)row_bytes * height > remaining) return 0;

  std::vector<unsigned char> row(row_bytes + 4);
  std::unique_ptr<Image> image(Image::CreateUninitialized(width, height, pixel_size * 8));
  if (!image) return 0;
  // Pixels in plain blue, green, red, alpha byte order need just a swap; other layouts go through
  // the channels' masks.
  bool fixed_bgr = bits == 24 || (bits == 32 && red.mask == 0x00FF0000 && green.mask == 0x0000FF00 &&
                                  blue.mask == 0x000000FF && alpha.mask == 0xFF000000);
  for (int y = height - 1; y >= 0; y--) {
    if (s.ReadValues<unsigned char>((int)row_bytes, row.data()) != (int)row_bytes) return 0;
    unsigned char* out = image->GetPixel(0, y);
    const unsigned char* in = row.data();
    if (bits <= 8) {
      int per_byte = 8 / bits, mask = (1 << bits) - 1;
      for (int x = 0; x < width; x++, out += 3) {
        // The leftmost pixel sits in the highest bits: at 4 bits x = 0 shifts by 4 and x = 1 by 0;
        // at 1 bit x = 0 shifts by 7.
        int shift = 8 - bits * (x % per_byte + 1);
        memcpy(out, palette + ((in[x / per_byte] >> shift) & mask) * 3, 3);
      }
    } else if (fixed_bgr) {
      for (int x = 0; x < width; x++, out += pixel_size, in += pixel_size) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        if (pixel_size == 4) out[3] = in[3];
      }
    } else {
      for (int x = 0; x < width; x++, out += pixel_size, in += file_pixel_bytes) {
        // The fourth byte is widened to unsigned first, since shifting it by 24 as an int could
        // reach the sign bit.
        uint32_t value = in[0] | in[1] << 8 | (file_pixel_bytes > 2 ? in[2] << 16 : 0) |
                         (file_pixel_bytes > 3 ? (uint32_t)in[3] << 24 : 0);
        out[0] = red.Get(value);
        out[1] = green.Get(value);
        out[2] = blue.Get(value);
        if (pixel_size == 4) out[3] = alpha.Get(value);
      }
    }
  }
  image->PadEdges();
  return image.release();
}
