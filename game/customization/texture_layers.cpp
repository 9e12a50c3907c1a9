/*
 * Fills in the settings of resize and layer steps that the caller owns; layers set up here differ
 * in placement and opacity.
 */
#include "game/customization/texture_layers.h"

namespace texture_layers {

void ConfigureResize(texproc::ResizeStep& step) {
  step.mode = texproc::ResizeMode::ByPixelSize;
  step.aspectRatio = texproc::AspectRatio::LockedByWidth;
  step.width = kTextureWidth;
}

void ConfigureLayer(texproc::LayerStep& step, texproc::Vector2 tiling, texproc::Vector2 offset, float opacity) {
  step.tiling = tiling;
  step.offset = offset;
  // Repeating instead of clamping would tile the layer across the atlas.
  step.wrapMode = texproc::WrapMode::Clamp;
  step.blendMode = texproc::BlendMode::Watermark;
  step.opacity = opacity;
}

}  // namespace texture_layers
