// Image, in a header named after it; graphic.h tells how it fits with the rest.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/graphics/color.h"
#include "platform/engine/graphics/sprite.h"
#include "platform/engine/ui/graphic.h"

namespace engine {

class RectTransform;

class Image final : public Cloneable<Image, Graphic> {
 public:
  std::shared_ptr<Sprite> sprite;
};

}  // namespace engine
