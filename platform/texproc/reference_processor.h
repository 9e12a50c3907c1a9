// ReferenceProcessor: the straightforward per-pixel floating-point form of texture
// processing, the yardstick that the optimised TextureProcessor is checked and measured
// against.
//
// It computes the same thing by the book: every output pixel of every step is sampled
// bilinearly in premultiplied floating point at the transformed coordinate, wrapped by the
// layer's wrap mode, and blended over the image; nothing is clipped or cached. Results
// agree with TextureProcessor within a few levels per channel (the optimised path works in
// 8-bit premultiplied steps with 7-bit filter weights). Slow by design; not for game use.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/engine/graphics/color32.h"
#include "platform/engine/graphics/texture.h"
#include "platform/texproc/resize_step.h"
#include "platform/texproc/step.h"

namespace texproc {

struct ProcessedImage {
  ImageSize size;
  std::vector<engine::Color32> pixels;  // bottom row first, straight alpha
};

class ReferenceProcessor {
 public:
  // The source run through the enabled steps in order; nothing when a resize step gives an
  // invalid size.
  static std::optional<ProcessedImage> Process(const engine::Texture& source, std::span<const Step* const> steps);
};

}  // namespace texproc
