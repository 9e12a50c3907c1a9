// LayerStep: draws one layer texture over the image being processed.
//
// Placement is a texture transform: the image pixel at texture coordinates (u, v), u left
// to right and v bottom to top, both in [0, 1] across the image, shows the layer at
// (u · tiling.x + offset.x, v · tiling.y + offset.y). With Clamp wrapping the layer's edge
// texels repeat outside [0, 1]; layer art is therefore transparent at its border, and then
// the layer appears exactly in the rectangle where both sampled coordinates lie in [0, 1].
// Repeat tiles the layer; Mirror tiles it reflected.
//
// Blend: the watermark blend covers the image where the layer has coverage, weighted by the
// layer's alpha times the opacity, and leaves the image unchanged where the layer is
// transparent:
//     result = layer · (alpha · opacity) + image · (1 − alpha · opacity)
// (per channel, straight colours; the result's alpha follows the same "over" rule).
//
// Package defaults: no texture (nothing is drawn), tiling (1, 1), offset (0, 0), Clamp,
// watermark blend at opacity kDefaultOpacity = 1 (full strength).
#pragma once

#include "platform/engine/graphics/texture.h"
#include "platform/texproc/step.h"

namespace texproc {

enum class WrapMode { Clamp = 0, Repeat = 1, Mirror = 2 };
enum class BlendMode { Watermark = 0 };

inline constexpr float kDefaultOpacity = 1.0f;

class LayerStep : public Step {
 public:
  StepKind kind() const override { return StepKind::Layer; }

  // Not owned; must outlive the passes that use the step. Null draws nothing.
  const engine::Texture* texture = nullptr;
  Vector2 tiling{1, 1};
  Vector2 offset{0, 0};
  WrapMode wrapMode = WrapMode::Clamp;
  BlendMode blendMode = BlendMode::Watermark;
  // Clamped to [0, 1] when drawn.
  float opacity = kDefaultOpacity;
};

}  // namespace texproc
