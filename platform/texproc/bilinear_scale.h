// Bilinear sampling of premultiplied RGBA8 pixels with the edges padded, pixel for pixel what
// pixman gives (16.16 fixed-point sample positions, 7-bit weights, the weighted sum of the four
// texels shifted down without rounding), for any rectangle of the result on its own: the
// resize of texture processing, and the compositing of clamped layers over the image.
//
// Target pixel (x, y) of a W × H result of a w × h image samples at
//   sx = round(m · (x + 0.5)) − 0.5,  m = round(65536 · w / W)  (16.16 fixed point)
// and likewise in y; the texels left and right of sx (clamped into the image) are weighted
// 128 − f and f, f being the top 7 bits of sx's fraction. The weights are separable and the
// sum is exact before the final shift, so rows are interpolated across once per source row
// and then down once per target pixel, in either order with the same result. Both passes are
// vectorised (AVX2 where the processor has it, SSE2 otherwise); the second matters most, since
// an enlargement runs it once per target pixel and the first only once per source row, and
// when several target rows share their two source rows those are interleaved once for it.
//
// When every weight of an area, across and down, is a multiple of 8 (enlargements by 2, 4 and
// 8, which is how the game's textures are drawn), the sum is Σ a · b · p >> 8 with a and b
// the weights over 8 (at most 16): a row interpolated across fits 12 bits and a target pixel
// is the high byte of a 16-bit sum (at most 255 · 256), so the pass down runs in 16-bit lanes,
// one multiply and one add per lane, for all the target rows between the same two source rows
// at once (with AVX-512 where the processor has it). The path is chosen once per area, so the
// rows of an area come out the same whichever bands they are drawn in.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/texproc/resize_step.h"

namespace texproc::detail {

// A rectangle of pixels: columns [x0, x1), rows [y0, y1).
struct PixelRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  int Width() const { return x1 - x0; }
  int Height() const { return y1 - y0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where along one axis the pixels of an area sample: pixel i of the area at step · i +
// origin in 16.16 fixed point, the position of the left (lower) texel's centre plus the
// fraction towards the next.
struct SampleAxis {
  std::int64_t step;
  std::int64_t origin;
};

// Neighbouring columns [begin, end) of an area that sample the same two texels of a row.
struct ColumnRun {
  int begin;
  int end;
  std::int32_t left;
  std::int32_t right;
};

// The vectors a sampler may use: SSE2 alone, up to AVX2, or the widest the processor has
// (AVX-512 where it has it). All give the same pixels; tests compare them.
enum class Vectors { kSse2, kAvx2, kWidest };

// One image sampled over one area of a target, a band of rows at a time: the columns' texels
// and weights are worked out once, and the two source rows the last target row needed stay
// interpolated across, so that drawing the area in bands gives the pixels of drawing it whole
// at the cost of drawing it whole. A composition draws the base and every layer band by band
// while the band is in the cache.
class BilinearRows {
 public:
  // Samples `src` (`from`, premultiplied, edges padded) through the axes over `area`; the
  // axes give the area's first column and row. `src` must outlive the drawing.
  void Start(const std::uint32_t* src, ImageSize from, SampleAxis x, SampleAxis y, PixelRect area, Vectors vectors);

  // Draws the rows [y0, y1) of the area (clipped to it) into `dst` (rows of `width` pixels):
  // replacing its pixels (`mask` < 0), or composited over them at `mask` / 255 (0 to 255).
  void Draw(int mask, std::uint32_t* dst, int width, int y0, int y1);

  const PixelRect& Area() const { return area_; }
  // Whether the area is drawn in 16-bit lanes: every weight across and down a multiple of 8,
  // on a processor with AVX2. Both ways give the same pixels.
  bool SixteenBit() const { return narrow_; }
  std::size_t ScratchBytes() const;

 private:
  // One source row interpolated across the area's columns: four 16-bit sums per pixel.
  void Across(const std::uint32_t* row, std::int16_t* out) const;
  const std::int16_t* RowFor(int r, int keep);
  // Draw on the 16-bit path: the target rows between the same two source rows together.
  void DrawNarrow(int mask, std::uint32_t* dst, int width, int y0, int y1);

  const std::uint32_t* src_ = nullptr;
  ImageSize from_{};
  SampleAxis y_{};
  PixelRect area_{};
  bool wide_ = true;      // AVX2 may be used (the processor has it)
  bool widest_ = false;   // AVX-512 may be used (the processor has it)
  bool narrow_ = false;  // every weight a multiple of 8: interpolated in 16-bit lanes
  std::vector<std::int16_t> weights4_;  // by column of the area: the right texel's weight, in four lanes
  std::vector<ColumnRun> runs_;  // neighbouring columns with the same two texels
  std::vector<std::int16_t> rows_[2];  // two source rows interpolated across
  int rowOf_[2] = {-1, -1};
  std::vector<std::int16_t> pairs_;  // the two rows interleaved, for an enlargement
  int pairOf_[2] = {-1, -1};          // their source rows, top and bottom
};

// Premultiplies `count` straight-alpha pixels into `out`: each colour x · a / 255, rounded,
// exactly, alpha kept. The vectors are as for the sampler; all give the same pixels.
void Premultiply(const std::uint32_t* in, std::uint32_t* out, std::size_t count, Vectors vectors = Vectors::kWidest);

class BilinearScaler {
 public:
  explicit BilinearScaler(Vectors vectors = Vectors::kWidest) : vectors_(vectors) {}

  using Axis = SampleAxis;

  // Writes the pixels of `area` of `dst` (`to`, rows of to.width pixels) from `src` (`from`).
  // `from` and `to` are valid texture sizes; `area` lies inside `to`.
  void Scale(const std::uint32_t* src, ImageSize from, std::uint32_t* dst, ImageSize to, PixelRect area);

  // The axis of a resize of `texels` to `pixels`, for pixel `first` of the target.
  static Axis ScaleAxis(int texels, int pixels, int first);

  // The axis of a layer piece drawn by pixman with the transform (slope, origin) on that
  // axis, composited from `offset` pixels into the piece: as pixman rounds both to 16.16 and
  // samples at the pixel centres.
  static Axis PieceAxis(double slope, double origin, int offset);

  // Composites `src` (`from`, premultiplied, edges padded) OVER the pixels of `area` of `dst`
  // through the axes, at `mask` / 255 (0 to 255): pixel for pixel what pixman's bilinear OVER
  // with a solid mask gives.
  void Over(const std::uint32_t* src, ImageSize from, Axis x, Axis y, int mask, std::uint32_t* dst, ImageSize to,
            PixelRect area);

  Vectors VectorsUsed() const { return vectors_; }

  // Bytes of scratch memory kept between calls.
  std::size_t ScratchBytes() const { return rows_.ScratchBytes(); }
  void Release() { rows_ = {}; }

 private:
  Vectors vectors_;
  BilinearRows rows_;
};

}  // namespace texproc::detail
