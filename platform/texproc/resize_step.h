// ResizeStep: scales the image being processed to a new size.
//
// The new size follows from the image's current size, the mode and the aspect-ratio rule:
//
//   mode              width, height mean        aspect rule Free          LockedByWidth / LockedByHeight
//   ByPercent         percent of current size   each axis by its own %    both axes by the width's / height's %
//   ByMaxResolution   largest allowed size      each axis capped alone    if the locked axis exceeds its limit,
//                                                                         scale uniformly down to it; else keep
//   ByPixelSize       size in pixels            exactly width × height    the locked axis takes its value, the
//                                                                         other follows the current aspect ratio
//
// A size that follows from a ratio is rounded to the nearest pixel and is at least 1.
// Scaling samples bilinearly (see texture_processor.h). Package defaults: ByPercent at 100 %
// with a free aspect ratio, which leaves the image as it is.
#pragma once

#include "platform/texproc/step.h"

namespace texproc {

enum class ResizeMode { ByPercent = 0, ByMaxResolution = 1, ByPixelSize = 2 };
enum class AspectRatio { Free = 0, LockedByWidth = 1, LockedByHeight = 2 };

struct ImageSize {
  int width = 0;
  int height = 0;
  friend bool operator==(ImageSize, ImageSize) = default;
};

class ResizeStep : public Step {
 public:
  StepKind kind() const override { return StepKind::Resize; }

  // The size this step gives an image of `current` size. May be invalid (below 1 or above
  // the texture limits) when the settings are; processing then fails.
  ImageSize TargetSize(ImageSize current) const;

  ResizeMode mode = ResizeMode::ByPercent;
  AspectRatio aspectRatio = AspectRatio::Free;
  int width = 100;
  int height = 100;
};

}  // namespace texproc
