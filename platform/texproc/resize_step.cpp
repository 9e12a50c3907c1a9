/*
 * Works out a resize step's target size from the current size, without touching pixels. Settings
 * that make no sense are reported through the returned size, not an error, so the caller has to
 * validate it.
 */
#include "platform/texproc/resize_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace texproc {
namespace {

// Rounds a size computed from a ratio: at least 1, and no overflow for absurd settings
// (the result is then simply too large and rejected by the processor).
int RoundSize(double value) {
  // The negated test also sends NaN to 1.
  if (!(value >= 1)) return 1;
  if (value > std::numeric_limits<int>::max() / 2) return std::numeric_limits<int>::max() / 2;
  return static_cast<int>(std::lround(value));
}

}  // namespace

ImageSize ResizeStep::TargetSize(ImageSize current) const {
  const double cw = current.width;
  const double ch = current.height;
  switch (mode) {
    case ResizeMode::ByPercent: {
      double px = width / 100.0;
      double py = height / 100.0;
      if (aspectRatio == AspectRatio::LockedByWidth) py = px;
      if (aspectRatio == AspectRatio::LockedByHeight) px = py;
      // Without this, RoundSize would turn a zero or negative percentage into a valid 1 pixel.
      if (px <= 0 || py <= 0) return {0, 0};
      return {RoundSize(cw * px), RoundSize(ch * py)};
    }
    case ResizeMode::ByMaxResolution: {
      // Both limits must be positive, even the one a locked aspect ratio ignores.
      if (width <= 0 || height <= 0) return {0, 0};
      switch (aspectRatio) {
        case AspectRatio::Free:
          return {std::min(current.width, width), std::min(current.height, height)};
        case AspectRatio::LockedByWidth:
          if (current.width <= width) return current;
          // 400 × 300 with width 100 gives 300 · 100 / 400 = 75 rows; ch is a double, so the
          // product cannot overflow an int.
          return {width, RoundSize(ch * width / cw)};
        case AspectRatio::LockedByHeight:
          if (current.height <= height) return current;
          return {RoundSize(cw * height / ch), height};
      }
      return current;
    }
    case ResizeMode::ByPixelSize:
      switch (aspectRatio) {
        case AspectRatio::Free:
          // Returned unchecked, so zero or negative settings reach the caller as they are.
          return {width, height};
        case AspectRatio::LockedByWidth:
          if (width <= 0) return {0, 0};
          return {width, RoundSize(ch * width / cw)};
        case AspectRatio::LockedByHeight:
          if (height <= 0) return {0, 0};
          return {RoundSize(cw * height / ch), height};
      }
      return current;
  }
  return current;
}

}  // namespace texproc
