// The texture atlas of the fighter's composed textures, shared by the two generators.
//
// Both textures start from the base skin resized by pixel size to 1024 pixels wide (the
// height follows the base's aspect ratio). Each layer is placed by a texture transform: the
// target at (u, v) shows the layer at (u · tiling.x + offset.x, v · tiling.y + offset.y), u
// left to right and v bottom to top, so with clamped wrapping (and layer art transparent at
// its border) a layer lands in the rectangle where both coordinates lie in [0, 1]:
//
//   skin      eyes      (8, 8)  (0, -4)    [0, 0.125] x [0.5, 0.625]
//             hair      (4, 16) (-1, -15)  [0.25, 0.5] x [0.9375, 1]
//             face      (2, 2)  (0, -1)    [0, 0.5] x [0.5, 1]
//             front     (4, 2)  (-2, -1)   [0.5, 0.75] x [0.5, 1]      tattoo, 0.58
//             back      (4, 2)  (-3, -1)   [0.75, 1] x [0.5, 1]        tattoo, 0.58
//             left arm  (4, 4)  (0, -1)    [0, 0.25] x [0.25, 0.5]     tattoo, 0.58
//             right arm (4, 4)  (0, 0)     [0, 0.25] x [0, 0.25]       tattoo, 0.58
//   clothing  shirt     (2, 2)  (0, -1)    [0, 0.5] x [0.5, 1]
//             trousers  (2, 2)  (-1, -1)   [0.5, 1] x [0.5, 1]
//             gloves    (2, 2)  (0, 0)     [0, 0.5] x [0, 0.5]
//             shoes     (2, 2)  (-1, 0)    [0.5, 1] x [0, 0.5]
#pragma once

#include <memory>

#include "platform/engine/graphics/render_texture.h"
#include "platform/engine/graphics/texture.h"
#include "platform/texproc/layer_step.h"
#include "platform/texproc/resize_step.h"

namespace texture_layers {

inline constexpr int kTextureWidth = 1024;
inline constexpr float kTattooOpacity = 0.58f;

// Resize by pixel size, locked by width, 1024 wide.
void ConfigureResize(texproc::ResizeStep& step);
// Clamped wrapping, watermark blend, the given placement and opacity.
void ConfigureLayer(texproc::LayerStep& step, texproc::Vector2 tiling, texproc::Vector2 offset,
                    float opacity = texproc::kDefaultOpacity);

}  // namespace texture_layers
