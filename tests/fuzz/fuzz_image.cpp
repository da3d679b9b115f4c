// Image::Load over any bytes: every format it recognises, through the same memory stream the game
// uses for pictures. A picture that decodes is read back whole, so a wrong size shows up as a bad read.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "assets/Image.h"
#include "assets/InputStream.h"
#include "FuzzRefusal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallRefusal();
  return 0;
}

// Every decoded byte is summed into this, so each one is read under the sanitizers.
static volatile unsigned gPixelSum;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so a read past its end is caught.
  void* copy = malloc(size ? size : 1);
  if (size) memcpy(copy, data, size);
  try {
    InputStream stream(new MemoryInputStreamController(copy, (int)size, true));
    Image* image = Image::Load(stream);
    if (image) {
      unsigned sum = 0;
      int bytes = image->GetBpp() / 8;
      for (int y = 0; y < image->GetHeight(); y++) {
        const unsigned char* row = image->GetPixel(0, y);
        for (int x = 0; x < image->GetWidth() * bytes; x++) sum += row[x];
      }
      gPixelSum = sum;
      delete image;
    }
  } catch (const Refused&) {
  }
  return 0;
}
