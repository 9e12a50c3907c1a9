/*
 * Puts slot items onto the fighter's body and sends texture work back to the fighter.
 * LoadCharacter applies the initial objects and meshes at once and collects the textured items
 * into one batch; later changes come one item at a time from the fighter. Body parts are looked up
 * again on each call, and texture steps do nothing once the fighter is gone.
 */
#include "game/customization/character_customizer.h"

#include <memory>
#include <utility>

#include "game/customization/customizable_items_manager.h"
#include "game/customization/logger.h"
#include "game/customization/player_body_parts.h"
#include "platform/engine/graphics/skinned_mesh_renderer.h"

CharacterCustomizer::CharacterCustomizer(Player& playerCharacter, ItemList initialValues)
    : player(&playerCharacter), defaultValues(std::move(initialValues)) {}

void CharacterCustomizer::Install() {
  // The lambda captures nothing, and a fighter reads the factory in its Start, so only fighters
  // that start after this call get the builder.
  Player::SetCustomizerFactory([](Player& playerCharacter, ItemList initialValues) {
    return std::make_unique<CharacterCustomizer>(playerCharacter, std::move(initialValues));
  });
}

void CharacterCustomizer::LoadCharacter() {
  ItemList textures;
  for (const ItemPtr& item : defaultValues) {
    if (item == nullptr) continue;
    if (item->prefab) SetObject(item);
    // No texture update here: the batch below composes the textured items, colours included.
    if (item->meshObject != nullptr) SetMesh(item, false);
    if (item->texObject != nullptr) textures.push_back(item);
  }
  // Composed once, at the end of the first frame, after every object has set itself up.
  if (Player* fighter = player.Get()) fighter->GenerateTexturesOnNextFrame(std::move(textures));
}

void CharacterCustomizer::SetObject(const ItemPtr& changes) {
  PlayerBodyParts* bodyParts = PlayerBodyParts::Instance();
  if (bodyParts == nullptr) {
    Logger::ShowWarning("CharacterCustomizer: no body-part map to attach {0} to", {changes});
    return;
  }
  bodyParts->SwitchObject(changes);
}

void CharacterCustomizer::SetMesh(const ItemPtr& changes, bool updateTexture) {
  if (changes == nullptr) return;
  PlayerBodyParts* bodyParts = PlayerBodyParts::Instance();
  engine::GameObject* bodyPart = bodyParts != nullptr ? bodyParts->FindBodyPart(changes->customizationType) : nullptr;
  auto* renderer = bodyPart != nullptr ? bodyPart->GetComponent<engine::SkinnedMeshRenderer>() : nullptr;
  // Covers a missing map, a missing body part and a part without a skinned renderer. The texture
  // step below still runs in each case.
  if (renderer == nullptr) {
    Logger::ShowWarning("CharacterCustomizer: no body-part mesh for {0} ({1})", {changes->customizationType, changes});
  } else {
    renderer->SetSharedMesh(changes->meshObject);
  }
  if (updateTexture) UpdateTexture(changes);
}

void CharacterCustomizer::SetTexture(const ItemPtr& changes) {
  if (Player* fighter = player.Get()) fighter->GenerateTexture(changes);
}

void CharacterCustomizer::UpdateTexture(const ItemPtr& changes) {
  Player* fighter = player.Get();
  if (fighter == nullptr || changes == nullptr) return;
  // A colour that does not apply to the new base item keeps its old texture until replaced.
  ItemPtr colour = fighter->GetObject(changes->customizationType, true);
  // With no colour equipped GetObject gives nullptr, which the test answers with false. An
  // equipped colour listing base A regenerates when A arrives, but not when B does.
  if (CustomizableItemsManager::AreItemsMutuallyDependant(colour, changes)) fighter->GenerateTexture(colour);
}
