#include "platform/texproc/bilinear_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace texproc::detail {

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ARENA_TEXPROC_AVX2 1
#include <immintrin.h>

// The same eight pixels at a time, on machines that have AVX2.
__attribute__((target("avx2"))) int DownWide(const std::int16_t* top, const std::int16_t* bottom, int f,
                                              std::uint32_t* out, int count) {
  const int g = 128 - f;
  const __m256i weights =
      _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(f) << 16) | static_cast<unsigned>(g)));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * i));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * i));
    const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * i + 16));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * i + 16));
    // Within each 128-bit half: pixels (0, 1) then (2, 3), and (4, 5) then (6, 7).
    const __m256i p0 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(t0, b0), weights), 14);
    const __m256i p1 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(t0, b0), weights), 14);
    const __m256i p2 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(t1, b1), weights), 14);
    const __m256i p3 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(t1, b1), weights), 14);
    // Halves stay apart through the packs: [0 1 | 2 3] and [4 5 | 6 7] as 16-bit pairs, then
    // bytes [0 1 4 5 | 2 3 6 7]; one permute puts them in order.
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(p0, p1), _mm256_packs_epi32(p2, p3));
    const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), ordered);
  }
  return i;
}

// The top and bottom sums of eight pixels interleaved, laid out so that DownPairsWide needs
// no reordering: four vectors of (top, bottom) pairs, red and blue of pixels (0 1 | 4 5),
// green and alpha of the same, then the same of pixels (2 3 | 6 7). An enlargement draws many
// target rows from the same two source rows, which pays for the interleaving once.
__attribute__((target("avx2"))) int InterleaveWide(const std::int16_t* top, const std::int16_t* bottom, int count,
                                                    std::int16_t* pairs) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * i));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * i));
    const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * i + 16));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * i + 16));
    // By 32-bit pairs: pixel 0 | 2, 1 | 3, 4 | 6, 5 | 7, four channels each.
    const __m256 lo0 = _mm256_castsi256_ps(_mm256_unpacklo_epi16(t0, b0));
    const __m256 hi0 = _mm256_castsi256_ps(_mm256_unpackhi_epi16(t0, b0));
    const __m256 lo1 = _mm256_castsi256_ps(_mm256_unpacklo_epi16(t1, b1));
    const __m256 hi1 = _mm256_castsi256_ps(_mm256_unpackhi_epi16(t1, b1));
    // Red and blue, green and alpha of pixels (0 1 | 2 3) and (4 5 | 6 7).
    const __m256i rb0 = _mm256_castps_si256(_mm256_shuffle_ps(lo0, hi0, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i ga0 = _mm256_castps_si256(_mm256_shuffle_ps(lo0, hi0, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i rb1 = _mm256_castps_si256(_mm256_shuffle_ps(lo1, hi1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i ga1 = _mm256_castps_si256(_mm256_shuffle_ps(lo1, hi1, _MM_SHUFFLE(3, 1, 3, 1)));
    auto* out = reinterpret_cast<__m256i*>(pairs + 8 * i);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(rb0, rb1, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(ga0, ga1, 0x20));
    _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(rb0, rb1, 0x31));
    _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(ga0, ga1, 0x31));
  }
  return i;
}

// DownWide from interleaved pairs. With the weights taken four times over, each 32-bit sum
// holds the result (the sum >> 14) in its upper half, so one shift and one blend put two
// vectors' results side by side in 16-bit lanes, already in pixel order.
__attribute__((target("avx2"))) int DownPairsWide(const std::int16_t* pairs, int f, std::uint32_t* out, int count) {
  const int g = 128 - f;
  const __m256i weights =
      _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(4 * f) << 16) | static_cast<unsigned>(4 * g)));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const auto* in = reinterpret_cast<const __m256i*>(pairs + 8 * i);
    const __m256i rb01 = _mm256_madd_epi16(_mm256_loadu_si256(in), weights);
    const __m256i ga01 = _mm256_madd_epi16(_mm256_loadu_si256(in + 1), weights);
    const __m256i rb23 = _mm256_madd_epi16(_mm256_loadu_si256(in + 2), weights);
    const __m256i ga23 = _mm256_madd_epi16(_mm256_loadu_si256(in + 3), weights);
    const __m256i x = _mm256_blend_epi16(_mm256_srli_epi32(rb01, 16), ga01, 0xAA);
    const __m256i y = _mm256_blend_epi16(_mm256_srli_epi32(rb23, 16), ga23, 0xAA);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(x, y));
  }
  return i;
}

