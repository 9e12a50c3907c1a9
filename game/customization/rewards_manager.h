// RewardsManager: which customization items the player may use, and the prizes.
//
// The unlocked set is computed from the catalogue at every start-up (nothing is stored):
// every AlwaysUnlocked item without a dependency, then, in one further pass in catalogue
// order, every AlwaysUnlocked item whose dependency is unlocked by then, so a chain of
// dependencies unlocks only when each link comes after its dependency in the catalogue.
// Later unlocks come from the game's flow (UnlockItem), each raising ItemUnlocked, and pull
// in the unlocked item's direct AlwaysUnlocked dependants. An item is locked exactly when it
// is not in the set; nothing ever leaves the set during a run.
//
// Prizes: the authored level prize list is handed out in order (GetNextLevelPrize), a random
// unlockable item can be drawn through the engine's seedable random source, and when no
// item is left the manager makes up a currency prize ("Gold" or "Gems") that belongs to the
// caller.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/event.h"
#include "game/customization/customization_type.h"
#include "game/customization/item_so.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/graphics/sprite.h"
#include "platform/engine/ref.h"

class CustomizableItemsManager;

class RewardsManager : public engine::Behaviour {
 public:
  // The catalogue list, given by Initialize (shared with the catalogue).
  ItemList allItems;
  // The level prizes in hand-out order; entries leave the list when consumed. May be absent.
  std::optional<ItemList> levelPrizes;
  // Amounts of the made-up currency prizes; a consumed currency prize updates them.
  std::int32_t lastHardCurrencyValue = 0;
  std::int32_t lastSoftCurrencyValue = 0;
  // Icons of the made-up currency prizes.
  std::shared_ptr<engine::Sprite> softCurrencyDefaultSprite;
  std::shared_ptr<engine::Sprite> hardCurrencyDefaultSprite;
  // The unlocked set, in unlock order; absent until first needed.
  std::optional<ItemList> unlockedItems;
  // Cached catalogue reference; nothing here needs it.
  engine::Ref<CustomizableItemsManager> _itemsManager;

  // Raised for every item that becomes unlocked after the set was computed.
  base::Event<ItemPtr> ItemUnlocked;

  // The unlocked set, computed first if it does not exist yet.
  const ItemList& UnlockedItems();

  // Stores the catalogue list, adds to the unlocked set what it now allows (an existing set
  // is kept) and checks the level prize list.
  void Initialize(ItemList items);
  // Computes the unlocked set (creating it when absent; an existing set is only added to).
  void Populate();

  // True when the item is not in the unlocked set (absent items and made-up prizes included).
  bool IsItemLocked(const ItemPtr& item);
  // False for an absent or already unlocked item; else whether its dependency (if any) is
  // unlocked.
  bool CanItemBeUnlocked(const ItemPtr& item);
  // Adds the item unless it is already unlocked; true when it was added. Raises nothing.
  bool TryAddToUnlockedList(const ItemPtr& item);
  // Unlocks the item and its direct AlwaysUnlocked dependants, raising ItemUnlocked for
  // each; does nothing when the item cannot be unlocked.
  void UnlockItem(const ItemPtr& item);
  // Takes a handed-out prize off the level prize list; a currency prize sets the amount of
  // later made-up prizes of its currency.
  void ConsumeItem(const ItemPtr& prizeItem);
  // The first locked entry of the level prize list, or a made-up soft-currency prize.
  ItemPtr GetNextLevelPrize();
  // A random locked, unlockable item of that unlock type (AlwaysUnlocked: any) and prize
  // type (None: any), or a made-up soft-currency prize when there is none. Does not unlock.
  ItemPtr GetRandomUnlockableItem(UnlockType unlockType, PrizeType prizeType);
  ItemPtr GetRandomUnlockableItem(UnlockType unlockType) { return GetRandomUnlockableItem(unlockType, PrizeType::None); }
  ItemPtr GetRandomUnlockableItem(PrizeType prizeType) {
    return GetRandomUnlockableItem(UnlockType::AlwaysUnlocked, prizeType);
  }
  // A new currency prize owned by the caller: "Gold" for SoftCurrency, "Gems" otherwise.
  ItemPtr CreateCurrencyReward(PrizeType currency) const;

  // Logs the unlock (authoring-only) and raises ItemUnlocked.
  void OnItemUnlocked(const ItemPtr& item);
  // Unlocks the AlwaysUnlocked items whose dependency is `parent` (direct dependants only).
  void UnlockDependantItems(const ItemPtr& parent);

 private:
  ItemList& Set();
  void ValidateLevelPrizes() const;
};
