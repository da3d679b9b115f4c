// The PNG feed.
#include "assets/PngFeed.h"

#include <libdeflate.h>

#include <algorithm>
#include <climits>
#include <cstring>

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "assets/Adler32.h"

namespace {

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

// And one libdeflate decompressor: its tables are what it allocates.
struct WholeInflater {
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  ~WholeInflater() { libdeflate_free_decompressor(decompressor); }
};
thread_local WholeInflater gWholeInflater;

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

}  // namespace

const png_byte kPngUnusedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
const int kPngUnusedChunkCount = (int)(sizeof kPngUnusedChunks / 5);

// libpng's own handlers refuse these chunks before IHDR; skipped unread, they would pass.
void PngFeed::CheckOrder(png_structp png) {
  if (have_ihdr_) return;
  if (memcmp(header_ + 4, "IHDR", 4) == 0) {
    have_ihdr_ = true;
    return;
  }
  for (int i = 0; i < kPngUnusedChunkCount; i++)
    if (memcmp(header_ + 4, kPngUnusedChunks + 5 * i, 4) == 0) png_error(png, "missing IHDR");
}

void PngFeed::Read(png_structp png, png_bytep data, png_size_t length) {
  if (serving_) {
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

void ReadThroughPngFeed(png_structp png, png_bytep data, png_size_t length) {
  ((PngFeed*)png_get_io_ptr(png))->Read(png, data, length);
}

void PngFeed::Start(png_structp png, png_infop info) {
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
  uint64_t whole_bytes = 0;
  bool whole = InflateWhole(&whole_bytes);
  z_stream* z = whole ? 0 : gInflater.Start();
  if ((!whole && (!z || inflateValidate(z, 0) != Z_OK)) ||
      png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON) == PNG_OPTION_INVALID)
    return;
  // libpng reads a made-up stream from here: its CRCs are not checked, the file's are here.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_NO_CHANGE);
  serving_ = true;
  prior_.assign(row_bytes_, 0);
  if (whole) {
    stream_.SkipBytes((int)whole_bytes);
    batch_start_ = 0;
    batch_size_ = size_;
    return;
  }
  z_ = z;
  z_->next_in = piece_;
  z_->avail_in = 0;
  chunk_left_ = first_length_;
  chunk_crc_ = crc32(0, (const Bytef*)"IDAT", 4);
}

bool PngFeed::InflateWhole(uint64_t* file_bytes) {
  if (!gWholeInflater.decompressor) return false;
  // The IDATs from here on, up to another chunk, the file's end or twice the data a stream of
  // stored blocks needs for these rows (a longer stream is left to zlib); for each, where its
  // data ends, whether its CRC is right and where it ends in the file.
  struct Chunk {
    size_t data_end;
    bool right_crc;
    uint64_t file_end;
  };
  std::vector<Chunk> chunks;
  std::vector<unsigned char> data;
  const uint64_t kMostData = 2 * zlib_size_ + 4096;
  const uint32_t kTypeCrc = libdeflate_crc32(0, "IDAT", 4);
  uint64_t at = 0, length = first_length_;
  while (data.size() + length <= kMostData && at + length + 12 <= INT_MAX) {
    size_t from = data.size();
    data.resize(from + length);
    unsigned char after[12];
    if (stream_.PeekValues<unsigned char>((int)at, (int)length, data.data() + from) != (int)length) break;
    int after_size = stream_.PeekValues<unsigned char>((int)(at + length), 12, after);
    if (after_size < 4) break;
    bool right_crc = libdeflate_crc32(kTypeCrc, data.data() + from, length) == BigEndian32(after);
    chunks.push_back({data.size(), right_crc, at + length + 4});
    if (after_size < 12 || memcmp(after + 8, "IDAT", 4) != 0) break;
    at += length + 12;
    length = BigEndian32(after + 4);
  }
  if (chunks.empty()) return false;
  // libdeflate decodes its fast way only while some input and room for a match's worth of output
  // are left, and byte by byte after: room after both (the stream must end before it) keeps a
  // small picture's stream on the fast way to its end.
  const size_t kInputRoom = 64, kOutputRoom = 512;
  size_t data_size = chunks.back().data_end, inflated = 0, used = 0;
  data.resize(data_size + kInputRoom);
  batch_.reset(new unsigned char[size_ + kOutputRoom]);
  batch_capacity_ = size_ + kOutputRoom;
  if (libdeflate_zlib_decompress_ex(gWholeInflater.decompressor, data.data(), data.size(), batch_.get(),
                                    batch_capacity_, &used, &inflated) != LIBDEFLATE_SUCCESS ||
      inflated != size_ || used > data_size)
    return false;
  // libpng reads the file up to the piece that completes the picture and at most one piece after
  // it, and then the rest of that piece's chunk. What a stream holds after its last output (the
  // block's end, the Adler-32, an empty block or two) is far less than kTail bytes, so when the
  // last kTail bytes lie in two pieces at most, libpng reads every chunk up to the stream's end
  // and no further; with the end spread wider, zlib's reading tells where it stops. (A stream
  // with kTail bytes of empty blocks at its end leaves the file read further than libpng would;
  // whether it decodes is the same.)
  const size_t kTail = 64, kPiece = PNG_IDAT_READ_SIZE;
  size_t start = 0;
  for (const Chunk& chunk : chunks) {
    if (!chunk.right_crc) return false;
    if (chunk.data_end < used) {
      start = chunk.data_end;
      continue;
    }
    size_t last_piece = start + (used - 1 - start) / kPiece * kPiece;
    if (last_piece > 0 && last_piece + kTail > used) {
      size_t c = 0;
      while (chunks[c].data_end < last_piece) c++;
      size_t c_start = c ? chunks[c - 1].data_end : 0;
      size_t piece_before = c_start + (last_piece - 1 - c_start) / kPiece * kPiece;
      if (piece_before > 0 && piece_before + kTail > used) return false;
    }
    *file_bytes = chunk.file_end;
    return true;
  }
  return false;
}

// The next piece, as png_read_IDAT_data reads it.
void PngFeed::ReadPiece(png_structp png) {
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
void PngFeed::TakeLastByte(uint64_t at) {
  long mark = inflateMark(z_);
  bool stored_data = (mark >> 16) == -1 && (mark & 0xFFFF) != 0;
  int64_t due = stored_data ? at / row_bytes_ : at == 0 ? 0 : (at - 1) / row_bytes_;
  taken_in_row_ = std::max(read_in_row_, due);
}

// One inflate call; keeps the last four bytes it took. Errors end the decode as they do in libpng.
int PngFeed::Step(png_structp png) {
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

void PngFeed::Inflate(png_structp png, unsigned char* out, size_t count) {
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
void PngFeed::EndOfPicture(png_structp png) {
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
void PngFeed::NextBatch(png_structp png) {
  const uint64_t kBatch = 1 << 16;
  uint64_t rows = std::max<uint64_t>(1, kBatch / row_bytes_);
  batch_start_ = produced_;
  batch_size_ = std::min(rows * row_bytes_, size_ - produced_);
  if (batch_size_ > batch_capacity_) {
    batch_.reset(new unsigned char[batch_size_]);
    batch_capacity_ = batch_size_;
  }
  Inflate(png, batch_.get(), batch_size_);
  unfiltered_ = 0;
}

void PngFeed::UnfilterRows(png_structp png, size_t end) {
  const unsigned char* prior = unfiltered_ == 0 ? prior_.data() + 1 : &batch_[unfiltered_ - row_bytes_ + 1];
  for (; unfiltered_ < end; unfiltered_ += row_bytes_) {
    unsigned char* row = &batch_[unfiltered_];
    if (row[0] >= kFilters) png_error(png, "bad adaptive filter value");
    Unfilter(row[0], pixel_bytes_, row + 1, prior, row_bytes_ - 1);
    row[0] = kNone;
    prior = row + 1;
  }
  if (unfiltered_ == batch_size_) memcpy(prior_.data() + 1, prior, row_bytes_ - 1);
}

void PngFeed::CopyRows(png_structp png, uint64_t at, unsigned char* out, size_t count) {
  while (count > 0) {
    if (at >= batch_start_ + batch_size_) NextBatch(png);
    size_t run = std::min<uint64_t>(count, batch_start_ + batch_size_ - at);
    // Rows are unfiltered about 64 KiB ahead of libpng, so that it copies them from the cache.
    size_t end = at - batch_start_ + run;
    if (end > unfiltered_) {
      size_t ahead = std::max<size_t>(end, unfiltered_ + ((size_t)1 << 16));
      UnfilterRows(png, std::min<size_t>(batch_size_, (ahead + row_bytes_ - 1) / row_bytes_ * row_bytes_));
    }
    memcpy(out, &batch_[at - batch_start_], run);
    at += run;
    out += run;
    count -= run;
  }
}

void PngFeed::CopyZlib(png_structp png, uint64_t at, unsigned char* out, size_t count) {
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
void PngFeed::Serve(png_structp png, unsigned char* out, size_t count) {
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
