#include "game/customization/player.h"

#include <utility>

#include "game/customization/customizable_items_manager.h"
#include "game/customization/rewards_manager.h"

namespace {

CharacterCustomizerFactory& FactorySlot() {
  static CharacterCustomizerFactory factory;
  return factory;
}

bool SameKind(const ItemSO& a, const ItemSO& b) {
  return CustomizableItemsManager::IsColor(a) == CustomizableItemsManager::IsColor(b);
}

}  // namespace

Player::Player() = default;
Player::~Player() = default;

void Player::SetCustomizerFactory(CharacterCustomizerFactory factory) { FactorySlot() = std::move(factory); }

const CharacterCustomizerFactory& Player::CustomizerFactory() { return FactorySlot(); }

void Player::Start() {
  for (TextureGenerator* generator : GetComponents<TextureGenerator>()) {
    if (generator->ComposesClothing()) {
      if (!clothingGenerator) clothingGenerator = generator;
    } else if (!skinGenerator) {
      skinGenerator = generator;
    }
  }

  ItemList initialItems;
  for (Slot slot : _allFields) {
    if (this->*slot != nullptr) initialItems.push_back(this->*slot);
  }

  if (const CharacterCustomizerFactory& factory = CustomizerFactory()) {
    customizer_ = factory(*this, initialItems);
    if (customizer_ != nullptr) {
      customizer_->LoadCharacter();
      return;
    }
  }
  // Without a builder nothing replaces objects or meshes, but the fighter still shows its
  // look: the first textures are composed as the builder would have asked for them.
  ItemList textures;
  for (const ItemPtr& item : initialItems) {
    if (item->texObject != nullptr) textures.push_back(item);
  }
  GenerateTexturesOnNextFrame(std::move(textures));
}

void Player::UpdatePlayer(const ItemPtr& changes, bool sendFeedback) {
  if (changes == nullptr) return;
  for (Slot slot : _allFields) {
    const ItemPtr& current = this->*slot;
    if (current != nullptr && current->customizationType == changes->customizationType &&
        SameKind(*current, *changes)) {
      UpdatePlayer(slot, changes, sendFeedback);
    }
  }
}

void Player::UpdatePlayer(Slot slot, const ItemPtr& changes, bool sendFeedback) {
  if (slot == nullptr || changes == nullptr) return;
  // Keep the item alive through the steps below even if a handler replaces the slot again.
  const ItemPtr item = changes;
  this->*slot = item;
  if (customizer_ != nullptr) {
    if (item->prefab) customizer_->SetObject(item);
    if (item->meshObject != nullptr) customizer_->SetMesh(item, true);
  }
  if (item->texObject != nullptr) GenerateTexture(item);
  if (sendFeedback) PlayerUpdated.Raise(item);
}

ItemPtr Player::GetObject(CustomizationType itemType, bool isColor) const {
  for (Slot slot : _allFields) {
    const ItemPtr& current = this->*slot;
    if (current != nullptr && current->customizationType == itemType &&
        CustomizableItemsManager::IsColor(*current) == isColor) {
      return current;
    }
  }
  return nullptr;
}

void Player::ChangePhysique(Gender newGender) {
  gender = newGender;
  for (Slot slot : _allFields) {
    const ItemPtr originalItem = this->*slot;
    if (originalItem == nullptr || originalItem->gender == gender) continue;
    if (originalItem->gender == Gender::Both) {
      if (originalItem->defaultGender != Gender::Both && originalItem->defaultGender != gender) {
        UpdatePlayer(slot, GetGenderDefault(originalItem), true);
      }
    } else {
      UpdatePlayer(slot, GetItemEquivalentForGender(originalItem), true);
    }
  }
  PlayerGenderChanged.Raise(gender);
}

ItemPtr Player::FindReplacement(const ItemPtr& originalItem, bool requireDefaultGender) const {
  const CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
  if (originalItem == nullptr || catalogue == nullptr) return originalItem;
  RewardsManager* rewards = catalogue->RewardsManager();
  for (const ItemPtr& candidate : catalogue->GetAllItems()) {
    if (candidate == nullptr) continue;
    // Locked items are never handed out by a switch; without a rewards manager nothing is locked.
    if (rewards != nullptr && rewards->IsItemLocked(candidate)) continue;
    if (candidate->gender != Gender::Both && candidate->gender != gender) continue;
    if (candidate->customizationType != originalItem->customizationType) continue;
    if (!SameKind(*candidate, *originalItem)) continue;
    if (requireDefaultGender && candidate->defaultGender != gender) continue;
    return candidate;
  }
  return originalItem;
}

ItemPtr Player::GetGenderDefault(const ItemPtr& originalItem) const { return FindReplacement(originalItem, true); }

ItemPtr Player::GetItemEquivalentForGender(const ItemPtr& originalItem) const {
  return FindReplacement(originalItem, false);
}

void Player::GenerateTexture(const ItemPtr& item) {
  if (item == nullptr) return;
  // The base skin is the source of both compositions: recomposing only the texture its flag
  // selects would leave the old skin tone under the garments of the other.
  if (item == skinTexture) {
    if (TextureGenerator* clothing = clothingGenerator.Get()) clothing->GenerateTexture(*this);
    if (TextureGenerator* skin = skinGenerator.Get()) skin->GenerateTexture(*this);
    return;
  }
  // Each generator composes only for the items that belong to it, so exactly one acts.
  if (TextureGenerator* clothing = clothingGenerator.Get()) clothing->GenerateTexture(*this, item->isClothing);
  if (TextureGenerator* skin = skinGenerator.Get()) skin->GenerateTexture(*this, item->isClothing);
}

void Player::GenerateTexturesOnNextFrame(ItemList textures) {
  if (generateTexturesOnNextFrame) return;
  generateTexturesOnNextFrame = StartCoroutine(GenerateTexturesAtEndOfFrame(std::move(textures)));
}

engine::Routine Player::GenerateTexturesAtEndOfFrame(ItemList textures) {
  co_await engine::EndOfFrame{};
  for (const ItemPtr& item : textures) GenerateTexture(item);
}
