/*
 * Keeps the list of unlocked items and derives locking, unlocking and prize selection from it.
 * Initialize stores the catalogue and fills the list through Populate; a query that arrives
 * earlier makes Set create it from whatever catalogue is there. UnlockItem adds an item, announces
 * it and then does the same for its direct dependants, whereas Populate and TryAddToUnlockedList
 * add silently. Prize selection reads the same list and falls back to a made-up currency prize
 * when nothing suitable is left.
 */
#include "game/customization/rewards_manager.h"

#include <algorithm>
#include <utility>

#include "game/customization/logger.h"
#include "platform/engine/random.h"

namespace {

// Compares pointers, not contents, so a made-up prize never equals a catalogue item with the same
// fields. The search is linear in the length of the list.
bool Contains(const ItemList& list, const ItemPtr& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

ItemList& RewardsManager::Set() {
  if (!unlockedItems.has_value()) Populate();
  return *unlockedItems;
}

const ItemList& RewardsManager::UnlockedItems() { return Set(); }

void RewardsManager::Initialize(ItemList items) {
  allItems = std::move(items);
  Populate();
  ValidateLevelPrizes();
}

void RewardsManager::Populate() {
  if (!unlockedItems.has_value()) unlockedItems.emplace();
  ItemList& unlocked = *unlockedItems;

  // Dependants wait here until all items without a dependency are in. For a catalogue of B (needs
  // A), A, C (needs B), the first loop unlocks A and queues B and C; the second unlocks B and then
  // C. Were C listed before B, it would be tested too early and stay locked.
  ItemList pending;
  for (const ItemPtr& item : allItems) {
    if (item == nullptr || item->unlockType != UnlockType::AlwaysUnlocked) continue;
    if (item->dependency == nullptr) {
      if (!Contains(unlocked, item)) unlocked.push_back(item);
    } else {
      pending.push_back(item);
    }
  }
  // One more pass, no repeat: a dependant that comes before its dependency in the catalogue
  // stays locked until it is unlocked explicitly.
  for (const ItemPtr& item : pending) {
    if (Contains(unlocked, item->dependency) && !Contains(unlocked, item)) unlocked.push_back(item);
  }
}

bool RewardsManager::IsItemLocked(const ItemPtr& item) { return !Contains(Set(), item); }

bool RewardsManager::CanItemBeUnlocked(const ItemPtr& item) {
  if (item == nullptr) return false;
  const ItemList& unlocked = Set();
  if (Contains(unlocked, item)) return false;
  if (item->dependency == nullptr) return true;
  return Contains(unlocked, item->dependency);
}

bool RewardsManager::TryAddToUnlockedList(const ItemPtr& item) {
  if (item == nullptr) return false;
  ItemList& unlocked = Set();
  if (Contains(unlocked, item)) return false;
  unlocked.push_back(item);
  return true;
}

void RewardsManager::UnlockItem(const ItemPtr& item) {
  // The dependency check comes first because TryAddToUnlockedList does not look at dependencies.
  // The item is in the set before the event is raised, so handlers already see it as unlocked.
  if (!CanItemBeUnlocked(item) || !TryAddToUnlockedList(item)) return;
  OnItemUnlocked(item);
  UnlockDependantItems(item);
}

void RewardsManager::OnItemUnlocked(const ItemPtr& item) {
  Logger::ShowLog("Item {0} unlocked", {item}, true);
  ItemUnlocked.Raise(item);
}

void RewardsManager::UnlockDependantItems(const ItemPtr& parent) {
  if (parent == nullptr) return;
  // A snapshot: a handler of ItemUnlocked may re-initialise the manager with a new list.
  const ItemList items = allItems;
  for (const ItemPtr& item : items) {
    if (item == nullptr || item->dependency != parent || item->unlockType != UnlockType::AlwaysUnlocked) continue;
    // An item listed twice in the catalogue is announced once, since the second attempt to add it
    // returns false.
    if (TryAddToUnlockedList(item)) OnItemUnlocked(item);
  }
}

void RewardsManager::ConsumeItem(const ItemPtr& prizeItem) {
  if (!levelPrizes.has_value() || prizeItem == nullptr) return;
  auto it = std::find(levelPrizes->begin(), levelPrizes->end(), prizeItem);
  if (it == levelPrizes->end()) return;
  // The amounts are read before the erase below, because prizeItem may refer to the very list
  // entry that the erase overwrites. A made-up prize is not in the list and never gets this far.
  if (prizeItem->prizeType == PrizeType::SoftCurrency) lastSoftCurrencyValue = prizeItem->prizeValue;
  if (prizeItem->prizeType == PrizeType::HardCurrency) lastHardCurrencyValue = prizeItem->prizeValue;
  levelPrizes->erase(it);
}

ItemPtr RewardsManager::GetNextLevelPrize() {
  if (levelPrizes.has_value()) {
    for (const ItemPtr& prize : *levelPrizes) {
      // Nothing is removed here, so repeated calls return the same prize until it is unlocked or
      // consumed.
      if (prize != nullptr && IsItemLocked(prize)) return prize;
    }
  }
  return CreateCurrencyReward(PrizeType::SoftCurrency);
}

ItemPtr RewardsManager::GetRandomUnlockableItem(UnlockType unlockType, PrizeType prizeType) {
  ItemList candidates;
  for (const ItemPtr& item : allItems) {
    if (item == nullptr || !IsItemLocked(item) || !CanItemBeUnlocked(item)) continue;
    if (unlockType != UnlockType::AlwaysUnlocked && item->unlockType != unlockType) continue;
    if (prizeType != PrizeType::None && item->prizeType != prizeType) continue;
    candidates.push_back(item);
  }
  // Must precede the draw, which would otherwise index into an empty list. With three candidates
  // the draw is Range(0, 3), and the indexing relies on the upper bound being excluded.
  if (candidates.empty()) return CreateCurrencyReward(PrizeType::SoftCurrency);
  const int index = engine::Random::Range(0, static_cast<int>(candidates.size()));
  return candidates[static_cast<std::size_t>(index)];
}

ItemPtr RewardsManager::CreateCurrencyReward(PrizeType currency) const {
  auto prize = std::make_shared<ItemSO>();
  const bool soft = currency == PrizeType::SoftCurrency;
  prize->description = soft ? "Gold" : "Gems";
  prize->SetName(prize->description);
  prize->icon = soft ? softCurrencyDefaultSprite : hardCurrencyDefaultSprite;
  prize->colorValue = prize->icon != nullptr ? engine::Color(1.0f, 1.0f, 1.0f, 1.0f) : engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
  prize->prizeType = currency;
  const std::int32_t last = soft ? lastSoftCurrencyValue : lastHardCurrencyValue;
  // A last amount of 250 is offered again as 250, while zero or a negative amount gives 10.
  prize->prizeValue = last > 0 ? last : 10;
  return prize;
}

void RewardsManager::ValidateLevelPrizes() const {
  if (!levelPrizes.has_value()) {
    Logger::ShowLog("Level Prizes are not set up.", {}, true);
    return;
  }
  for (const ItemPtr& prize : *levelPrizes) {
    if (prize != nullptr && prize->unlockType != UnlockType::LevelReward) {
      Logger::ShowLog("{0}'s unlock type is not set up as level reward. Are you sure it's supposed to be a reward for level?",
                      {prize}, true);
    }
  }
}
