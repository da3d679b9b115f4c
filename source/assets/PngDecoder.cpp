// The PNG decoder: libpng's 1.2-era reading interface, every picture expanded to 8-bit RGBA; the
// image data of pictures without interlacing is inflated and unfiltered here, ahead of libpng.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "assets/Adler32.h"
#include "assets/CpuFeatures.h"
#include "assets/Image.h"
#include "assets/ImageDecoders.h"
#include "assets/InputStream.h"
#include "base/Base.h"

namespace {

// Deflate packs at most 1032 bytes into one, and a 1-bit picture holds 8 pixels per byte; a
// header declaring more pixels than that allows is refused before the picture is allocated.
const int64_t kMaxPngPixelsPerByte = 8 * 1032;

uint32_t BigEndian32(const unsigned char* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Each thread keeps one inflater for as long as it lives: setting one up takes allocations that
// would otherwise be a good part of a small picture's decode.
struct Inflater {
  z_stream stream{};
  bool started = false;
  ~Inflater() {
    if (started) inflateEnd(&stream);
  }
  // Ready for a stream whose header names its window size, as libpng has it.
  z_stream* Start() {
    if (started ? inflateReset2(&stream, 0) != Z_OK : inflateInit2(&stream, 0) != Z_OK) return 0;
    started = true;
    return &stream;
  }
};
thread_local Inflater gInflater;

// Rows are unfiltered here, in register-carried loops (libpng's own carry each byte through
// memory, which for Sub costs a store-to-load round trip a byte). `kBpp` is the filters' pixel
// size in bytes, `length` a multiple of it; `prior` is the unfiltered row above (zeros above the
// first).
enum Filter { kNone, kSub, kUp, kAverage, kPaeth, kFilters };

inline unsigned char PaethPredictor(int a, int b, int c) {
  int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return (unsigned char)(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

template <int kBpp, int kFilter>
void UnfilterCarried(unsigned char* row, const unsigned char* prior, size_t length) {
  unsigned char left[kBpp] = {0}, upper_left[kBpp] = {0};
  for (size_t x = 0; x < length; x += kBpp) {
#pragma GCC unroll 8
    for (int c = 0; c < kBpp; c++) {
      unsigned char predicted = kFilter == kSub       ? left[c]
                                : kFilter == kAverage ? (unsigned char)((left[c] + prior[x + c]) >> 1)
                                                      : PaethPredictor(left[c], prior[x + c], upper_left[c]);
      left[c] = row[x + c] = (unsigned char)(row[x + c] + predicted);
      upper_left[c] = prior[x + c];
    }
  }
}

template <int kBpp>
void UnfilterCarried(int filter, unsigned char* row, const unsigned char* prior, size_t length) {
  if (filter == kSub) UnfilterCarried<kBpp, kSub>(row, prior, length);
  else if (filter == kAverage) UnfilterCarried<kBpp, kAverage>(row, prior, length);
  else UnfilterCarried<kBpp, kPaeth>(row, prior, length);
}

#ifdef __x86_64__
// Sub on 4-byte pixels: each 16 bytes summed in two shifted adds, plus the pixel before them.
void UnfilterSub4(unsigned char* row, size_t length) {
  __m128i carry = _mm_setzero_si128();
  size_t x = 0;
  for (; x + 16 <= length; x += 16) {
    __m128i v = _mm_loadu_si128((const __m128i*)(row + x));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
    v = _mm_add_epi8(v, carry);
    _mm_storeu_si128((__m128i*)(row + x), v);
    carry = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
  }
  for (; x < length; x++) row[x] = (unsigned char)(row[x] + (x >= 4 ? row[x - 4] : 0));
}
#endif

void UnfilterUp(unsigned char* row, const unsigned char* prior, size_t length) {
  size_t x = 0;
#ifdef __x86_64__
  for (; x + 16 <= length; x += 16)
    _mm_storeu_si128((__m128i*)(row + x), _mm_add_epi8(_mm_loadu_si128((const __m128i*)(row + x)),
                                                       _mm_loadu_si128((const __m128i*)(prior + x))));
#endif
  for (; x < length; x++) row[x] = (unsigned char)(row[x] + prior[x]);
}

void Unfilter(int filter, int bpp, unsigned char* row, const unsigned char* prior, size_t length) {
  if (filter == kNone) return;
  if (filter == kUp) return UnfilterUp(row, prior, length);
#ifdef __x86_64__
  if (filter == kSub && bpp == 4) return UnfilterSub4(row, length);
#endif
  switch (bpp) {
    case 1: return UnfilterCarried<1>(filter, row, prior, length);
    case 2: return UnfilterCarried<2>(filter, row, prior, length);
    case 3: return UnfilterCarried<3>(filter, row, prior, length);
    case 4: return UnfilterCarried<4>(filter, row, prior, length);
    case 6: return UnfilterCarried<6>(filter, row, prior, length);
    default: return UnfilterCarried<8>(filter, row, prior, length);
  }
}

// libpng gives zlib room for one row per inflate call, and zlib only decodes its fast way while
// 258 bytes of room are left, so a small picture inflated symbol by symbol; every byte then went
// through a byte-at-a-time Adler-32 and libpng's byte-at-a-time unfiltering. So the image data of
// a picture without interlacing is inflated and unfiltered here, about 64 KiB of rows at a time,
// and reaches libpng as stored deflate blocks of rows that need no unfiltering: libpng inflates
// them by copying, and its transformations and row handling stay as they were.
//
// Whether a file decodes stays exactly libpng's: the file is read as libpng reads it (pieces of
// an IDAT of at most PNG_IDAT_READ_SIZE bytes, each chunk's CRC checked when moving past it, the
// same errors for a missing or foreign chunk) and zlib gets the pieces at the same points of its
// output, with the Adler-32 compared when the stream's end is read. Three things of libpng's own
// reading are reproduced: at the start of a row it reads the next piece whenever zlib has used up
// the last one, even when the rest of the picture needs no more data; after the last row it looks
// for the stream's end and reads the rest of the chunk with its CRC; and one call a row keeps
// matches from reaching past a window smaller than 32 KiB, so such a stream is left to libpng
// unless the window holds the whole picture.
class Feed {
 public:
  explicit Feed(InputStream& stream) : stream_(stream) {}

  // libpng's reads: the file as it stands until Start, the made-up stream after it.
  void Read(png_structp png, png_bytep data, png_size_t length) {
    if (z_) {
      Serve(png, data, length);
      return;
    }
    if ((png_size_t)stream_.ReadValues<unsigned char>((int)length, data) != length) png_error(png, "unexpected EOF");
    // libpng reads the signature, and then each chunk header, in one read of 8 bytes; the last
    // header before the image data is its first IDAT's.
    if (to_next_header_ > 0) {
      to_next_header_ -= std::min<uint64_t>(length, to_next_header_);
    } else if (length == 8) {
      memcpy(header_, data, 8);
      to_next_header_ = (uint64_t)BigEndian32(data) + 4;
      CheckOrder(png);
    }
  }

  // Called after png_read_info, at the first IDAT's data: from here libpng reads through the
  // feed, unless the picture's data is left to libpng itself.
  void Start(png_structp png, png_infop info);

 private:
  static const uint32_t kStoredBlock = 65535;
  // Deflate with the smallest window, 256 bytes: stored blocks never look back, and zlib copies
  // the end of every call's output into its window.
  static constexpr unsigned char kStreamHeader[2] = {0x08, 0x1D};

  void CheckOrder(png_structp png);

  // The file's side.
  void ReadPiece(png_structp png);
  void Inflate(png_structp png, unsigned char* out, size_t count);
  int Step(png_structp png);
  void EndOfPicture(png_structp png);
  void TakeLastByte(uint64_t at);

  // The rows, inflated and unfiltered a batch at a time.
  void NextBatch(png_structp png);
  void CopyRows(png_structp png, uint64_t at, unsigned char* out, size_t count);

  // libpng's side: a zlib header, stored blocks (each a 5-byte header and up to kStoredBlock
  // bytes) and an Adler-32 that is not checked.
  void CopyZlib(png_structp png, uint64_t at, unsigned char* out, size_t count);
  void Serve(png_structp png, unsigned char* out, size_t count);

  InputStream& stream_;
  // The last chunk header read, the bytes from there to the next one (the signature's first),
  // and whether IHDR has come.
  unsigned char header_[8] = {0};
  uint64_t to_next_header_ = 8;
  bool have_ihdr_ = false;
  z_stream* z_ = 0;
  // The IDAT being read: what is left of it and the CRC of what was read.
  uint32_t chunk_left_ = 0, chunk_crc_ = 0;
  // The last piece read, and the row in whose inflate call libpng read it. Its last byte is held
  // back until zlib asks for it, which tells in which row's call libpng took it (for the piece
  // before, until then).
  unsigned char piece_[PNG_IDAT_READ_SIZE];
  uint32_t piece_size_ = 0;
  bool holding_ = false, ended_ = false;
  int64_t read_in_row_ = 0, taken_in_row_ = -1;
  unsigned char trailer_[4] = {0};  // the last four bytes zlib took
  uint64_t row_bytes_ = 0, size_ = 0, produced_ = 0;
  int pixel_bytes_ = 1;
  // Rows from `batch_start_` on, each with its filter byte (set to none once unfiltered), and
  // the row before them.
  std::unique_ptr<unsigned char[]> batch_;
  size_t batch_size_ = 0, batch_capacity_ = 0;
  std::vector<unsigned char> prior_;
  uint64_t batch_start_ = 0;
  uint32_t adler_ = 1;
  uint32_t first_length_ = 0;  // the first IDAT's length, which libpng has already read
  uint64_t zlib_size_ = 0, served_ = 0;
};

// The chunks Decode has libpng skip unread.
const png_byte kUnused[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
const int kUnusedCount = (int)(sizeof kUnused / 5);

// libpng's own handlers refuse these chunks before IHDR; skipped unread, they would pass.
void Feed::CheckOrder(png_structp png) {
  if (have_ihdr_) return;
  if (memcmp(header_ + 4, "IHDR", 4) == 0) {
    have_ihdr_ = true;
    return;
  }
  for (int i = 0; i < kUnusedCount; i++)
    if (memcmp(header_ + 4, kUnused + 5 * i, 4) == 0) png_error(png, "missing IHDR");
}

void ReadData(png_structp png, png_bytep data, png_size_t length) {
  ((Feed*)png_get_io_ptr(png))->Read(png, data, length);
}

void Feed::Start(png_structp png, png_infop info) {
  if (memcmp(header_ + 4, "IDAT", 4) != 0) return;
  int pixel_bits = png_get_channels(png, info) * png_get_bit_depth(png, info);
  pixel_bytes_ = (pixel_bits + 7) / 8;
  row_bytes_ = ((uint64_t)png_get_image_width(png, info) * pixel_bits + 7) / 8 + 1;
  size_ = row_bytes_ * png_get_image_height(png, info);
  first_length_ = BigEndian32(header_);
  unsigned char method = 0;
  if (first_length_ == 0 || stream_.PeekValues<unsigned char>(0, 1, &method) != 1) return;
  int window_log = (method >> 4) + 8;
  if (window_log != 15 && ((uint64_t)1 << window_log) < size_) return;
  // The made-up stream's second IDAT must have a length libpng takes.
  zlib_size_ = 2 + 5 * ((size_ + kStoredBlock - 1) / kStoredBlock) + size_ + 4;
  if (zlib_size_ > (uint64_t)first_length_ + 0x7FFFFFFF) return;
  z_stream* z = gInflater.Start();
  if (!z || inflateValidate(z, 0) != Z_OK || png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON) == PNG_OPTION_INVALID)
    return;
  // libpng reads a made-up stream from here: its CRCs are not checked, the file's are here.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_NO_CHANGE);
  z_ = z;
  z_->next_in = piece_;
  z_->avail_in = 0;
  chunk_left_ = first_length_;
  chunk_crc_ = crc32(0, (const Bytef*)"IDAT", 4);
  prior_.assign(row_bytes_, 0);
}

// The next piece, as png_read_IDAT_data reads it.
void Feed::ReadPiece(png_structp png) {
  while (chunk_left_ == 0) {
    unsigned char bytes[12];
    if (stream_.ReadValues<unsigned char>(12, bytes) != 12) png_error(png, "unexpected EOF");
    if (BigEndian32(bytes) != chunk_crc_) png_error(png, "CRC error");
    if (BigEndian32(bytes + 4) > 0x7FFFFFFF || memcmp(bytes + 8, "IDAT", 4) != 0) png_error(png, "Not enough image data");
    chunk_left_ = BigEndian32(bytes + 4);
    chunk_crc_ = crc32(0, bytes + 8, 4);
  }
  piece_size_ = std::min<uint32_t>(chunk_left_, PNG_IDAT_READ_SIZE);
  if (stream_.ReadValues<unsigned char>((int)piece_size_, piece_) != (int)piece_size_) png_error(png, "unexpected EOF");
  chunk_left_ -= piece_size_;
  chunk_crc_ = crc32(chunk_crc_, piece_, piece_size_);
}

// zlib needs the held byte with `at` bytes of the picture written. libpng's zlib, which has the
// whole piece, takes it in the inflate call of the row it is due in, or of the row the piece was
// read in if that came later. When it is due at a row's start, bits the decoder needs are taken
// by the call before, which goes on decoding once its row is full, but a stored block's data
// byte only when it is written.
void Feed::TakeLastByte(uint64_t at) {
  long mark = inflateMark(z_);
  bool stored_data = (mark >> 16) == -1 && (mark & 0xFFFF) != 0;
  int64_t due = stored_data ? at / row_bytes_ : at == 0 ? 0 : (at - 1) / row_bytes_;
  taken_in_row_ = std::max(read_in_row_, due);
}

// One inflate call; keeps the last four bytes it took. Errors end the decode as they do in libpng.
int Feed::Step(png_structp png) {
  const unsigned char* in = z_->next_in;
  int result = inflate(z_, Z_NO_FLUSH);
  size_t taken = z_->next_in - in;
  if (taken >= 4) {
    memcpy(trailer_, z_->next_in - 4, 4);
  } else if (taken > 0) {
    memmove(trailer_, trailer_ + taken, 4 - taken);
    memcpy(trailer_ + 4 - taken, in, taken);
  }
  if (result == Z_STREAM_END) {
    ended_ = true;
  } else if (result != Z_OK && result != Z_BUF_ERROR) {
    png_error(png, z_->msg ? z_->msg : "inflate failed");
  }
  return result;
}

void Feed::Inflate(png_structp png, unsigned char* out, size_t count) {
  z_->next_out = out;
  z_->avail_out = (uInt)count;
  while (z_->avail_out > 0) {
    if (z_->avail_in == 0) {
      // Whatever zlib can still write without input comes first; then input is due.
      size_t before = z_->avail_out;
      if (Step(png) == Z_STREAM_END) break;
      if (z_->avail_out != before) continue;
      uint64_t at = produced_ + (count - z_->avail_out);
      if (!holding_) {
        ReadPiece(png);
        // libpng reads a piece at the start of the row after the one that took the last byte of
        // the piece before, or within a row when zlib needs it there.
        read_in_row_ = std::min(taken_in_row_ + 1, (int64_t)(at / row_bytes_));
        z_->next_in = piece_;
        z_->avail_in = piece_size_ - 1;
        holding_ = true;
        if (z_->avail_in == 0) continue;
      } else {
        TakeLastByte(at);
        z_->next_in = piece_ + piece_size_ - 1;
        z_->avail_in = 1;
        holding_ = false;
      }
    }
    if (Step(png) == Z_STREAM_END) break;
  }
  if (z_->avail_out > 0) png_error(png, "Not enough image data");
  adler_ = Adler32(adler_, out, count);
  produced_ += count;
  if (produced_ == size_) EndOfPicture(png);
}

// The picture's data is all there; what libpng does from here on is done here on the file.
void Feed::EndOfPicture(png_structp png) {
  // The rest of the last row's inflate call: zlib goes on with what is left of the piece,
  // including the held byte, and errors there end the decode.
  int64_t last_row = size_ / row_bytes_ - 1;
  if (holding_) {
    taken_in_row_ = last_row;
    z_->avail_in++;
    holding_ = false;
    if (!ended_) Step(png);
  }
  // A piece used up in a row before the last was followed by the next one at the start of the
  // next row, even when the rest of the picture needed no more input.
  if (!ended_ && z_->avail_in == 0 && taken_in_row_ < last_row) {
    ReadPiece(png);
    z_->next_in = piece_;
    z_->avail_in = piece_size_;
    Step(png);
  }
  if (ended_ && BigEndian32(trailer_) != adler_) png_error(png, "incorrect data check");
  // After the last row libpng looks for the stream's end, reading on while zlib writes more;
  // what zlib complains about here is only a warning.
  if (!ended_) {
    unsigned char extra[PNG_INFLATE_BUF_SIZE];
    bool wrote = false;
    do {
      if (z_->avail_in == 0) {
        ReadPiece(png);
        z_->next_in = piece_;
        z_->avail_in = piece_size_;
      }
      z_->next_out = extra;
      z_->avail_out = sizeof extra;
      int result = inflate(z_, Z_NO_FLUSH);
      if (result != Z_OK) break;
      wrote = wrote || z_->avail_out < sizeof extra;
    } while (wrote);
  }
  // Last, the rest of the chunk is read and its CRC checked.
  unsigned char rest[PNG_INFLATE_BUF_SIZE];
  while (chunk_left_ > 0) {
    uint32_t n = std::min<uint32_t>(chunk_left_, sizeof rest);
    if (stream_.ReadValues<unsigned char>((int)n, rest) != (int)n) png_error(png, "unexpected EOF");
    chunk_crc_ = crc32(chunk_crc_, rest, n);
    chunk_left_ -= n;
  }
  unsigned char crc[4];
  if (stream_.ReadValues<unsigned char>(4, crc) != 4) png_error(png, "unexpected EOF");
  if (BigEndian32(crc) != chunk_crc_) png_error(png, "CRC error");
}

// Whole rows, about 64 KiB of them, so that zlib writes its fast way.
void Feed::NextBatch(png_structp png) {
  const uint64_t kBatch = 1 << 16;
  uint64_t rows = std::max<uint64_t>(1, kBatch / row_bytes_);
  batch_start_ = produced_;
  batch_size_ = std::min(rows * row_bytes_, size_ - produced_);
  if (batch_size_ > batch_capacity_) {
    batch_.reset(new unsigned char[batch_size_]);
    batch_capacity_ = batch_size_;
  }
  Inflate(png, batch_.get(), batch_size_);
  const unsigned char* prior = prior_.data() + 1;
  for (size_t at = 0; at < batch_size_; at += row_bytes_) {
    unsigned char* row = &batch_[at];
    if (row[0] >= kFilters) png_error(png, "bad adaptive filter value");
    Unfilter(row[0], pixel_bytes_, row + 1, prior, row_bytes_ - 1);
    row[0] = kNone;
    prior = row + 1;
  }
  memcpy(prior_.data() + 1, prior, row_bytes_ - 1);
}

void Feed::CopyRows(png_structp png, uint64_t at, unsigned char* out, size_t count) {
  while (count > 0) {
    if (at >= batch_start_ + batch_size_) NextBatch(png);
    size_t run = std::min<uint64_t>(count, batch_start_ + batch_size_ - at);
    memcpy(out, &batch_[at - batch_start_], run);
    at += run;
    out += run;
    count -= run;
  }
}

void Feed::CopyZlib(png_structp png, uint64_t at, unsigned char* out, size_t count) {
  while (count > 0) {
    size_t run = 1;
    if (at < 2) {
      *out = at == 0 ? kStreamHeader[0] : kStreamHeader[1];
    } else if (at >= zlib_size_ - 4) {
      *out = 0;
    } else {
      size_t block = (at - 2) / (kStoredBlock + 5), offset = (at - 2) % (kStoredBlock + 5);
      size_t start = block * kStoredBlock, length = std::min<uint64_t>(kStoredBlock, size_ - start);
      const unsigned char header[5] = {(unsigned char)(start + length == size_), (unsigned char)length,
                                       (unsigned char)(length >> 8), (unsigned char)~length,
                                       (unsigned char)(~length >> 8)};
      if (offset < 5) {
        *out = header[offset];
      } else {
        run = std::min(count, length - (offset - 5));
        CopyRows(png, start + offset - 5, out, run);
      }
    }
    at += run;
    out += run;
    count -= run;
  }
}

// libpng has read the first IDAT's header, so that chunk keeps its length: the stream fills it
// (zeros after a short stream, which libpng takes for extra data) and the rest follows in a
// second IDAT, whose header and both CRCs are made up here.
void Feed::Serve(png_structp png, unsigned char* out, size_t count) {
  uint64_t split = std::min<uint64_t>(first_length_, zlib_size_), second = zlib_size_ - split;
  uint64_t second_start = (uint64_t)first_length_ + 12, second_end = second_start + second;
  uint64_t total = second > 0 ? second_end + 4 : (uint64_t)first_length_ + 4;
  if (served_ + count > total) png_error(png, "unexpected EOF");
  while (count > 0) {
    uint64_t at = served_, run;
    if (at < split) {
      run = std::min<uint64_t>(count, split - at);
      CopyZlib(png, at, out, run);
    } else if (at < first_length_) {
      run = std::min<uint64_t>(count, first_length_ - at);
      memset(out, 0, run);
    } else if (at < second_start) {
      const unsigned char gap[12] = {0, 0, 0, 0, (unsigned char)(second >> 24), (unsigned char)(second >> 16),
                                     (unsigned char)(second >> 8), (unsigned char)second, 'I', 'D', 'A', 'T'};
      run = std::min<uint64_t>(count, second_start - at);
      memcpy(out, gap + (at - first_length_), run);
    } else if (at < second_end) {
      run = std::min<uint64_t>(count, second_end - at);
      CopyZlib(png, split + (at - second_start), out, run);
    } else {
      run = std::min<uint64_t>(count, total - at);
      memset(out, 0, run);
    }
    served_ += run;
    out += run;
    count -= run;
  }
}

// Decoding problems end in a null image, not in text on the standard error stream.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

// A palette's colours with their tRNS alpha, one RGBA word per index (255 past the tRNS entries;
// indices past the palette black, as libpng's own expansion has them).
struct PaletteTable {
  uint32_t colours[256];
  // The first 16 colours channel by channel, for byte shuffles; used when the palette has no
  // more colours than these.
  unsigned char planes[4][16];
  bool small;
};

struct PngState {
  png_structp png = 0;
  png_infop info = 0;
  Image* image = 0;
  std::vector<png_bytep> row_pointers;
  PaletteTable palette;
  ~PngState() {
    png_destroy_read_struct(&png, info ? &info : 0, 0);
    delete image;
  }
};

// How rows reach the picture. Palette and 8-bit RGB pictures without interlacing are read row by
// row as they stand, into the right end of their row in the picture, and widened there to RGBA
// in one pass: through a table of the palette's colours, or with alpha 255 for RGB.
// Every other kind is expanded by libpng's transformations and read whole.
enum class Rows { kPalette, kRgb, kTransformed };

void MakePaletteTable(png_structp png, png_infop info, bool has_transparency, PaletteTable* table) {
  png_colorp palette = 0;
  int palette_size = 0, alpha_size = 0;
  png_bytep alpha = 0;
  png_get_PLTE(png, info, &palette, &palette_size);
  if (has_transparency) png_get_tRNS(png, info, &alpha, &alpha_size, 0);
  int given = std::max(palette_size, alpha_size);
  for (int i = 0; i < given; i++) {
    png_color c = i < palette_size ? palette[i] : png_color{0, 0, 0};
    unsigned char* rgba = (unsigned char*)&table->colours[i];
    rgba[0] = c.red;
    rgba[1] = c.green;
    rgba[2] = c.blue;
    rgba[3] = i < alpha_size ? alpha[i] : 255;
  }
  const unsigned char kOpaqueBlack[4] = {0, 0, 0, 255};
  for (int i = given; i < 256; i++) memcpy(&table->colours[i], kOpaqueBlack, 4);
  for (int i = 0; i < 16; i++)
    for (int channel = 0; channel < 4; channel++)
      table->planes[channel][i] = ((const unsigned char*)&table->colours[i])[channel];
  table->small = palette_size <= 16;
}

// Widen the `width` pixels of n bytes at the row's end to RGBA from the row's start, left to
// right: the writes for the pixels before x end at 4x - 1, short of where pixel x starts,
// (4 - n) * width + n * x. Each step reads all its pixels before it writes any.

inline void WidenIndices(unsigned char* out, const unsigned char* indices, int count, const uint32_t* colours) {
  for (int i = 0; i < count; i++) memcpy(out + 4 * i, &colours[indices[i]], 4);
}

#ifdef __x86_64__
// Sixteen indices a step, looked up channel by channel with byte shuffles when all are below 16;
// returns how many pixels it did.
__attribute__((target("ssse3"))) int WidenSmallPaletteBy16(unsigned char* row, int width, const PaletteTable& table) {
  const unsigned char* in = row + 3 * width;
  const __m128i red = _mm_loadu_si128((const __m128i*)table.planes[0]);
  const __m128i green = _mm_loadu_si128((const __m128i*)table.planes[1]);
  const __m128i blue = _mm_loadu_si128((const __m128i*)table.planes[2]);
  const __m128i alpha = _mm_loadu_si128((const __m128i*)table.planes[3]);
  const __m128i high = _mm_set1_epi8((char)0xF0), zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    __m128i indices = _mm_loadu_si128((const __m128i*)(in + x));
    unsigned char* out = row + 4 * x;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(indices, high), zero)) != 0xFFFF) {
      unsigned char copy[16];
      _mm_storeu_si128((__m128i*)copy, indices);
      WidenIndices(out, copy, 16, table.colours);
      continue;
    }
    __m128i r = _mm_shuffle_epi8(red, indices), g = _mm_shuffle_epi8(green, indices);
    __m128i b = _mm_shuffle_epi8(blue, indices), a = _mm_shuffle_epi8(alpha, indices);
    __m128i rg_low = _mm_unpacklo_epi8(r, g), rg_high = _mm_unpackhi_epi8(r, g);
    __m128i ba_low = _mm_unpacklo_epi8(b, a), ba_high = _mm_unpackhi_epi8(b, a);
    _mm_storeu_si128((__m128i*)out, _mm_unpacklo_epi16(rg_low, ba_low));
    _mm_storeu_si128((__m128i*)(out + 16), _mm_unpackhi_epi16(rg_low, ba_low));
    _mm_storeu_si128((__m128i*)(out + 32), _mm_unpacklo_epi16(rg_high, ba_high));
    _mm_storeu_si128((__m128i*)(out + 48), _mm_unpackhi_epi16(rg_high, ba_high));
  }
  return x;
}
#endif

