// The TGA decoder: uncompressed and run-length encoded true-colour pictures.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "assets/CpuFeatures.h"
#include "assets/Image.h"
#include "assets/ImageDecoders.h"
#include "assets/InputStream.h"

namespace {

#ifdef __x86_64__
// Takes the bytes of `first` from `from_right`, those of `third` from `from_left` and the others
// from `in`.
__attribute__((target("ssse3"))) inline __m128i Mix(__m128i in, __m128i from_right, __m128i from_left, __m128i first,
                                                    __m128i third) {
  __m128i moved = _mm_or_si128(_mm_and_si128(from_right, first), _mm_and_si128(from_left, third));
  return _mm_or_si128(moved, _mm_andnot_si128(_mm_or_si128(first, third), in));
}

// Turns blue-green-red(-alpha) pixels into red-green-blue(-alpha) 16 bytes at a time, returning
// how many pixels it did. Every x86-64 processor since 2006 has these instructions; the byte
// loop below serves the others and the last pixels of a row.
template <int kPixelSize>
__attribute__((target("ssse3"))) int SwapRedBlueBy16(unsigned char* row, int width) {
  int x = 0;
  if (kPixelSize == 4) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    for (; x + 4 <= width; x += 4, row += 16)
      _mm_storeu_si128((__m128i*)row, _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)row), order));
    return x;
  }
  // 3-byte pixels straddle the 16-byte blocks of a 48-byte group, so each output block combines
  // the block with copies shifted two bytes either way across its neighbours. The masks pick the
  // bytes at position 0, 1 and 2 of the block modulo 3.
  const __m128i at0 = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1);
  const __m128i at2 = _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0);
  const __m128i at1 = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0);
  for (; x + 16 <= width; x += 16, row += 48) {
    __m128i a = _mm_loadu_si128((const __m128i*)row), b = _mm_loadu_si128((const __m128i*)(row + 16)),
            c = _mm_loadu_si128((const __m128i*)(row + 32));
    _mm_storeu_si128((__m128i*)row, Mix(a, _mm_alignr_epi8(b, a, 2), _mm_slli_si128(a, 2), at0, at2));
    _mm_storeu_si128((__m128i*)(row + 16), Mix(b, _mm_alignr_epi8(c, b, 2), _mm_alignr_epi8(b, a, 14), at2, at1));
    _mm_storeu_si128((__m128i*)(row + 32), Mix(c, _mm_srli_si128(c, 2), _mm_alignr_epi8(c, b, 14), at1, at0));
  }
  return x;
}
#endif

// Exchanges the first and third byte of every pixel.
template <int kPixelSize>
void SwapRedBlue(unsigned char* row, int width) {
  int x = 0;
#ifdef __x86_64__
  if (CpuHasSsse3()) x = SwapRedBlueBy16<kPixelSize>(row, width);
#endif
  for (row += x * kPixelSize; x < width; x++, row += kPixelSize) std::swap(row[0], row[2]);
}

}  // namespace

Image* LoadTga(InputStream& stream) {
  InputStream s(stream);
  int id_length = (unsigned char)s.ReadChar();
  s.SkipBytes(1);
  bool rle = s.ReadChar() == 10;
  s.SkipBytes(9);
  int width = s.ReadShort();
  int height = s.ReadShort();
  int bits = (unsigned char)s.ReadChar();
  s.SkipBytes(id_length + 1);
  // True-colour TGA pixels are 24 or 32 bits; other depths would not swap as blue, green, red.
  if (width < 0 || height < 0 || (bits != 24 && bits != 32) || !Image::IsWithinSizeLimit(width, height)) return 0;
  int pixel_size = bits / 8;
  int64_t total = (int64_t)width * height;

  if (!rle) {
    int64_t bytes = total * pixel_size;
    int64_t remaining = RemainingBytes(s);
    if ((remaining >= 0 && bytes > remaining) || bytes > 0x7fffffff) return 0;
    std::unique_ptr<Image> image(Image::CreateUninitialized(width, height, bits));
    if (!image) return 0;
    for (int y = 0; y < height; y++) {
      unsigned char* row = image->GetPixel(0, y);
      if (s.ReadValues<unsigned char>(width * pixel_size, row) != width * pixel_size) return 0;
      if (pixel_size == 3)
        SwapRedBlue<3>(row, width);
      else
        SwapRedBlue<4>(row, width);
    }
    image->PadEdges();
    return image.release();
  }

  // Packets are decoded row by row so that memory follows the data: into the picture itself when
  // the data left could cover it (a run packet covers at most 128 pixels), else into rows grown
  // as they are reached. Runs that would pass the end of the picture are clipped.
  std::unique_ptr<Image> whole;
  int64_t remaining = RemainingBytes(s);
  if (remaining >= 0 && total * (1 + pixel_size) <= remaining * 128)
    whole.reset(Image::CreateUninitialized(width, height, bits));
  PixelRows rows(width, height, pixel_size);
  int64_t done = 0;
  // Places `count` pixels: copies of `pixel` for a run, else the pixels from `pixel` on.
  auto put = [&](const unsigned char* pixel, int count, bool run) {
    count = (int)std::min<int64_t>(count, total - done);
    while (count > 0) {
      int y = (int)(done / width), x = (int)(done % width), n = std::min(count, width - x);
      unsigned char* out = whole ? whole->GetPixel(0, y) : rows.Row(y);
      // A row that cannot be had ends the packets; the picture is then refused.
      if (!out) {
        done = total;
        return;
      }
      out += x * pixel_size;
      for (int i = 0; i < n; i++, out += pixel_size) {
        const unsigned char* in = run ? pixel : pixel + i * pixel_size;
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        if (pixel_size == 4) out[3] = in[3];
      }
      if (!run) pixel += n * pixel_size;
      count -= n;
      done += n;
    }
  };
  // Packets are taken from a peeked block, and only what they used is consumed from the stream.
  // A packet the data end inside is read from the stream itself: a missing header ends the
  // program like any header read, missing pixels refuse the picture.
  const int kMaxPacket = 1 + 128 * 4;
  std::vector<unsigned char> block((size_t)std::min<int64_t>(1 << 16, std::max<int64_t>(2 * kMaxPacket, total * (1 + pixel_size))));
  int held = 0, at = 0;
  bool more = true;
  // A packet header gives a run or a stretch of raw pixels, and the bytes that follow it.
  bool run;
  int count, bytes;
  auto read_header = [&](int header) {
    run = (header & 0x80) != 0;
    count = run ? header - 127 : header + 1;
    bytes = (run ? 1 : count) * pixel_size;
  };
  while (done < total) {
    read_header(at < held ? block[at] : 0);
    if (at < held && at + 1 + bytes <= held) {
      put(&block[at + 1], count, run);
      at += 1 + bytes;
    } else if (more) {
      s.SkipBytes(at);
      held = s.PeekValues<unsigned char>(0, (int)block.size(), block.data());
      more = held == (int)block.size();
      at = 0;
    } else {
      s.SkipBytes(at);
      held = at = 0;
      unsigned char packet[kMaxPacket];
      read_header((unsigned char)s.ReadChar());
      if (s.ReadValues<unsigned char>(bytes, packet) != bytes) return 0;
      put(packet, count, run);
    }
  }
  s.SkipBytes(at);
  if (!whole) return rows.Build(bits, false);
  whole->PadEdges();
  return whole.release();
}