// Across (below) four columns at a time, on machines that have AVX2; a run shorter than four
// writes past its end into the next run's columns (or the buffer's slack), which that run
// writes again.
// `shift` is the weights' width in bits: left · 2^shift + (right − left) · w.
__attribute__((target("avx2"))) void AcrossWide(const std::uint32_t* row, const ColumnRun* runs, std::size_t count,
                                                 const std::int16_t* weights, int shift, std::int16_t* out) {
  const __m128i bits = _mm_cvtsi32_si128(shift);
  for (std::size_t r = 0; r < count; ++r) {
    const ColumnRun& run = runs[r];
    const std::uint32_t left = row[run.left], right = row[run.right];
    if ((left | right) == 0) {
      // Between two clear texels (most of a layer's art) every sum is zero.
      for (int k = run.begin; k < run.end; k += 4)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * k), _mm256_setzero_si256());
      continue;
    }
    const __m256i a = _mm256_broadcastq_epi64(_mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(left))));
    const __m256i b = _mm256_broadcastq_epi64(_mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(right))));
    const __m256i base = _mm256_sll_epi16(a, bits);
    const __m256i step = _mm256_sub_epi16(b, a);
    for (int k = run.begin; k < run.end; k += 4) {
      const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 4 * k));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * k), _mm256_add_epi16(base, _mm256_mullo_epi16(step, w)));
    }
  }
}

// MulUn8 (below) on sixteen lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i MulUn8Wide(__m256i x, __m256i a) {
  return _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(x, a), _mm256_set1_epi16(0x80)),
                            _mm256_set1_epi16(0x0101));
}

// DownOver eight pixels at a time, on machines that have AVX2.
__attribute__((target("avx2"))) int DownOverWide(const std::int16_t* top, const std::int16_t* bottom, int f, int mask,
                                                  std::uint32_t* out, int count) {
  const int g = 128 - f;
  const __m256i weights =
      _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(f) << 16) | static_cast<unsigned>(g)));
  const __m256i maskLanes = _mm256_set1_epi16(static_cast<short>(mask));
  const __m256i full = _mm256_set1_epi16(0xFF);
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * i));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * i));
    const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * i + 16));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * i + 16));
    // Where all four texels of eight pixels are clear the image stays as it is (the sample is
    // zero, and x · 255 / 255 rounds back to x); layer art is mostly clear.
    const __m256i any = _mm256_or_si256(_mm256_or_si256(t0, b0), _mm256_or_si256(t1, b1));
    if (_mm256_testz_si256(any, any)) continue;
    // Pixels (0 1 | 2 3) and (4 5 | 6 7), as in DownWide.
    __m256i s01 = _mm256_packs_epi32(_mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(t0, b0), weights), 14),
                                     _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(t0, b0), weights), 14));
    __m256i s23 = _mm256_packs_epi32(_mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(t1, b1), weights), 14),
                                     _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(t1, b1), weights), 14));
    if (mask < 255) {
      s01 = MulUn8Wide(s01, maskLanes);
      s23 = MulUn8Wide(s23, maskLanes);
    }
    const __m256i a01 = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s01, 0xFF), 0xFF);
    const __m256i a23 = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s23, 0xFF), 0xFF);
    const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_and_si256(a01, a23), full)) == -1) {
      // Eight opaque samples hide the image: out = s + image · 0.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                          _mm256_permutevar8x32_epi32(_mm256_packus_epi16(s01, s23), order));
      continue;
    }
    // The image's pixels in the same order: 64-bit pieces (0 1)(4 5) | (2 3)(6 7).
    const __m256i d = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i)), 0xD8);
    const __m256i d01 = MulUn8Wide(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, a01));
    const __m256i d23 = MulUn8Wide(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, a23));
    const __m256i bytes = _mm256_packus_epi16(_mm256_adds_epu16(s01, d01), _mm256_adds_epu16(s23, d23));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(bytes, order));
  }
  return i;
}

// Eight samples, pixels (0 1 | 4 5) in `s01` and (2 3 | 6 7) in `s23` as 16-bit channels,
// composited OVER the eight pixels at `out` at `mask` / 255.
__attribute__((target("avx2"), always_inline)) inline void OverEightWide(__m256i s01, __m256i s23, int mask,
                                                                         std::uint32_t* out) {
  const __m256i full = _mm256_set1_epi16(0xFF);
  const __m256i zero = _mm256_setzero_si256();
  if (mask < 255) {
    const __m256i maskLanes = _mm256_set1_epi16(static_cast<short>(mask));
    s01 = MulUn8Wide(s01, maskLanes);
    s23 = MulUn8Wide(s23, maskLanes);
  }
  const __m256i a01 = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s01, 0xFF), 0xFF);
  const __m256i a23 = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s23, 0xFF), 0xFF);
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_and_si256(a01, a23), full)) == -1) {
    // Eight opaque samples hide the image.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(s01, s23));
    return;
  }
  const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
  const __m256i d01 = MulUn8Wide(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, a01));
  const __m256i d23 = MulUn8Wide(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, a23));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_packus_epi16(_mm256_adds_epu16(s01, d01), _mm256_adds_epu16(s23, d23)));
}

