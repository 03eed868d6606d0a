#include "render/png_adler.h"

#include <zlib.h>

#include <algorithm>

#include "base/simd.h"

namespace vellaro::render {
namespace {

constexpr std::uint32_t kBase = 65521;  // the largest prime below 2^16
// The most bytes after which the sums still fit 32 bits before they are
// reduced (zlib's NMAX), in whole 16-byte blocks.
constexpr std::size_t kBlocksPerReduction = 5552 / 16;

std::uint32_t Adler32Plain(std::uint32_t adler, const std::uint8_t* data,
                           std::size_t size) {
  return static_cast<std::uint32_t>(adler32_z(adler, data, size));
}

#if VELLARO_X86_SIMD
// The sum of the four 32-bit lanes of `v`.
__attribute__((target("ssse3"))) std::uint32_t Lanes(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
}

// Sixteen bytes b0..b15 a step: the byte sum grows by their sum, the
// running sum by 16 times the byte sum before the step plus 16 b0 + 15 b1
// + ... + 1 b15. The per-step byte sums are added up lane-wise and
// multiplied by 16 once per stretch.
__attribute__((target("ssse3"))) std::uint32_t Adler32Ssse3(
    std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
  std::uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  const __m128i weights =
      _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i zero = _mm_setzero_si128();
  while (size >= 16) {
    std::size_t blocks = std::min(size / 16, kBlocksPerReduction);
    size -= blocks * 16;
    s2 += s1 * 16 * blocks;
    __m128i sum = zero, sums_before = zero, weighted = zero;
    for (; blocks > 0; --blocks, data += 16) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
      sums_before = _mm_add_epi32(sums_before, sum);
      sum = _mm_add_epi32(sum, _mm_sad_epu8(bytes, zero));
      weighted = _mm_add_epi32(
          weighted, _mm_madd_epi16(_mm_maddubs_epi16(bytes, weights), ones));
    }
    s1 += Lanes(sum);
    s2 += std::uint64_t{Lanes(sums_before)} * 16 + Lanes(weighted);
    s1 %= kBase;
    s2 %= kBase;
  }
  return Adler32Plain(static_cast<std::uint32_t>(s2 << 16 | s1), data, size);
}

// The same, thirty-two bytes a step.
__attribute__((target("avx2"))) std::uint32_t Adler32Avx2(
    std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kBlocks32PerReduction = 5552 / 32;
  std::uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  const __m256i weights = _mm256_setr_epi8(
      32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
      14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i zero = _mm256_setzero_si256();
  while (size >= 32) {
    std::size_t blocks = std::min(size / 32, kBlocks32PerReduction);
    size -= blocks * 32;
    s2 += s1 * 32 * blocks;
    __m256i sum = zero, sums_before = zero, weighted = zero;
    for (; blocks > 0; --blocks, data += 32) {
      const __m256i bytes =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
      sums_before = _mm256_add_epi32(sums_before, sum);
      sum = _mm256_add_epi32(sum, _mm256_sad_epu8(bytes, zero));
      weighted = _mm256_add_epi32(
          weighted,
          _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, weights), ones));
    }
    s1 += Lanes(_mm_add_epi32(_mm256_castsi256_si128(sum),
                              _mm256_extracti128_si256(sum, 1)));
    s2 += std::uint64_t{Lanes(
              _mm_add_epi32(_mm256_castsi256_si128(sums_before),
                            _mm256_extracti128_si256(sums_before, 1)))} *
              32 +
          Lanes(_mm_add_epi32(_mm256_castsi256_si128(weighted),
                              _mm256_extracti128_si256(weighted, 1)));
    s1 %= kBase;
    s2 %= kBase;
  }
  return Adler32Ssse3(static_cast<std::uint32_t>(s2 << 16 | s1), data, size);
}
#endif

using Adler32Function = std::uint32_t (*)(std::uint32_t, const std::uint8_t*,
                                          std::size_t);

Adler32Function Choose() {
#if VELLARO_X86_SIMD
  if (__builtin_cpu_supports("avx2")) return Adler32Avx2;
  if (__builtin_cpu_supports("ssse3")) return Adler32Ssse3;
#endif
  return Adler32Plain;
}

}  // namespace

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data,
                      std::size_t size) {
  static const Adler32Function chosen = Choose();
  return chosen(adler, data, size);
}

}  // namespace vellaro::render
