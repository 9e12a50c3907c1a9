// CharacterSO: a character description asset with the fighter's appearance fields, so that
// the texture generators can compose a look without a fighter in the scene.
#pragma once

#include <memory>

#include "game/customization/base_scriptable_object.h"
#include "game/customization/item_slots.h"
#include "game/customization/item_so.h"
#include "platform/engine/graphics/render_texture.h"

// The nineteen slots come from ItemSlots, in the fighter's slot order.
class CharacterSO : public BaseScriptableObject, public ItemSlots {
 public:
  std::shared_ptr<engine::RenderTexture> skinRenderTexture;
  std::shared_ptr<engine::RenderTexture> clothingRenderTexture;
  float strongSlider = 0.0f;
  float fatSlider = 0.0f;
};
