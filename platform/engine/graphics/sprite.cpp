/*
 * Creates sprites that share a texture and cover the whole of it or a clipped part.
 */
#include "platform/engine/graphics/sprite.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, std::string name) {
  if (texture == nullptr) throw std::invalid_argument("a sprite needs a texture");
  // The size has to be read before the texture pointer is moved into the sprite.
  const Rect whole{0.0f, 0.0f, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  return std::shared_ptr<Sprite>(new Sprite(std::move(texture), whole, std::move(name)));
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, std::string name) {
  if (texture == nullptr) throw std::invalid_argument("a sprite needs a texture");
  const float w = static_cast<float>(texture->width());
  const float h = static_cast<float>(texture->height());
  Rect clipped;
  clipped.x = std::clamp(rect.x, 0.0f, w);
  clipped.y = std::clamp(rect.y, 0.0f, h);
  // The width is limited by what remains right of the clamped x. On a texture 64 wide, x = 50 and
  // width = 30 give width 14, and x = 80 gives x = 64 with width 0, an empty sprite and no error.
  clipped.width = std::clamp(rect.width, 0.0f, w - clipped.x);
  clipped.height = std::clamp(rect.height, 0.0f, h - clipped.y);
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<Sprite>(new Sprite(std::move(texture), clipped, std::move(name)));
}

}  // namespace engine