// DownOverWide from interleaved pairs: the samples come out as DownPairsWide gives them, in
// the order the image's pixels unpack into, so neither needs reordering.
__attribute__((target("avx2"))) int DownOverPairsWide(const std::int16_t* pairs, int f, int mask, std::uint32_t* out,
                                                       int count) {
  const int g = 128 - f;
  const __m256i weights =
      _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(4 * f) << 16) | static_cast<unsigned>(4 * g)));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const auto* in = reinterpret_cast<const __m256i*>(pairs + 8 * i);
    const __m256i v0 = _mm256_loadu_si256(in);
    const __m256i v1 = _mm256_loadu_si256(in + 1);
    const __m256i v2 = _mm256_loadu_si256(in + 2);
    const __m256i v3 = _mm256_loadu_si256(in + 3);
    // Clear texels leave the image as it is, as in DownOverWide.
    const __m256i any = _mm256_or_si256(_mm256_or_si256(v0, v1), _mm256_or_si256(v2, v3));
    if (_mm256_testz_si256(any, any)) continue;
    // Pixels (0 1 | 4 5) and (2 3 | 6 7).
    const __m256i s01 = _mm256_blend_epi16(_mm256_srli_epi32(_mm256_madd_epi16(v0, weights), 16),
                                           _mm256_madd_epi16(v1, weights), 0xAA);
    const __m256i s23 = _mm256_blend_epi16(_mm256_srli_epi32(_mm256_madd_epi16(v2, weights), 16),
                                           _mm256_madd_epi16(v3, weights), 0xAA);
    OverEightWide(s01, s23, mask, out + i);
  }
  return i;
}

// The 16-bit resize: with every weight a multiple of 8, the rows interpolated across hold
// h = l · (16 − a) + r · a (12 bits, a = wx / 8) and a target pixel is the high byte of
// h_top · (16 − b) + h_bottom · b (at most 255 · 256, b = wy / 8), which is pixman's
// Σ wx · wy · p >> 14 exactly. Draws `rows` target rows that sample the same two source
// rows, row r at `out` + r · `stride` with weight `weights[r]`, replacing the pixels
// (`mask` < 0) or composited over them: each group of eight columns is loaded and set up once
// for all of them. The rows hold a whole last group of eight (the area's slack); the pixels
// past `count` are drawn through a copy and dropped.
template <bool kOver>
__attribute__((target("avx2"))) void DownRowsNarrowWide(const std::int16_t* top, const std::int16_t* bottom,
                                                         const std::int16_t* weights, int rows, int mask,
                                                         std::uint32_t* out, std::ptrdiff_t stride, int count) {
  std::uint32_t tail[8] = {};
  for (int i = 0; i < count; i += 8) {
    const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * i));
    const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * i + 16));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * i));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * i + 16));
    if constexpr (kOver) {
      // Clear texels leave the image as it is, as in DownOverWide, here for all the rows at once.
      const __m256i any = _mm256_or_si256(_mm256_or_si256(t0, b0), _mm256_or_si256(t1, b1));
      if (_mm256_testz_si256(any, any)) continue;
    }
    // Pixels (0 1 | 4 5) and (2 3 | 6 7), the order in which the packs (and the image's pixels
    // unpacked) come out: h_top · 16 and h_bottom − h_top, wrapping in 16 bits on the way to a
    // sum that is always in range.
    const __m256i top01 = _mm256_permute2x128_si256(t0, t1, 0x20);
    const __m256i top23 = _mm256_permute2x128_si256(t0, t1, 0x31);
    const __m256i base01 = _mm256_slli_epi16(top01, 4);
    const __m256i base23 = _mm256_slli_epi16(top23, 4);
    const __m256i step01 = _mm256_sub_epi16(_mm256_permute2x128_si256(b0, b1, 0x20), top01);
    const __m256i step23 = _mm256_sub_epi16(_mm256_permute2x128_si256(b0, b1, 0x31), top23);
    const bool whole = i + 8 <= count;
    for (int r = 0; r < rows; ++r) {
      const __m256i b = _mm256_set1_epi16(weights[r]);
      const __m256i s01 = _mm256_srli_epi16(_mm256_add_epi16(base01, _mm256_mullo_epi16(step01, b)), 8);
      const __m256i s23 = _mm256_srli_epi16(_mm256_add_epi16(base23, _mm256_mullo_epi16(step23, b)), 8);
      std::uint32_t* at = out + r * stride + i;
      std::uint32_t* to = at;
      if (!whole) {
        std::memcpy(tail, at, static_cast<std::size_t>(count - i) * 4);
        to = tail;
      }
      if constexpr (kOver)
        OverEightWide(s01, s23, mask, to);
      else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_packus_epi16(s01, s23));
      if (!whole) std::memcpy(at, tail, static_cast<std::size_t>(count - i) * 4);
    }
  }
}

// MulUn8 (below) on thirty-two lanes.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i MulUn8Widest(__m512i x, __m512i a) {
  return _mm512_mulhi_epu16(_mm512_adds_epu16(_mm512_mullo_epi16(x, a), _mm512_set1_epi16(0x80)),
                            _mm512_set1_epi16(0x0101));
}

