/*
 * Loads the item list, answers slot queries from it, and forwards equip and lock requests to the
 * fighter and the rewards manager. Start fills the list before the rewards manager receives it,
 * and sets Instance before raising InstanceCreated, so handlers can query at once. Both slot
 * queries go through Collect, which prefers an authored override list to filtering.
 */
#include "game/customization/customizable_items_manager.h"

#include <algorithm>

#include "game/customization/logger.h"
#include "game/customization/player.h"
#include "game/customization/rewards_manager.h"
#include "platform/engine/assets/assets.h"
#include "platform/engine/game_object.h"

Player* CustomizableItemsManager::PlayerCharacter() const { return playerCharacter_.Get(); }

RewardsManager* CustomizableItemsManager::RewardsManager() const { return rewardsManager_.Get(); }

void CustomizableItemsManager::Start() {
  Populate();

  playerCharacter_ = engine::Object::FindObjectOfType<Player>();

  // Within this class the plain name RewardsManager finds the member function, so the leading ::
  // is needed to name the type.
  rewardsManager_ = engine::Object::FindObjectOfType<::RewardsManager>();
  if (::RewardsManager* rewards = rewardsManager_.Get()) rewards->Initialize(allItems);

  // The first catalogue stays for the whole run; a later one has done its loading (and
  // re-initialised the rewards manager) and now removes itself.
  if (CustomizableItemsManager* existing = Instance(); existing != nullptr && existing != this) {
    engine::Object::Destroy(gameObject());
    // Leaving here keeps instance_ on the first catalogue and InstanceCreated from being raised
    // again.
    return;
  }
  instance_ = this;
  engine::Object::DontDestroyOnLoad(gameObject());
  InstanceCreated.Raise();
}

void CustomizableItemsManager::Populate() {
  // Starting from a fresh list means that a missing loader leaves the catalogue empty rather than
  // holding earlier items.
  allItems = ItemList();
  FolderLoader* loader = config.Get();
  if (loader == nullptr) {
    Logger::ShowError("FolderLoader was not set", {}, true);
    return;
  }
  for (const std::string& path : loader->filePaths) {
    // A path that names no item is skipped without a word: the list is authored data and
    // the catalogue works with whatever it could load.
    if (ItemPtr item = engine::Assets::Load<ItemSO>(path)) allItems.push_back(std::move(item));
  }
  if (allItems.empty()) Logger::ShowError("Could not load ItemSOs from folders", {}, true);
}

// Slots without a case, such as Feet or Torso, give nullptr and are filtered from the catalogue.
// Collect treats an empty override list the same way.
const ItemList* CustomizableItemsManager::OverrideList(CustomizationType type, bool isColor) const {
  switch (type) {
    case CustomizationType::Eyes: return isColor ? nullptr : &Eyes;
    case CustomizationType::FaceDetails: return isColor ? nullptr : &Faces;
    case CustomizationType::HairStyle: return isColor ? &HairColors : &HairObjects;
    case CustomizationType::Hands: return isColor ? &GlovesColor : &GlovesA;
    case CustomizationType::Head: return isColor ? nullptr : &Heads;
    case CustomizationType::Legs: return isColor ? &PantsColor : &Pants;
    case CustomizationType::Lips: return isColor ? nullptr : &Lips;
    case CustomizationType::Skin: return isColor ? nullptr : &Skins;
    case CustomizationType::TattooBack: return isColor ? nullptr : &BackTattoos;
    case CustomizationType::TattooFront: return isColor ? nullptr : &FrontTattoos;
    default: return nullptr;
  }
}

// For Legs base items, two entries in Pants are the whole answer even if allItems holds five; with
// Pants empty, the five are returned.
ItemList CustomizableItemsManager::Collect(CustomizationType type, bool isColor) const {
  if (const ItemList* override = OverrideList(type, isColor); override != nullptr && !override->empty()) {
    // Override entries are returned as authored, with no check of their slot, their kind or null.
    return *override;
  }
  ItemList result;
  for (const ItemPtr& item : allItems) {
    if (item != nullptr && item->customizationType == type && IsColor(*item) == isColor) result.push_back(item);
  }
  return result;
}

ItemList CustomizableItemsManager::GetItemsOfType(CustomizationType type) const { return Collect(type, false); }

ItemList CustomizableItemsManager::GetColorsForType(CustomizationType type) const { return Collect(type, true); }

bool CustomizableItemsManager::AreItemsMutuallyDependant(const ItemPtr& item1, const ItemPtr& item2) {
  if (item1 == nullptr || item2 == nullptr) return false;
  if (item1->customizationType != item2->customizationType) return false;
  const bool firstIsColor = IsColor(*item1);
  // Two colours or two base items never depend on each other. Past this line exactly one is a
  // colour, so firstIsColor alone tells which argument plays which part.
  if (firstIsColor == IsColor(*item2)) return false;
  const ItemSO& colour = firstIsColor ? *item1 : *item2;
  const ItemPtr& base = firstIsColor ? item2 : item1;
  // The search compares handles, so a different asset with equal fields does not match.
  return std::find(colour.applicableOnObjects.begin(), colour.applicableOnObjects.end(), base) !=
         colour.applicableOnObjects.end();
}

ItemPtr CustomizableItemsManager::GetEquippedItem(CustomizationType itemType, bool isColor, bool /*isPlayer*/) const {
  Player* player = PlayerCharacter();
  // The result is also nullptr when the fighter has no item of that slot and kind.
  return player != nullptr ? player->GetObject(itemType, isColor) : nullptr;
}

bool CustomizableItemsManager::IsItemLocked(const ItemPtr& item) const {
  ::RewardsManager* rewards = RewardsManager();
  return rewards != nullptr && rewards->IsItemLocked(item);
}

void CustomizableItemsManager::ApplyChangesToGameCharacter(const ItemPtr& changes, bool /*isPlayer*/) {
  // The fighter replaces only slots that already hold an item of the same type and kind, so a
  // change that matches none has no effect.
  if (Player* player = PlayerCharacter()) player->UpdatePlayer(changes, false);
}
