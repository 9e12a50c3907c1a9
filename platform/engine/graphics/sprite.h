// Sprite: a rectangle of a texture shown as a 2D image (an icon on a button).
//
// A sprite shares its texture; the rectangle is in pixels, from the bottom-left corner,
// like texture coordinates. Content names a sprite by the resource path of an image file:
// loading "Icons/Hair/HairLong" as a sprite gives the whole image as one sprite, sharing
// the texture that loading the same path as a texture gives. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/engine/graphics/texture_2d.h"

namespace engine {

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const Rect&, const Rect&) = default;
};

class Sprite {
 public:
  // The whole of `texture`. Throws std::invalid_argument for a null texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, std::string name = {});
  // A part of `texture`; the rectangle is clipped to the texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, std::string name = {});

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  const Rect& rect() const { return rect_; }

  std::string ToString() const { return name_; }

 private:
  Sprite(std::shared_ptr<Texture2D> texture, Rect rect, std::string name)
      : name_(std::move(name)), texture_(std::move(texture)), rect_(rect) {}

  std::string name_;
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
};

}  // namespace engine
