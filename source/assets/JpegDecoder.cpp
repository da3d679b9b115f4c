// The JPEG decoder: libjpeg's 6b interface reading from a memory block.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "assets/Image.h"
#include "assets/ImageDecoders.h"
#include "assets/InputStream.h"

namespace {

// Even a blank picture at the lowest quality needs about one byte per 256 pixels; a header
// declaring far more pixels than its data could hold is refused before any allocation.
const int64_t kMaxJpegPixelsPerByte = 1024;

const JOCTET kEndOfImage[2] = {0xFF, 0xD9};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// Exhausted data read as an end-of-image marker, so a truncated file ends the picture.
boolean FillInputBuffer(j_decompress_ptr info) {
  info->src->next_input_byte = kEndOfImage;
  info->src->bytes_in_buffer = 2;
  return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  if ((size_t)count > info->src->bytes_in_buffer) {
    FillInputBuffer(info);
  } else {
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= count;
  }
}

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf escape;
};

void ErrorExit(j_common_ptr info) { longjmp(((ErrorManager*)info->err)->escape, 1); }
void OutputMessage(j_common_ptr) {}

// libjpeg's state lives outside the function that calls setjmp, so nothing there is clobbered.
struct JpegState {
  jpeg_decompress_struct info{};
  ErrorManager error;
  jpeg_source_mgr source;
  Image* image = 0;
  ~JpegState() {
    jpeg_destroy_decompress(&info);
    delete image;
  }
};

Image* Decode(JpegState& state, const void* data, int size) {
  jpeg_decompress_struct& info = state.info;
  info.err = jpeg_std_error(&state.error.base);
  state.error.base.error_exit = ErrorExit;
  state.error.base.output_message = OutputMessage;
  if (setjmp(state.error.escape)) return 0;
  jpeg_create_decompress(&info);
  state.source.init_source = InitSource;
  state.source.fill_input_buffer = FillInputBuffer;
  state.source.skip_input_data = SkipInputData;
  state.source.resync_to_restart = jpeg_resync_to_restart;
  state.source.term_source = TermSource;
  state.source.next_input_byte = (const JOCTET*)data;
  state.source.bytes_in_buffer = size;
  info.src = &state.source;
  jpeg_read_header(&info, TRUE);
  int64_t pixels = (int64_t)info.image_width * info.image_height;
  if (pixels > (int64_t)size * kMaxJpegPixelsPerByte) return 0;
  if (!Image::IsWithinSizeLimit(info.image_width, info.image_height)) return 0;
  jpeg_start_decompress(&info);
  int width = info.output_width, height = info.output_height, bpp = info.output_components * 8;
  if (width <= 0 || width >= 65536 || height <= 0 || height >= 65536 || (bpp != 24 && bpp != 32)) return 0;
  state.image = Image::CreateUninitialized(width, height, bpp);
  if (!state.image) return 0;
  while ((int)info.output_scanline < height) {
    JSAMPROW row = state.image->GetPixel(0, info.output_scanline);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  state.image->PadEdges();
  Image* image = state.image;
  state.image = 0;
  return image;
}

}  // namespace

Image* LoadJpeg(InputStream& stream) {
  InputStream s(stream);
  int size;
  void* data = ReadAllData(s, &size);
  if (!data) return 0;
  Image* image;
  {
    JpegState state;
    image = Decode(state, data, size);
  }
  free(data);
  return image;
}
