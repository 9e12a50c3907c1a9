/*
 * Builds a render target by handing its size to Texture, which checks it and allocates the pixels.
 */
#include "platform/engine/graphics/render_texture.h"

namespace engine {

RenderTexture::RenderTexture(int width, int height) : Texture(width, height) {}

}  // namespace engine
