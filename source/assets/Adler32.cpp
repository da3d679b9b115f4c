// Adler-32: two sums modulo 65521, the first of the bytes, the second of the first's running values.
#include "assets/Adler32.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "assets/CpuFeatures.h"

namespace {

const uint32_t kModulus = 65521;
// The most bytes after which the second sum, starting below the modulus, still fits in 32 bits.
const size_t kMaxBytesBetweenReductions = 5552;

#ifdef __x86_64__
// 32 bytes a step: the first sum gains the bytes' total, the second 32 times the first sum as it
// stood before the step plus each byte weighted by how many of the step's running sums it reaches
// (32 for the first byte down to 1 for the last). `steps` * 32 bytes must not pass
// kMaxBytesBetweenReductions.
__attribute__((target("ssse3"))) void AddSteps(uint32_t* a, uint32_t* b, const unsigned char* data, size_t steps) {
  const __m128i first_weights = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
  const __m128i second_weights = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m128i ones = _mm_set1_epi16(1), zero = _mm_setzero_si128();
  __m128i sum_a = _mm_cvtsi32_si128((int)*a), sum_b = _mm_cvtsi32_si128((int)*b), sums_of_a = zero;
  for (size_t i = 0; i < steps; i++, data += 32) {
    __m128i low = _mm_loadu_si128((const __m128i*)data), high = _mm_loadu_si128((const __m128i*)(data + 16));
    sums_of_a = _mm_add_epi32(sums_of_a, sum_a);
    sum_a = _mm_add_epi32(sum_a, _mm_add_epi32(_mm_sad_epu8(low, zero), _mm_sad_epu8(high, zero)));
    sum_b = _mm_add_epi32(sum_b, _mm_madd_epi16(_mm_maddubs_epi16(low, first_weights), ones));
    sum_b = _mm_add_epi32(sum_b, _mm_madd_epi16(_mm_maddubs_epi16(high, second_weights), ones));
  }
  sum_b = _mm_add_epi32(sum_b, _mm_slli_epi32(sums_of_a, 5));
  // The lanes' totals are below 2^32, so adding them in 32 bits is exact.
  sum_a = _mm_add_epi32(sum_a, _mm_shuffle_epi32(sum_a, _MM_SHUFFLE(1, 0, 3, 2)));
  sum_a = _mm_add_epi32(sum_a, _mm_shuffle_epi32(sum_a, _MM_SHUFFLE(2, 3, 0, 1)));
  sum_b = _mm_add_epi32(sum_b, _mm_shuffle_epi32(sum_b, _MM_SHUFFLE(1, 0, 3, 2)));
  sum_b = _mm_add_epi32(sum_b, _mm_shuffle_epi32(sum_b, _MM_SHUFFLE(2, 3, 0, 1)));
  *a = (uint32_t)_mm_cvtsi128_si32(sum_a) % kModulus;
  *b = (uint32_t)_mm_cvtsi128_si32(sum_b) % kModulus;
}
#endif

}  // namespace

uint32_t Adler32(uint32_t adler, const unsigned char* data, size_t size) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
#ifdef __x86_64__
  if (CpuHasSsse3()) {
    const size_t kMaxSteps = kMaxBytesBetweenReductions / 32;
    for (size_t steps; (steps = size / 32) > 0; data += steps * 32, size -= steps * 32) {
      if (steps > kMaxSteps) steps = kMaxSteps;
      AddSteps(&a, &b, data, steps);
    }
  }
#endif
  while (size > 0) {
    size_t n = size < kMaxBytesBetweenReductions ? size : kMaxBytesBetweenReductions;
    size -= n;
    for (; n > 0; n--) {
      a += *data++;
      b += a;
    }
    a %= kModulus;
    b %= kModulus;
  }
  return (b << 16) | a;
}
