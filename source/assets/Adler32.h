// Adler-32, the checksum that ends a zlib stream, computed 32 bytes a step where the processor
// can, for checking inflated picture data without zlib's byte-at-a-time loop.
#ifndef TARNWICK_ADLER32_H
#define TARNWICK_ADLER32_H

#include <cstddef>
#include <cstdint>

// Continues `adler` (1 for an empty start) over `size` bytes.
uint32_t Adler32(uint32_t adler, const unsigned char* data, size_t size);

#endif
