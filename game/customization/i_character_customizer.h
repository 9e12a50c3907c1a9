// ICharacterCustomizer: what the fighter asks of its appearance builder.
//
// The fighter (Player) makes one builder at its start-up, through the factory installed
// with Player::SetCustomizerFactory, hands it its initial slot items and owns it from then
// on. The builder puts an item's attached object, mesh and texture in place; the fighter
// decides which items go where. Until a factory is installed the fighter has no builder:
// it still stores equipped items, raises its events and drives the texture generators, but
// nothing replaces objects or meshes.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "game/customization/item_so.h"

class Player;

class ICharacterCustomizer {
 public:
  virtual ~ICharacterCustomizer() = default;

  // Builds the fighter from its initial items: objects and meshes at once, textures through
  // one deferred generation (Player::GenerateTexturesOnNextFrame).
  virtual void LoadCharacter() = 0;
  // Replaces the attached object of the item's slot with an instance of its template.
  virtual void SetObject(const ItemPtr& changes) = 0;
  // Replaces the body-part mesh of the item's slot; with `updateTexture`, regenerates the
  // texture of the equipped colour that applies to the new base item.
  virtual void SetMesh(const ItemPtr& changes, bool updateTexture) = 0;
  // Regenerates the texture the item belongs to.
  virtual void SetTexture(const ItemPtr& changes) = 0;
  // Regenerates the texture of the equipped colour that applies to a new base item.
  virtual void UpdateTexture(const ItemPtr& changes) = 0;
};

// Makes the builder of `playerCharacter` from its initial slot items (in slot order).
using CharacterCustomizerFactory =
    std::function<std::unique_ptr<ICharacterCustomizer>(Player& playerCharacter, ItemList initialValues)>;
