// Text, in a header named after it; graphic.h tells how it fits with the rest.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/graphics/color.h"
#include "platform/engine/graphics/sprite.h"
#include "platform/engine/ui/graphic.h"

namespace engine {

class RectTransform;

class Text final : public Cloneable<Text, Graphic> {
 public:
  std::string text;
  int fontSize = 14;
};

}  // namespace engine
