#include "platform/texproc/bilinear_scale.h"

#include <algorithm>
#include <cmath>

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

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// Target pixels down one column: (top · (128 − f) + bottom · f) >> 14 per channel, packed
// back into bytes. `top` and `bottom` hold four 16-bit sums per pixel.
void Down(const std::int16_t* top, const std::int16_t* bottom, int f, std::uint32_t* out, int count) {
  const int g = 128 - f;
  int i = 0;
#if defined(ARENA_TEXPROC_AVX2)
  if (HasAvx2()) i = DownWide(top, bottom, f, out, count);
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

}  // namespace

BilinearScaler::Axis BilinearScaler::AxisFor(int texels, int pixels) {
  // The transform's scale in 16.16 fixed point, as the resize gives it; pixel x samples at
  // step · (x + 0.5) rounded, less half a texel.
  const auto step = static_cast<std::int64_t>(std::lround(static_cast<double>(texels) / pixels * 65536.0));
  const std::int64_t half = ((step * 0x8000) + 0x8000) >> 16;
  return {step, half - 0x8000};
}

void BilinearScaler::Across(const std::uint32_t* row, int width, int count, std::int16_t* out) const {
  (void)width;
  int j = 0;
#if defined(__SSE2__)
  // Two columns at a time: their texels widened to 16 bits, weighed and added.
  const __m128i zero = _mm_setzero_si128();
  for (; j + 2 <= count; j += 2) {
    const auto at = static_cast<std::size_t>(j);
    const __m128i a = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(row[left_[at]])),
                           _mm_cvtsi32_si128(static_cast<int>(row[left_[at + 1]]))),
        zero);
    const __m128i b = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(row[right_[at]])),
                           _mm_cvtsi32_si128(static_cast<int>(row[right_[at + 1]]))),
        zero);
    const short f0 = weight_[at], f1 = weight_[at + 1];
    const __m128i fs = _mm_setr_epi16(f0, f0, f0, f0, f1, f1, f1, f1);
    const __m128i gs = _mm_sub_epi16(_mm_set1_epi16(128), fs);
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, gs), _mm_mullo_epi16(b, fs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j), sum);
  }
#endif
  for (; j < count; ++j) {
    const std::uint32_t a = row[left_[static_cast<std::size_t>(j)]];
    const std::uint32_t b = row[right_[static_cast<std::size_t>(j)]];
    const int f = weight_[static_cast<std::size_t>(j)];
    const int g = 128 - f;
    for (int c = 0; c < 4; ++c)
      out[4 * j + c] = static_cast<std::int16_t>(static_cast<int>((a >> (8 * c)) & 0xFFu) * g +
                                                 static_cast<int>((b >> (8 * c)) & 0xFFu) * f);
  }
}

void BilinearScaler::Scale(const std::uint32_t* src, ImageSize from, std::uint32_t* dst, ImageSize to, PixelRect area) {
  if (area.Empty()) return;
  const int count = area.Width();
  const Axis ax = AxisFor(from.width, to.width);
  const Axis ay = AxisFor(from.height, to.height);

  left_.resize(static_cast<std::size_t>(count));
  right_.resize(static_cast<std::size_t>(count));
  weight_.resize(static_cast<std::size_t>(count));
  for (int j = 0; j < count; ++j) {
    const std::int64_t sx = ax.step * (area.x0 + j) + ax.origin;
    const std::int64_t texel = sx >> 16;
    left_[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(std::clamp<std::int64_t>(texel, 0, from.width - 1));
    right_[static_cast<std::size_t>(j)] =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(texel + 1, 0, from.width - 1));
    weight_[static_cast<std::size_t>(j)] = static_cast<std::int16_t>((sx >> 9) & 0x7F);
  }
  for (auto& row : rows_) row.resize(static_cast<std::size_t>(count) * 4 + 8);  // + 8: room for the last loads
  rowOf_[0] = rowOf_[1] = -1;

  // The interpolated source row `r` in one of the two buffers, keeping `keep` (the other row
  // the current target row needs) where it is.
  auto rowFor = [&](int r, int keep) -> const std::int16_t* {
    for (int k = 0; k < 2; ++k)
      if (rowOf_[k] == r) return rows_[k].data();
    const int k = rowOf_[0] == keep && keep >= 0 ? 1 : 0;
    Across(src + static_cast<std::size_t>(r) * from.width, from.width, count, rows_[k].data());
    rowOf_[k] = r;
    return rows_[k].data();
  };

  for (int y = area.y0; y < area.y1; ++y) {
    const std::int64_t sy = ay.step * y + ay.origin;
    const std::int64_t texel = sy >> 16;
    const int top = static_cast<int>(std::clamp<std::int64_t>(texel, 0, from.height - 1));
    const int bottom = static_cast<int>(std::clamp<std::int64_t>(texel + 1, 0, from.height - 1));
    const int f = static_cast<int>((sy >> 9) & 0x7F);
    const std::int16_t* upper = rowFor(top, bottom);
    const std::int16_t* lower = rowFor(bottom, top);
    Down(upper, lower, f, dst + static_cast<std::size_t>(y) * to.width + area.x0, count);
  }
}

std::size_t BilinearScaler::ScratchBytes() const {
  return left_.capacity() * 4 + right_.capacity() * 4 + weight_.capacity() * 2 + rows_[0].capacity() * 2 +
         rows_[1].capacity() * 2;
}

void BilinearScaler::Release() {
  left_ = {};
  right_ = {};
  weight_ = {};
  rows_[0] = {};
  rows_[1] = {};
  rowOf_[0] = rowOf_[1] = -1;
}

}  // namespace texproc::detail