// DownRowsNarrowWide sixteen pixels at a time, on machines that have AVX-512 (BW): the
// samples of pixels (0 1 | 4 5 | 8 9 | 12 13) and (2 3 | 6 7 | 10 11 | 14 15), and a last
// partial group written through a mask instead of a copy.
template <bool kOver>
__attribute__((target("avx512f,avx512bw"))) void DownRowsNarrowWidest(const std::int16_t* top,
                                                                       const std::int16_t* bottom,
                                                                       const std::int16_t* weights, int rows, int mask,
                                                                       std::uint32_t* out, std::ptrdiff_t stride,
                                                                       int count) {
  const __m512i pick01 = _mm512_setr_epi64(0, 1, 4, 5, 8, 9, 12, 13);
  const __m512i pick23 = _mm512_setr_epi64(2, 3, 6, 7, 10, 11, 14, 15);
  const __m512i full = _mm512_set1_epi16(0xFF);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i maskLanes = _mm512_set1_epi16(static_cast<short>(mask));
  for (int i = 0; i < count; i += 16) {
    const __m512i t0 = _mm512_loadu_si512(top + 4 * i);
    const __m512i t1 = _mm512_loadu_si512(top + 4 * i + 32);
    const __m512i b0 = _mm512_loadu_si512(bottom + 4 * i);
    const __m512i b1 = _mm512_loadu_si512(bottom + 4 * i + 32);
    if constexpr (kOver) {
      const __m512i any = _mm512_or_si512(_mm512_or_si512(t0, b0), _mm512_or_si512(t1, b1));
      if (_mm512_test_epi64_mask(any, any) == 0) continue;
    }
    const __m512i top01 = _mm512_permutex2var_epi64(t0, pick01, t1);
    const __m512i top23 = _mm512_permutex2var_epi64(t0, pick23, t1);
    const __m512i base01 = _mm512_slli_epi16(top01, 4);
    const __m512i base23 = _mm512_slli_epi16(top23, 4);
    const __m512i step01 = _mm512_sub_epi16(_mm512_permutex2var_epi64(b0, pick01, b1), top01);
    const __m512i step23 = _mm512_sub_epi16(_mm512_permutex2var_epi64(b0, pick23, b1), top23);
    const __mmask16 keep = count - i >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (count - i)) - 1);
    for (int r = 0; r < rows; ++r) {
      const __m512i b = _mm512_set1_epi16(weights[r]);
      __m512i s01 = _mm512_srli_epi16(_mm512_add_epi16(base01, _mm512_mullo_epi16(step01, b)), 8);
      __m512i s23 = _mm512_srli_epi16(_mm512_add_epi16(base23, _mm512_mullo_epi16(step23, b)), 8);
      std::uint32_t* at = out + r * stride + i;
      if constexpr (!kOver) {
        _mm512_mask_storeu_epi32(at, keep, _mm512_packus_epi16(s01, s23));
      } else {
        if (mask < 255) {
          s01 = MulUn8Widest(s01, maskLanes);
          s23 = MulUn8Widest(s23, maskLanes);
        }
        const __m512i a01 = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(s01, 0xFF), 0xFF);
        const __m512i a23 = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(s23, 0xFF), 0xFF);
        if (_mm512_cmpeq_epi16_mask(_mm512_and_si512(a01, a23), full) == ~__mmask32{0}) {
          _mm512_mask_storeu_epi32(at, keep, _mm512_packus_epi16(s01, s23));
          continue;
        }
        const __m512i d = _mm512_maskz_loadu_epi32(keep, at);
        const __m512i d01 = MulUn8Widest(_mm512_unpacklo_epi8(d, zero), _mm512_sub_epi16(full, a01));
        const __m512i d23 = MulUn8Widest(_mm512_unpackhi_epi8(d, zero), _mm512_sub_epi16(full, a23));
        _mm512_mask_storeu_epi32(at, keep, _mm512_packus_epi16(_mm512_adds_epu16(s01, d01), _mm512_adds_epu16(s23, d23)));
      }
    }
  }
}

// AcrossWide eight columns at a time, on machines that have AVX-512 (BW): an enlargement by 8
// has runs of eight columns, one vector each. A run writes up to seven columns past its end,
// which the next run (or the buffer's slack) writes again.
__attribute__((target("avx512f,avx512bw"))) void AcrossWidest(const std::uint32_t* row, const ColumnRun* runs,
                                                                std::size_t count, const std::int16_t* weights,
                                                                int shift, std::int16_t* out) {
  const __m128i bits = _mm_cvtsi32_si128(shift);
  for (std::size_t r = 0; r < count; ++r) {
    const ColumnRun& run = runs[r];
    const std::uint32_t left = row[run.left], right = row[run.right];
    if ((left | right) == 0) {
      for (int k = run.begin; k < run.end; k += 8) _mm512_storeu_si512(out + 4 * k, _mm512_setzero_si512());
      continue;
    }
    // Each texel's four channels widened to 16 bits, in every 64-bit lane.
    const __m512i a =
        _mm512_set1_epi64(_mm_cvtsi128_si64(_mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(left)))));
    const __m512i b =
        _mm512_set1_epi64(_mm_cvtsi128_si64(_mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(right)))));
    const __m512i base = _mm512_sll_epi16(a, bits);
    const __m512i step = _mm512_sub_epi16(b, a);
    for (int k = run.begin; k < run.end; k += 8)
      _mm512_storeu_si512(out + 4 * k,
                          _mm512_add_epi16(base, _mm512_mullo_epi16(step, _mm512_loadu_si512(weights + 4 * k))));
  }
}

bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// x · a / 255 rounded on the colour lanes of four pixels widened to 16 bits (see Premultiply).
__attribute__((target("avx2"), always_inline)) inline __m256i PremultiplyLanesWide(__m256i x) {
  const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, 0xFF), 0xFF);
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, a), _mm256_set1_epi16(128));
  const __m256i r = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
  return _mm256_or_si256(_mm256_andnot_si256(alphaLanes, r), _mm256_and_si256(alphaLanes, x));
}

// Premultiplying eight pixels at a time: the unpacking, the multiply and the packing all stay
// within each 128-bit half, so the pixels come out in the order they went in.
__attribute__((target("avx2"))) std::size_t PremultiplyWide(const std::uint32_t* in, std::uint32_t* out,
                                                             std::size_t count) {
  const __m256i zero = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i lo = PremultiplyLanesWide(_mm256_unpacklo_epi8(v, zero));
    const __m256i hi = PremultiplyLanesWide(_mm256_unpackhi_epi8(v, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}
#endif

// Target pixels down one column: (top · (128 − f) + bottom · f) >> 14 per channel, packed
// back into bytes. `top` and `bottom` hold four 16-bit sums per pixel.
void Down(const std::int16_t* top, const std::int16_t* bottom, int f, std::uint32_t* out, int count, bool wide) {
  const int g = 128 - f;
  int i = 0;
#if defined(ARENA_TEXPROC_AVX2)
  if (wide) i = DownWide(top, bottom, f, out, count);
#else
  (void)wide;
#endif
#if defined(__SSE2__)
  // Each 32-bit lane pairs a top and a bottom sum; madd weighs and adds them exactly.
  const __m128i weights = _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(f) << 16) | static_cast<unsigned>(g)));
  for (; i + 4 <= count; i += 4) {
    const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * i));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * i));
    const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * i + 8));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * i + 8));
    const __m128i p0 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t0, b0), weights), 14);
    const __m128i p1 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t0, b0), weights), 14);
    const __m128i p2 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t1, b1), weights), 14);
    const __m128i p3 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t1, b1), weights), 14);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
  }
#endif
  for (; i < count; ++i) {
    std::uint32_t pixel = 0;
    for (int c = 0; c < 4; ++c) {
      const int sum = top[4 * i + c] * g + bottom[4 * i + c] * f;
      pixel |= static_cast<std::uint32_t>(sum >> 14) << (8 * c);
    }
    out[i] = pixel;
  }
}

// x · a / 255 rounded as pixman rounds it, on 16-bit lanes: (t + (t >> 8)) >> 8 with
// t = x · a + 128, which equals (t · 257) >> 16 for every t these products give.
#if defined(__SSE2__)
inline __m128i MulUn8(__m128i x, __m128i a) {
  return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80)), _mm_set1_epi16(0x0101));
}
#endif
inline int MulUn8(int x, int a) {
  const int t = x * a + 128;
  return (t + (t >> 8)) >> 8;
}

// Samples down one column as Down does, then composites each OVER `out` at `mask` / 255:
// s' = s · mask, out = s' + out · (255 − alpha of s'), per channel, saturating.
void DownOver(const std::int16_t* top, const std::int16_t* bottom, int f, int mask, std::uint32_t* out, int count,
              bool wide) {
  const int g = 128 - f;
  int i = 0;
#if defined(ARENA_TEXPROC_AVX2)
  if (wide) i = DownOverWide(top, bottom, f, mask, out, count);
#else
  (void)wide;
#endif
#if defined(__SSE2__)
  const __m128i weights = _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(f) << 16) | static_cast<unsigned>(g)));
  const __m128i maskLanes = _mm_set1_epi16(static_cast<short>(mask));
  const __m128i full = _mm_set1_epi16(0xFF);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= count; i += 4) {
    const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * i));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * i));
    const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * i + 8));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * i + 8));
    // Clear texels leave the image as it is, as in DownOverWide.
    const __m128i any = _mm_or_si128(_mm_or_si128(t0, b0), _mm_or_si128(t1, b1));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) continue;
    __m128i s01 = _mm_packs_epi32(_mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t0, b0), weights), 14),
                                  _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t0, b0), weights), 14));
    __m128i s23 = _mm_packs_epi32(_mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t1, b1), weights), 14),
                                  _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t1, b1), weights), 14));
    if (mask < 255) {
      s01 = MulUn8(s01, maskLanes);
      s23 = MulUn8(s23, maskLanes);
    }
    const __m128i a01 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s01, 0xFF), 0xFF);
    const __m128i a23 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s23, 0xFF), 0xFF);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a01, a23), full)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(s01, s23));
      continue;
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    const __m128i d01 = MulUn8(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, a01));
    const __m128i d23 = MulUn8(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, a23));
    const __m128i r = _mm_packus_epi16(_mm_adds_epu16(s01, d01), _mm_adds_epu16(s23, d23));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
  }
