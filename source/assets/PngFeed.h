// The image data of a PNG without interlacing, inflated and unfiltered ahead of libpng: the feed
// is libpng's read function, handing it the file as it stands up to the first IDAT and then a
// made-up stream of stored deflate blocks of rows that need no unfiltering.
#ifndef TARNWICK_PNGFEED_H
#define TARNWICK_PNGFEED_H

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "assets/InputStream.h"

// The chunks the decoder has libpng skip unread, as png_set_keep_unknown_chunks takes them.
extern const png_byte kPngUnusedChunks[];
extern const int kPngUnusedChunkCount;

// libpng gives zlib room for one row per inflate call, and zlib only decodes its fast way while
// 258 bytes of room are left, so a small picture inflated symbol by symbol; every byte then went
// through a byte-at-a-time Adler-32 and libpng's byte-at-a-time unfiltering. So the image data of
// a picture without interlacing is inflated and unfiltered here and reaches libpng as stored
// deflate blocks of rows that need no unfiltering: libpng inflates them by copying, and its
// transformations and row handling stay as they were.
//
// Whole when it can be: libdeflate inflates every row in one call, from the IDATs gathered ahead
// (peeked, not read), and the file is then read past the chunk where the stream ends. That is what
// libpng reads of a stream that ends within its IDATs with the right Adler-32 and sizes, so it is
// done only when all of those chunks are there with right CRCs; anything else (a stream cut short,
// too long or broken, a wrong checksum, a window smaller than the picture, an end spread over
// more than two of libpng's pieces) is read with zlib, about 64 KiB of rows a call, as below.
// libdeflate takes a few codings zlib refuses (more than 286 length or 30 distance codes, those
// codes used, a code-length code of one symbol); a stream with one of them and the Adler-32 of
// what libdeflate makes of it decodes here where libpng refuses it.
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
class PngFeed {
 public:
  explicit PngFeed(InputStream& stream) : stream_(stream) {}

  // libpng's reads: the file as it stands until Start, the made-up stream after it.
  void Read(png_structp png, png_bytep data, png_size_t length);

  // Called after png_read_info, at the first IDAT's data: from here libpng reads through the
  // feed, unless the picture's data is left to libpng itself.
  void Start(png_structp png, png_infop info);

 private:
  static const uint32_t kStoredBlock = 65535;
  // Deflate with the smallest window, 256 bytes: stored blocks never look back, and zlib copies
  // the end of every call's output into its window.
  static constexpr unsigned char kStreamHeader[2] = {0x08, 0x1D};

  void CheckOrder(png_structp png);

  // The whole stream inflated into the batch, if libpng would end it where libdeflate does, and
  // how many bytes of the file that takes.
  bool InflateWhole(uint64_t* file_bytes);

  // The file's side.
  void ReadPiece(png_structp png);
  void Inflate(png_structp png, unsigned char* out, size_t count);
  int Step(png_structp png);
  void EndOfPicture(png_structp png);
  void TakeLastByte(uint64_t at);

  // The rows, inflated a batch at a time (or all in one) and unfiltered as libpng comes to them.
  void NextBatch(png_structp png);
  // Unfilters the batch's rows from `unfiltered_` up to `end`.
  void UnfilterRows(png_structp png, size_t end);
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
  bool serving_ = false;  // libpng reads the made-up stream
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
  // Rows from `batch_start_` on, each with its filter byte (set to none once unfiltered, as the
  // rows up to `unfiltered_` are), and the row before them.
  std::unique_ptr<unsigned char[]> batch_;
  size_t batch_size_ = 0, batch_capacity_ = 0, unfiltered_ = 0;
  std::vector<unsigned char> prior_;
  uint64_t batch_start_ = 0;
  uint32_t adler_ = 1;
  uint32_t first_length_ = 0;  // the first IDAT's length, which libpng has already read
  uint64_t zlib_size_ = 0, served_ = 0;
};

// libpng's read function, for a feed set as the read's io pointer.
void ReadThroughPngFeed(png_structp png, png_bytep data, png_size_t length);

#endif
