// The five picture decoders behind Image::Load. Each reads from the stream's position and
// returns a new Image, or null for data it refuses.
#ifndef TARNWICK_IMAGEDECODERS_H
#define TARNWICK_IMAGEDECODERS_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

class Image;
class InputStream;

Image* LoadBmp(InputStream& stream);
Image* LoadGif(InputStream& stream);
Image* LoadTga(InputStream& stream);
Image* LoadJpeg(InputStream& stream);
Image* LoadPng(InputStream& stream);

// Bytes left after the stream's position, or -1 when the source does not know its length.
int64_t RemainingBytes(InputStream& stream);

// A decoder's output rows, allocated only as the decoder reaches them, so that a file declaring
// a huge picture costs memory in proportion to what its data really produce.
class PixelRows {
 public:
  PixelRows(int width, int height, int pixel_size)
      : width_(width), height_(height), row_size_((size_t)width * pixel_size), rows_ready_(0), capacity_(0),
        data_(0) {}
  ~PixelRows() { free(data_); }
  PixelRows(const PixelRows&) = delete;
  PixelRows& operator=(const PixelRows&) = delete;
  int GetRowsReady() const { return rows_ready_; }
  // Rows up to r are made ready (zero until written); null, from then on, once memory for them
  // could not be had.
  unsigned char* Row(int r) {
    if (r >= rows_ready_ && !Grow(r + 1)) return 0;
    return data_ + (size_t)r * row_size_;
  }
  // Rows not reached stay zero. `bottom_up` rows are stored last row first. Null when a row
  // could not be had or the picture cannot be allocated.
  Image* Build(int bpp, bool bottom_up);

 private:
  bool Grow(int rows);

  int width_, height_;
  size_t row_size_;
  int rows_ready_;
  int capacity_;
  bool failed_ = false;
  unsigned char* data_;
};

#endif