#endif
  for (; i < count; ++i) {
    int s[4];
    for (int c = 0; c < 4; ++c) {
      s[c] = (top[4 * i + c] * g + bottom[4 * i + c] * f) >> 14;
      if (mask < 255) s[c] = MulUn8(s[c], mask);
    }
    const std::uint32_t d = out[i];
    std::uint32_t pixel = 0;
    for (int c = 0; c < 4; ++c) {
      const int v = s[c] + MulUn8(static_cast<int>((d >> (8 * c)) & 0xFFu), 255 - s[3]);
      pixel |= static_cast<std::uint32_t>(std::min(v, 255)) << (8 * c);
    }
    out[i] = pixel;
  }
}

}  // namespace

void Premultiply(const std::uint32_t* in, std::uint32_t* out, std::size_t count, Vectors vectors) {
  std::size_t i = 0;
#if defined(ARENA_TEXPROC_AVX2)
  if (vectors != Vectors::kSse2 && HasAvx2()) i = PremultiplyWide(in, out, count);
#else
  (void)vectors;
#endif
#if defined(__SSE2__)
  // x · a / 255 rounded, as (t + (t >> 8)) >> 8 with t = x · a + 128, on 16-bit lanes four
  // pixels at a time: t stays below 65153 and t + (t >> 8) below 65536, so the lanes never
  // overflow; the alpha lanes keep their value.
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  auto multiply = [&](__m128i x) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF);
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), half);
    const __m128i r = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    return _mm_or_si128(_mm_andnot_si128(alphaLanes, r), _mm_and_si128(alphaLanes, x));
  };
  for (; i + 4 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i lo = multiply(_mm_unpacklo_epi8(v, zero));
    const __m128i hi = multiply(_mm_unpackhi_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < count; ++i) {
    const std::uint32_t p = in[i];
    const int a = static_cast<int>(p >> 24);
    auto channel = [&](int shift) {
      return static_cast<std::uint32_t>(MulUn8(static_cast<int>((p >> shift) & 0xFF), a)) << shift;
    };
    out[i] = channel(0) | channel(8) | channel(16) | (p & 0xFF000000u);
  }
}

SampleAxis BilinearScaler::ScaleAxis(int texels, int pixels, int first) {
  // The transform's scale in 16.16 fixed point, as the resize gives it; pixel x samples at
  // step · (x + 0.5) rounded, less half a texel.
  const auto step = static_cast<std::int64_t>(std::lround(static_cast<double>(texels) / pixels * 65536.0));
  const std::int64_t half = ((step * 0x8000) + 0x8000) >> 16;
  return {step, step * first + half - 0x8000};
}

SampleAxis BilinearScaler::PieceAxis(double slope, double origin, int offset) {
  const auto step = static_cast<std::int64_t>(std::lround(slope * 65536.0));
  const auto shift = static_cast<std::int64_t>(std::lround(origin * 65536.0));
  const std::int64_t half = ((step * 0x8000) + 0x8000) >> 16;
  return {step, step * offset + half + shift - 0x8000};
}

void BilinearScaler::Scale(const std::uint32_t* src, ImageSize from, std::uint32_t* dst, ImageSize to, PixelRect area) {
  if (area.Empty()) return;
  rows_.Start(src, from, ScaleAxis(from.width, to.width, area.x0), ScaleAxis(from.height, to.height, area.y0), area,
              vectors_);
  rows_.Draw(-1, dst, to.width, area.y0, area.y1);
}

void BilinearScaler::Over(const std::uint32_t* src, ImageSize from, Axis x, Axis y, int mask, std::uint32_t* dst,
                          ImageSize to, PixelRect area) {
  if (area.Empty()) return;
  rows_.Start(src, from, x, y, area, vectors_);
  rows_.Draw(mask, dst, to.width, area.y0, area.y1);
}

