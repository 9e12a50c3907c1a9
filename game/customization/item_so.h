// ItemSO: one customization item, an authored asset shared read-only by the catalogue, the
// fighter, the rewards manager and the screen.
//
// An item is a *colour* when `applicableOnObjects` names at least one item (the base items
// of the same slot it can be applied to); every other item is a *base item* of its slot.
// Items are compared by identity: two handles to the same asset are the same item.
//
// Ownership: loaded items are owned by the asset cache and live as long as the game; the
// currency prizes that the rewards manager makes up are owned by whoever asked for them.
// Main thread only, like the engine objects they refer to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/customization/base_scriptable_object.h"
#include "game/customization/customization_type.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/color.h"
#include "platform/engine/graphics/mesh.h"
#include "platform/engine/graphics/sprite.h"
#include "platform/engine/graphics/texture_2d.h"
#include "platform/engine/ref.h"

class ItemSO;
using ItemPtr = std::shared_ptr<ItemSO>;
using ItemList = std::vector<ItemPtr>;

class ItemSO : public BaseScriptableObject {
 public:
  // The body slot the item belongs to.
  CustomizationType customizationType = CustomizationType::None;
  // Which fighter gender may wear it; Both = any.
  Gender gender = Gender::Both;
  // For a Both item: the gender for which it is its slot's default choice; Both = none.
  Gender defaultGender = Gender::Both;
  // True: the item's texture is a layer of the clothing texture; false: of the skin texture.
  bool isClothing = false;
  // Non-empty makes the item a colour: the base items of its slot it can be applied to.
  ItemList applicableOnObjects;
  // The texture layer the item contributes; may be empty.
  std::shared_ptr<engine::Texture2D> texObject;
  // The mesh that replaces the slot's body-part mesh; may be empty.
  std::shared_ptr<engine::Mesh> meshObject;
  // The template of the object that replaces the slot's attached object; may be empty.
  engine::Ref<engine::GameObject> prefab;
  // Tint of the item's icon on its button.
  engine::Color colorValue;
  // Icon shown on the item's button.
  std::shared_ptr<engine::Sprite> icon;
  // The item that must be unlocked before this one; may be empty.
  ItemPtr dependency;
  // Display text; "Gold" or "Gems" for made-up currency prizes.
  std::string description;
  UnlockType unlockType = UnlockType::AlwaysUnlocked;
  PrizeType prizeType = PrizeType::None;
  // Amount of currency for currency prizes.
  std::int32_t prizeValue = 0;
  // Authored flag; nothing in the game reads it.
  bool consumable = false;
};
