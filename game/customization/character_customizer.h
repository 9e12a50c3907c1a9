// CharacterCustomizer: the fighter's appearance builder. It turns an equipped item into
// the fighter's visible body: an attached object (a hair style) replaces the one hanging
// under the slot's attachment point, a mesh replaces the slot's body-part mesh, and a
// texture layer is recomposed by the fighter's texture generators.
//
// The fighter makes one at its start-up (through the factory Install() puts in place),
// hands it its initial slot items and owns it. Body parts are found through
// PlayerBodyParts::Instance, the fighter's model.
//
// Main thread only.
#pragma once

#include "game/customization/i_character_customizer.h"
#include "game/customization/item_so.h"
#include "game/customization/player.h"
#include "platform/engine/ref.h"

class CharacterCustomizer final : public ICharacterCustomizer {
 public:
  CharacterCustomizer(Player& playerCharacter, ItemList initialValues);

  // Makes every fighter build itself with a CharacterCustomizer (Player::SetCustomizerFactory).
  static void Install();

  // The fighter it builds (empty once the fighter is gone) and its initial slot items.
  engine::Ref<Player> player;
  ItemList defaultValues;

  void LoadCharacter() override;
  void SetObject(const ItemPtr& changes) override;
  void SetMesh(const ItemPtr& changes, bool updateTexture) override;
  void SetTexture(const ItemPtr& changes) override;
  void UpdateTexture(const ItemPtr& changes) override;
};