void BilinearRows::Start(const std::uint32_t* src, ImageSize from, SampleAxis x, SampleAxis y, PixelRect area,
                         Vectors vectors) {
  src_ = src;
  from_ = from;
  y_ = y;
  area_ = area;
#if defined(ARENA_TEXPROC_AVX2)
  wide_ = vectors != Vectors::kSse2 && HasAvx2();
  widest_ = vectors == Vectors::kWidest && HasAvx512();
#else
  (void)vectors;
  wide_ = widest_ = false;
#endif
  rowOf_[0] = rowOf_[1] = -1;
  pairOf_[0] = pairOf_[1] = -1;
  runs_.clear();
  if (area.Empty()) return;
  const int count = area.Width();
  // The 16-bit path when every weight of the area, across and down, is a multiple of 8 (the
  // shipped enlargements by 2, 4 and 8 are); decided once, so every row of the area is drawn
  // the same way whichever bands it is drawn in.
  narrow_ = false;
#if defined(ARENA_TEXPROC_AVX2)
  if (wide_) {
    auto sharesEight = [](SampleAxis axis, int n) {
      for (int i = 0; i < n; ++i)
        if (((axis.step * i + axis.origin) >> 9) & 7) return false;
      return true;
    };
    narrow_ = sharesEight(x, count) && sharesEight(y, area.Height());
  }
#endif
  const int shift = narrow_ ? 3 : 0;
  // Each column's weight in four lanes, and spare columns for the vectors read past the end;
  // the runs of columns that share their two texels.
  weights4_.resize(static_cast<std::size_t>(count) * 4 + 32);
  std::int16_t* weights = weights4_.data();
  for (int j = 0; j < count; ++j) {
    const std::int64_t sx = x.step * j + x.origin;
    const std::int64_t texel = sx >> 16;
    const auto left = static_cast<std::int32_t>(std::clamp<std::int64_t>(texel, 0, from.width - 1));
    const auto right = static_cast<std::int32_t>(std::clamp<std::int64_t>(texel + 1, 0, from.width - 1));
    const auto weight = static_cast<std::int16_t>(((sx >> 9) & 0x7F) >> shift);
    for (int c = 0; c < 4; ++c) weights[4 * j + c] = weight;
    if (runs_.empty() || runs_.back().left != left || runs_.back().right != right)
      runs_.push_back({j, j + 1, left, right});
    else
      runs_.back().end = j + 1;
  }
  std::fill(weights + 4 * count, weights + 4 * count + 32, std::int16_t{0});
  // + 64: room for the columns written past the last run, and for a last group of sixteen
  // read whole.
  for (auto& row : rows_) row.resize(static_cast<std::size_t>(count) * 4 + 64);
}

void BilinearRows::Across(const std::uint32_t* row, std::int16_t* out) const {
  const std::int16_t* weights = weights4_.data();
#if defined(ARENA_TEXPROC_AVX2)
  if (wide_) {
    if (widest_)
      AcrossWidest(row, runs_.data(), runs_.size(), weights, narrow_ ? 4 : 7, out);
    else
      AcrossWide(row, runs_.data(), runs_.size(), weights, narrow_ ? 4 : 7, out);
    return;
  }
#endif
#if defined(__SSE2__)
  // Neighbouring columns of an enlargement share their two texels: each run of them loads
  // the pair once and takes left · 128 + (right − left) · f for every column, two at a time
  // (the sum wraps in 16 bits on the way but always ends in range).
  const __m128i zero = _mm_setzero_si128();
  for (const ColumnRun& run : runs_) {
    const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(row[run.left])), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(row[run.right])), zero);
    const __m128i base = _mm_slli_epi16(_mm_unpacklo_epi64(a, a), 7);
    const __m128i step = _mm_sub_epi16(_mm_unpacklo_epi64(b, b), _mm_unpacklo_epi64(a, a));
    for (int k = run.begin; k < run.end; k += 2) {
      // Two columns' weights, four lanes each; a last odd column writes one column past the
      // run, which the next run (or the buffer's slack) takes.
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 4 * k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_add_epi16(base, _mm_mullo_epi16(step, w)));
    }
  }
#else
  for (const ColumnRun& run : runs_) {
    const std::uint32_t a = row[run.left];
    const std::uint32_t b = row[run.right];
    for (int j = run.begin; j < run.end; ++j) {
      const int f = weights[4 * j];
      for (int c = 0; c < 4; ++c)
        out[4 * j + c] = static_cast<std::int16_t>(static_cast<int>((a >> (8 * c)) & 0xFFu) * (128 - f) +
                                                   static_cast<int>((b >> (8 * c)) & 0xFFu) * f);
    }
  }
#endif
}

// The interpolated source row `r` in one of the two buffers, keeping `keep` (the other row
// the current target row needs) where it is.
const std::int16_t* BilinearRows::RowFor(int r, int keep) {
  for (int k = 0; k < 2; ++k)
    if (rowOf_[k] == r) return rows_[k].data();
  const int k = rowOf_[0] == keep && keep >= 0 ? 1 : 0;
  Across(src_ + static_cast<std::size_t>(r) * from_.width, rows_[k].data());
  rowOf_[k] = r;
  return rows_[k].data();
}

