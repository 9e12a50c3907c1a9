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
// and then down once per target pixel, in either order with the same result; the second pass
// is the one vectorised, since an enlargement runs it once per target pixel and the first
// only once per source row.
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

class BilinearScaler {
 public:
  // With `wideVectors`, the widest vectors the processor has (AVX2 where there is); without,
  // SSE2 alone. Both give the same pixels.
  explicit BilinearScaler(bool wideVectors = true) : wide_(wideVectors) {}

  // Where along one axis the pixels of an area sample: pixel i of the area at step · i +
  // origin in 16.16 fixed point, the position of the left (lower) texel's centre plus the
  // fraction towards the next.
  struct Axis {
    std::int64_t step;
    std::int64_t origin;
  };

  // Writes the pixels of `area` of `dst` (`to`, rows of to.width pixels) from `src` (`from`).
  // `from` and `to` are valid texture sizes; `area` lies inside `to`.
  void Scale(const std::uint32_t* src, ImageSize from, std::uint32_t* dst, ImageSize to, PixelRect area);

  // The axis of a layer piece drawn by pixman with the transform (slope, origin) on that
  // axis, composited from `offset` pixels into the piece: as pixman rounds both to 16.16 and
  // samples at the pixel centres.
  static Axis PieceAxis(double slope, double origin, int offset);

  // Composites `src` (`from`, premultiplied, edges padded) OVER the pixels of `area` of `dst`
  // through the axes, at `mask` / 255 (0 to 255): pixel for pixel what pixman's bilinear OVER
  // with a solid mask gives.
  void Over(const std::uint32_t* src, ImageSize from, Axis x, Axis y, int mask, std::uint32_t* dst, ImageSize to,
            PixelRect area);

  // Bytes of scratch memory kept between calls.
  std::size_t ScratchBytes() const;
  void Release();

 private:
  // The axis of a resize, for pixel 0 of the whole target.
  static Axis AxisFor(int texels, int pixels);
  // Scales (`mask` < 0) or composites over (`mask` 0 to 255).
  void Run(const std::uint32_t* src, ImageSize from, Axis x, Axis y, int mask, std::uint32_t* dst, ImageSize to,
           PixelRect area);

  // One source row interpolated across the area's columns: four 16-bit sums per pixel.
  void Across(const std::uint32_t* row, int width, int count, std::int16_t* out) const;

  std::vector<std::int32_t> left_;   // by column of the area: the left texel, clamped
  std::vector<std::int32_t> right_;  // the right texel, clamped
  std::vector<std::int16_t> weight_;  // the right texel's weight
  std::vector<std::int16_t> weights4_;  // the same four times over, for four channels
  struct ColumnRun {
    int begin;
    int end;
    std::int32_t left;
    std::int32_t right;
  };
  std::vector<ColumnRun> runs_;  // neighbouring columns with the same two texels
  bool wide_;
  std::vector<std::int16_t> rows_[2];  // two source rows interpolated across
  int rowOf_[2] = {-1, -1};
};

}  // namespace texproc::detail
