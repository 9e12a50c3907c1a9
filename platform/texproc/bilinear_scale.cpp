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
    // The image's pixels in the same order: 64-bit pieces (0 1)(4 5) | (2 3)(6 7).
    const __m256i d = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i)), 0xD8);
    const __m256i d01 = MulUn8Wide(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, a01));
    const __m256i d23 = MulUn8Wide(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, a23));
    const __m256i bytes = _mm256_packus_epi16(_mm256_adds_epu16(s01, d01), _mm256_adds_epu16(s23, d23));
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
void Down(const std::int16_t* top, const std::int16_t* bottom, int f, std::uint32_t* out, int count, bool wide) {
  const int g = 128 - f;
  int i = 0;
#if defined(ARENA_TEXPROC_AVX2)
  if (wide && HasAvx2()) i = DownWide(top, bottom, f, out, count);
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
  if (wide && HasAvx2()) i = DownOverWide(top, bottom, f, mask, out, count);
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
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights4_.data() + 4 * static_cast<std::size_t>(k)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_add_epi16(base, _mm_mullo_epi16(step, w)));
    }
  }
  j = count;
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
  const Axis ax = AxisFor(from.width, to.width);
  const Axis ay = AxisFor(from.height, to.height);
  // The axes as the area's first pixel sees them.
  Run(src, from, {ax.step, ax.step * area.x0 + ax.origin}, {ay.step, ay.step * area.y0 + ay.origin}, -1, dst, to, area);
}

BilinearScaler::Axis BilinearScaler::PieceAxis(double slope, double origin, int offset) {
  const auto step = static_cast<std::int64_t>(std::lround(slope * 65536.0));
  const auto shift = static_cast<std::int64_t>(std::lround(origin * 65536.0));
  const std::int64_t half = ((step * 0x8000) + 0x8000) >> 16;
  return {step, step * offset + half + shift - 0x8000};
}

void BilinearScaler::Over(const std::uint32_t* src, ImageSize from, Axis x, Axis y, int mask, std::uint32_t* dst,
                          ImageSize to, PixelRect area) {
  Run(src, from, x, y, mask, dst, to, area);
}

void BilinearScaler::Run(const std::uint32_t* src, ImageSize from, Axis x, Axis y, int mask, std::uint32_t* dst,
                         ImageSize to, PixelRect area) {
  if (area.Empty()) return;
  const int count = area.Width();
  left_.resize(static_cast<std::size_t>(count));
  right_.resize(static_cast<std::size_t>(count));
  weight_.resize(static_cast<std::size_t>(count));
  for (int j = 0; j < count; ++j) {
    const std::int64_t sx = x.step * j + x.origin;
    const std::int64_t texel = sx >> 16;
    left_[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(std::clamp<std::int64_t>(texel, 0, from.width - 1));
    right_[static_cast<std::size_t>(j)] =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(texel + 1, 0, from.width - 1));
    weight_[static_cast<std::size_t>(j)] = static_cast<std::int16_t>((sx >> 9) & 0x7F);
  }
  // Each column's weight in four lanes, and one spare column for a pair read past the end;
  // the runs of columns that share their two texels.
  weights4_.assign(static_cast<std::size_t>(count) * 4 + 4, 0);
  runs_.clear();
  for (int j = 0; j < count; ++j) {
    const auto at = static_cast<std::size_t>(j);
    for (int c = 0; c < 4; ++c) weights4_[4 * at + c] = weight_[at];
    if (runs_.empty() || runs_.back().left != left_[at] || runs_.back().right != right_[at])
      runs_.push_back({j, j + 1, left_[at], right_[at]});
    else
      runs_.back().end = j + 1;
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

  for (int row = 0; row < area.Height(); ++row) {
    const std::int64_t sy = y.step * row + y.origin;
    const std::int64_t texel = sy >> 16;
    const int top = static_cast<int>(std::clamp<std::int64_t>(texel, 0, from.height - 1));
    const int bottom = static_cast<int>(std::clamp<std::int64_t>(texel + 1, 0, from.height - 1));
    const int f = static_cast<int>((sy >> 9) & 0x7F);
    const std::int16_t* upper = rowFor(top, bottom);
    const std::int16_t* lower = rowFor(bottom, top);
    std::uint32_t* out = dst + static_cast<std::size_t>(area.y0 + row) * to.width + area.x0;
    if (mask < 0)
      Down(upper, lower, f, out, count, wide_);
    else
      DownOver(upper, lower, f, mask, out, count, wide_);
  }
}

std::size_t BilinearScaler::ScratchBytes() const {
  return left_.capacity() * 4 + right_.capacity() * 4 + weight_.capacity() * 2 + weights4_.capacity() * 2 +
         runs_.capacity() * sizeof(ColumnRun) + rows_[0].capacity() * 2 + rows_[1].capacity() * 2;
}

void BilinearScaler::Release() {
  left_ = {};
  right_ = {};
  weight_ = {};
  weights4_ = {};
  runs_ = {};
  rows_[0] = {};
  rows_[1] = {};
  rowOf_[0] = rowOf_[1] = -1;
}

}  // namespace texproc::detail