void BilinearRows::Draw(int mask, std::uint32_t* dst, int width, int y0, int y1) {
  y0 = std::max(y0, area_.y0);
  y1 = std::min(y1, area_.y1);
  if (area_.Empty()) return;
  const int count = area_.Width();
#if defined(ARENA_TEXPROC_AVX2)
  if (narrow_) {
    DrawNarrow(mask, dst, width, y0, y1);
    return;
  }
  // Interleaving pays once four or more target rows share their two source rows.
  const bool paired = wide_ && y_.step <= 0x4000 && count >= 8;
#endif
  for (int y = y0; y < y1; ++y) {
    const std::int64_t sy = y_.step * (y - area_.y0) + y_.origin;
    const std::int64_t texel = sy >> 16;
    const int top = static_cast<int>(std::clamp<std::int64_t>(texel, 0, from_.height - 1));
    const int bottom = static_cast<int>(std::clamp<std::int64_t>(texel + 1, 0, from_.height - 1));
    const int f = static_cast<int>((sy >> 9) & 0x7F);
    const std::int16_t* upper = RowFor(top, bottom);
    const std::int16_t* lower = RowFor(bottom, top);
    std::uint32_t* out = dst + static_cast<std::size_t>(y) * width + area_.x0;
#if defined(ARENA_TEXPROC_AVX2)
    if (paired) {
      // Whole groups of eight; the last, partial one is drawn through a copy of its pixels
      // (the sums past the area's end are the rows' slack, and their results are dropped).
      const int groups = (count + 7) / 8 * 8;
      // On a 32-byte boundary, so that no load of them straddles two cache lines.
      pairs_.resize(static_cast<std::size_t>(groups) * 8 + 16);
      std::int16_t* pairs = pairs_.data() + ((32 - reinterpret_cast<std::uintptr_t>(pairs_.data()) % 32) % 32) / 2;
      if (pairOf_[0] != top || pairOf_[1] != bottom) {
        InterleaveWide(upper, lower, groups, pairs);
        pairOf_[0] = top;
        pairOf_[1] = bottom;
      }
      const int whole = count / 8 * 8;
      std::uint32_t tail[8] = {};
      std::memcpy(tail, out + whole, static_cast<std::size_t>(count - whole) * 4);
      if (mask < 0) {
        DownPairsWide(pairs, f, out, whole);
        if (whole < count) DownPairsWide(pairs + 8 * whole, f, tail, 8);
      } else {
        DownOverPairsWide(pairs, f, mask, out, whole);
        if (whole < count) DownOverPairsWide(pairs + 8 * whole, f, mask, tail, 8);
      }
      std::memcpy(out + whole, tail, static_cast<std::size_t>(count - whole) * 4);
      continue;
    }
#endif
    if (mask < 0)
      Down(upper, lower, f, out, count, wide_);
    else
      DownOver(upper, lower, f, mask, out, count, wide_);
  }
}

void BilinearRows::DrawNarrow(int mask, std::uint32_t* dst, int width, int y0, int y1) {
#if defined(ARENA_TEXPROC_AVX2)
  // Up to this many neighbouring target rows that sample the same two source rows are drawn
  // together (an enlargement by 8 has eight such rows; more only for larger ones).
  constexpr int kRowsTogether = 16;
  std::int16_t weights[kRowsTogether];
  int top = 0, bottom = 0;
  auto sourceRows = [&](int y) {
    const std::int64_t sy = y_.step * (y - area_.y0) + y_.origin;
    const std::int64_t texel = sy >> 16;
    top = static_cast<int>(std::clamp<std::int64_t>(texel, 0, from_.height - 1));
    bottom = static_cast<int>(std::clamp<std::int64_t>(texel + 1, 0, from_.height - 1));
    return static_cast<std::int16_t>((sy >> 12) & 0xF);
  };
  for (int y = y0; y < y1;) {
    weights[0] = sourceRows(y);
    const int first = top, second = bottom;
    int rows = 1;
    while (y + rows < y1 && rows < kRowsTogether) {
      const std::int16_t weight = sourceRows(y + rows);
      if (top != first || bottom != second) break;
      weights[rows++] = weight;
    }
    const std::int16_t* upper = RowFor(first, second);
    const std::int16_t* lower = RowFor(second, first);
    std::uint32_t* out = dst + static_cast<std::size_t>(y) * width + area_.x0;
    if (widest_) {
      if (mask < 0)
        DownRowsNarrowWidest<false>(upper, lower, weights, rows, mask, out, width, area_.Width());
      else
        DownRowsNarrowWidest<true>(upper, lower, weights, rows, mask, out, width, area_.Width());
    } else if (mask < 0) {
      DownRowsNarrowWide<false>(upper, lower, weights, rows, mask, out, width, area_.Width());
    } else {
      DownRowsNarrowWide<true>(upper, lower, weights, rows, mask, out, width, area_.Width());
    }
    y += rows;
  }
#else
  (void)mask, (void)dst, (void)width, (void)y0, (void)y1;
#endif
}

std::size_t BilinearRows::ScratchBytes() const {
  return weights4_.capacity() * 2 + runs_.capacity() * sizeof(ColumnRun) + rows_[0].capacity() * 2 +
         rows_[1].capacity() * 2 + pairs_.capacity() * 2;
}

}  // namespace texproc::detail