void WidenPalette(unsigned char* row, int width, const PaletteTable& table) {
  const unsigned char* in = row + 3 * width;
  int x = 0;
#ifdef __x86_64__
  if (table.small && CpuHasSsse3()) x = WidenSmallPaletteBy16(row, width, table);
#endif
  // Eight indices a step, in one load.
  for (; x + 8 <= width; x += 8) {
    uint64_t indices;
    memcpy(&indices, in + x, 8);
#pragma GCC unroll 8
    for (int i = 0; i < 8; i++, indices >>= 8) memcpy(row + 4 * (x + i), &table.colours[indices & 255], 4);
  }
  WidenIndices(row + 4 * x, in + x, width - x, table.colours);
}
void WidenRgb(unsigned char* row, int width) {
  const unsigned char* in = row + width;
  for (int x = 0; x < width; x++, in += 3) {
    unsigned char pixel[4] = {in[0], in[1], in[2], 255};
    memcpy(row + 4 * x, pixel, 4);
  }
}

Image* Decode(PngState& state, InputStream& s, Feed& feed) {
  png_structp png = state.png;
  png_infop png_info = state.info;
  if (setjmp(png_jmpbuf(png))) return 0;
  png_set_read_fn(png, &feed, ReadData);
  // Chunks that say nothing about the pixels as they are decoded here are skipped unread (their
  // CRCs are still checked): libpng's handlers for colour spaces and text are a good part of a
  // small picture's decode.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnused, kUnusedCount);
  png_read_info(png, png_info);
  int width = png_get_image_width(png, png_info), height = png_get_image_height(png, png_info);
  int64_t remaining = RemainingBytes(s);
  if (remaining >= 0 && (int64_t)width * height > (remaining + 1) * kMaxPngPixelsPerByte) return 0;
  if (!Image::IsWithinSizeLimit(width, height)) return 0;
  int color_type = png_get_color_type(png, png_info), bit_depth = png_get_bit_depth(png, png_info);
  bool has_transparency = png_get_valid(png, png_info, PNG_INFO_tRNS) != 0;
  bool interlaced = png_get_interlace_type(png, png_info) != PNG_INTERLACE_NONE;
  if (!interlaced) feed.Start(png, png_info);
  Rows rows = Rows::kTransformed;
  if (!interlaced && color_type == PNG_COLOR_TYPE_PALETTE)
    rows = Rows::kPalette;
  else if (!interlaced && color_type == PNG_COLOR_TYPE_RGB && bit_depth == 8)
    rows = Rows::kRgb;
  if (rows == Rows::kPalette) {
    if (bit_depth < 8) png_set_packing(png);
  } else if (rows == Rows::kTransformed) {
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (bit_depth == 16) png_set_strip_16(png);
    if (bit_depth < 8) png_set_packing(png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_RGB || color_type == PNG_COLOR_TYPE_GRAY ||
        (color_type == PNG_COLOR_TYPE_PALETTE && !has_transparency))
      png_set_filler(png, 255, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
  }
  png_read_update_info(png, png_info);

  struct {
    int bit_depth, color_type;
  } result = {png_get_bit_depth(png, png_info), png_get_color_type(png, png_info)}, *info_ptr = &result;
  ASSERT(info_ptr->bit_depth == 8);
  ASSERT(info_ptr->color_type == PNG_COLOR_TYPE_RGBA || info_ptr->color_type == PNG_COLOR_TYPE_RGB ||
         rows == Rows::kPalette);

  if (rows == Rows::kPalette) MakePaletteTable(png, png_info, has_transparency, &state.palette);
  state.image = Image::CreateUninitialized(width, height, 32);
  if (!state.image) return 0;
  if (rows == Rows::kTransformed) {
    for (int y = 0; y < height; y++) state.row_pointers.push_back(state.image->GetPixel(0, y));
    png_read_image(png, state.row_pointers.data());
  } else {
    for (int y = 0; y < height; y++) {
      unsigned char* row = state.image->GetPixel(0, y);
      if (rows == Rows::kPalette) {
        png_read_row(png, row + 3 * width, 0);
        WidenPalette(row, width, state.palette);
      } else {
        png_read_row(png, row + width, 0);
        WidenRgb(row, width);
      }
    }
  }
  state.image->PadEdges();
  Image* image = state.image;
  state.image = 0;
  return image;
}

}  // namespace

Image* LoadPng(InputStream& stream) {
  InputStream s(stream);
  Feed feed(s);
  PngState state;
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, 0, QuietError, QuietWarning);
  png_structp png_ptr = state.png;
  ASSERT(png_ptr);
  state.info = png_create_info_struct(state.png);
  png_infop info_ptr = state.info;
  ASSERT(info_ptr);
  return Decode(state, s, feed);
}
