/*
 * Tests which catalogue items count as unlocked and which prize is offered next, by driving a
 * RewardsManager on a fresh game object. Cases build their items in memory and hand them over
 * through Initialize or by writing the manager's fields directly. Initialize or the first query
 * computes the unlocked set, UnlockItem and ConsumeItem then change that set or the prize list,
 * and the getters show the result. Random picks use the engine's shared generator, so it is seeded
 * before any draw whose outcome is compared.
 */
#include "game/customization/rewards_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "customization_fixture.h"
#include "platform/engine/random.h"

namespace customization_testing {
namespace {

using Strings = std::vector<std::string>;
using RewardsTest = CustomizationTest;

// The defaults describe an item that start-up unlocks by itself: AlwaysUnlocked and free of any
// dependency. A dependency is passed as a pointer, so the parent has to be made before its child.
ItemPtr MakeItem(std::string name, UnlockType unlock = UnlockType::AlwaysUnlocked, ItemPtr dependency = nullptr,
                 PrizeType prize = PrizeType::None, int value = 0) {
  auto item = std::make_shared<ItemSO>();
  item->SetName(std::move(name));
  item->unlockType = unlock;
  item->dependency = std::move(dependency);
  item->prizeType = prize;
  item->prizeValue = value;
  return item;
}

// The component belongs to its new game object, so callers do not delete the pointer. Loops call
// this once per case, which keeps unlocks from one case out of the next.
RewardsManager* NewManager() { return engine::GameObject::Create("RewardsManager")->AddComponent<RewardsManager>(); }

TEST_F(RewardsTest, DependencyChainsUnlockAtStartOnlyInCatalogueOrder) {
  ItemPtr a = MakeItem("A");
  ItemPtr b = MakeItem("B", UnlockType::AlwaysUnlocked, a);
  ItemPtr c = MakeItem("C", UnlockType::AlwaysUnlocked, b);
  ItemPtr prize = MakeItem("Prize", UnlockType::Prize);
  // AlwaysUnlocked is not enough here: the dependency is a Prize item, which start-up leaves
  // locked, so this item is missing from the expected lists.
  ItemPtr afterPrize = MakeItem("AfterPrize", UnlockType::AlwaysUnlocked, prize);

  struct Case {
    const char* label;
    ItemList catalogue;
    Strings unlocked;
  };
  // Dependants are visited once, in catalogue order. In A, C, B the manager meets C while B is
  // still locked and does not come back to it, so the result is A and B.
  const Case cases[] = {
      {"A, B, C", {a, b, c, prize, afterPrize}, {"A", "B", "C"}},
      {"A, C, B", {a, c, b, prize, afterPrize}, {"A", "B"}},
      // Items without a dependency are unlocked by the first pass wherever they stand.
      {"C, B, A", {c, b, a}, {"A", "B"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    RewardsManager* rewards = NewManager();
    int raised = 0;
    // Subscribed before Initialize, since a later subscription would miss an event raised during
    // start-up and the zero below would prove nothing.
    rewards->ItemUnlocked.Subscribe([&](const ItemPtr&) { ++raised; });
    rewards->Initialize(test.catalogue);
    EXPECT_EQ(Names(rewards->UnlockedItems()), test.unlocked);
    EXPECT_EQ(raised, 0);
    // The last catalogue leaves the prize out, so this also shows that an item the manager was not
    // given counts as locked.
    EXPECT_TRUE(rewards->IsItemLocked(prize));
  }
}

TEST_F(RewardsTest, UnlockingAnItemUnlocksItsDirectAlwaysUnlockedDependants) {
  ItemPtr gold = MakeItem("GoldGloves", UnlockType::LevelReward);
  ItemPtr pink = MakeItem("PinkGloves", UnlockType::AlwaysUnlocked, gold);
  // Shares its dependency with the pink gloves and differs only in unlock type, so it shows that
  // the type decides who follows the parent.
  ItemPtr shop = MakeItem("ShopGloves", UnlockType::StoreItem, gold);
  ItemPtr grandchild = MakeItem("Grandchild", UnlockType::AlwaysUnlocked, pink);
  // The grandchild comes first, so the start-up pass cannot unlock it after its parent.
  RewardsManager* rewards = NewManager();
  rewards->Initialize({grandchild, gold, pink, shop});
  Strings unlocked;
  rewards->ItemUnlocked.Subscribe([&](const ItemPtr& item) { unlocked.push_back(item->name()); });
  EXPECT_TRUE(rewards->IsItemLocked(pink));
  EXPECT_FALSE(rewards->CanItemBeUnlocked(pink));

  // A locked dependency, an absent item: nothing happens.
  rewards->UnlockItem(pink);
  rewards->UnlockItem(nullptr);
  EXPECT_TRUE(unlocked.empty());

  rewards->UnlockItem(gold);
  // The event order matters: the requested item comes first, then the dependant it released.
  EXPECT_EQ(unlocked, (Strings{"GoldGloves", "PinkGloves"}));
  EXPECT_FALSE(rewards->IsItemLocked(pink));
  EXPECT_TRUE(rewards->IsItemLocked(shop));        // not AlwaysUnlocked
  EXPECT_TRUE(rewards->IsItemLocked(grandchild));  // only direct dependants
  // Its parent is now unlocked, so it has become eligible, but it still needs an UnlockItem call
  // of its own.
  EXPECT_TRUE(rewards->CanItemBeUnlocked(grandchild));

  // Unlocking again raises nothing.
  unlocked.clear();
  rewards->UnlockItem(gold);
  EXPECT_FALSE(rewards->CanItemBeUnlocked(gold));
  EXPECT_TRUE(unlocked.empty());

  // TryAddToUnlockedList adds silently, once.
  EXPECT_TRUE(rewards->TryAddToUnlockedList(shop));
  EXPECT_FALSE(rewards->TryAddToUnlockedList(shop));
  EXPECT_TRUE(unlocked.empty());
  EXPECT_EQ(Names(rewards->UnlockedItems()), (Strings{"GoldGloves", "PinkGloves", "ShopGloves"}));
}

TEST_F(RewardsTest, TheUnlockedSetIsComputedOnFirstNeedAndKeptByALaterInitialise) {
  ItemPtr a = MakeItem("A");
  ItemPtr level = MakeItem("Level", UnlockType::LevelReward);
  RewardsManager* rewards = NewManager();
  // Writing the field skips Initialize, so the set stays without a value until the query below
  // needs it.
  rewards->allItems = {a, level};
  EXPECT_FALSE(rewards->unlockedItems.has_value());
  EXPECT_FALSE(rewards->IsItemLocked(a));
  ASSERT_TRUE(rewards->unlockedItems.has_value());

  rewards->UnlockItem(level);
  ItemPtr b = MakeItem("B");
  rewards->Initialize({b});
  // The second Initialize replaces the catalogue but only adds to the set: A and Level stay
  // unlocked although they are no longer listed.
  EXPECT_EQ(Names(rewards->UnlockedItems()), (Strings{"A", "Level", "B"}));
  EXPECT_EQ(Names(rewards->allItems), (Strings{"B"}));
}

TEST_F(RewardsTest, LevelPrizesAreHandedOutInOrderUntilUnlockedOrConsumed) {
  ItemPtr skin = MakeItem("DarkSkin", UnlockType::LevelReward);
  ItemPtr coins = MakeItem("Coins", UnlockType::LevelReward, nullptr, PrizeType::SoftCurrency, 250);
  ItemPtr gems = MakeItem("GemPouch", UnlockType::LevelReward, nullptr, PrizeType::HardCurrency, 7);
  ItemPtr hair = MakeItem("Mohawk", UnlockType::LevelReward);
  RewardsManager* rewards = NewManager();
  rewards->levelPrizes = ItemList{skin, coins, gems, hair};
  // The currency prizes are on the prize list but not in this catalogue; they are still offered,
  // so the list alone decides what comes next.
  rewards->Initialize({skin, hair});

  EXPECT_EQ(rewards->GetNextLevelPrize(), skin);
  EXPECT_EQ(rewards->GetNextLevelPrize(), skin);  // nothing changes until the caller acts
  rewards->UnlockItem(skin);
  EXPECT_EQ(rewards->GetNextLevelPrize(), coins);

  // A consumed currency prize sets the amount of later made-up prizes of its currency.
  rewards->ConsumeItem(coins);
  EXPECT_EQ(rewards->lastSoftCurrencyValue, 250);
  EXPECT_EQ(rewards->GetNextLevelPrize(), gems);
  rewards->ConsumeItem(gems);
  EXPECT_EQ(rewards->lastHardCurrencyValue, 7);

  // An item unlocked another way is skipped; an item not on the list consumes nothing.
  rewards->UnlockItem(hair);
  rewards->ConsumeItem(MakeItem("Stranger", UnlockType::LevelReward, nullptr, PrizeType::SoftCurrency, 999));
  EXPECT_EQ(rewards->lastSoftCurrencyValue, 250);
  // Consuming removes a prize from the list, while an unlocked item stays on it and is passed
  // over.
  EXPECT_EQ(Names(*rewards->levelPrizes), (Strings{"DarkSkin", "Mohawk"}));

  // Everything left on the list is unlocked, so the manager makes up a soft currency prize, worth
  // the 250 of the coins consumed earlier.
  ItemPtr madeUp = rewards->GetNextLevelPrize();
  ASSERT_NE(madeUp, nullptr);
  EXPECT_EQ(madeUp->description, "Gold");
  EXPECT_EQ(madeUp->prizeType, PrizeType::SoftCurrency);
  EXPECT_EQ(madeUp->prizeValue, 250);
  EXPECT_TRUE(rewards->IsItemLocked(madeUp));
  EXPECT_EQ(rewards->CreateCurrencyReward(PrizeType::HardCurrency)->prizeValue, 7);
}

TEST_F(RewardsTest, WithoutAPrizeListThereAreOnlyMadeUpPrizes) {
  RewardsManager* rewards = NewManager();
  rewards->Initialize({MakeItem("A")});
  ItemPtr prize = rewards->GetNextLevelPrize();
  ASSERT_NE(prize, nullptr);
  EXPECT_EQ(prize->description, "Gold");
  EXPECT_EQ(prize->prizeValue, 10);
  // With no list to remove from, consuming does nothing and does not create an empty list.
  rewards->ConsumeItem(prize);
  EXPECT_FALSE(rewards->levelPrizes.has_value());
  // Validation is for the authoring tool only.
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(RewardsTest, MadeUpCurrencyPrizes) {
  RewardsManager* rewards = NewManager();
  auto icon = engine::Sprite::Create(std::make_shared<engine::Texture2D>(2, 2), "Coin");
  struct Case {
    PrizeType currency;
    int soft;
    int hard;
    bool softIcon;
    const char* description;
    int value;
    bool hasIcon;
  };
  // Only SoftCurrency gives "Gold"; the other types tried take the hard currency's text, amount
  // and icon, yet keep the type that was asked for. A remembered amount of zero or less becomes
  // 10, as with -3.
  const Case cases[] = {
      {PrizeType::SoftCurrency, 120, 5, true, "Gold", 120, true},
      {PrizeType::SoftCurrency, 0, 5, false, "Gold", 10, false},
      {PrizeType::SoftCurrency, -3, 5, false, "Gold", 10, false},
      {PrizeType::HardCurrency, 120, 5, true, "Gems", 5, false},
      {PrizeType::HardCurrency, 120, 0, false, "Gems", 10, false},
      {PrizeType::RandomCurrency, 120, 8, false, "Gems", 8, false},
      {PrizeType::None, 120, 8, false, "Gems", 8, false},
  };
  for (const Case& test : cases) {
    rewards->lastSoftCurrencyValue = test.soft;
    rewards->lastHardCurrencyValue = test.hard;
    rewards->softCurrencyDefaultSprite = test.softIcon ? icon : nullptr;
    rewards->hardCurrencyDefaultSprite = nullptr;
    ItemPtr prize = rewards->CreateCurrencyReward(test.currency);
    ASSERT_NE(prize, nullptr);
    SCOPED_TRACE(std::string(test.description) + " " + std::to_string(test.value));
    EXPECT_EQ(prize->description, test.description);
    EXPECT_EQ(prize->prizeType, test.currency);
    EXPECT_EQ(prize->prizeValue, test.value);
    EXPECT_EQ(prize->icon, test.hasIcon ? icon : nullptr);
    // Without a sprite the colour is fully transparent, so an empty icon would not show as a white
    // block.
    EXPECT_EQ(prize->colorValue, test.hasIcon ? engine::Color(1, 1, 1, 1) : engine::Color(0, 0, 0, 0));
    EXPECT_EQ(prize->customizationType, CustomizationType::None);
    EXPECT_EQ(prize->gender, Gender::Both);
    EXPECT_EQ(prize->unlockType, UnlockType::AlwaysUnlocked);
    EXPECT_EQ(prize->texObject, nullptr);
    EXPECT_EQ(prize->dependency, nullptr);
  }
  // Each call makes a new prize, owned by the caller.
  EXPECT_NE(rewards->CreateCurrencyReward(PrizeType::SoftCurrency), rewards->CreateCurrencyReward(PrizeType::SoftCurrency));
}

TEST_F(RewardsTest, RandomPicksDrawFromTheLockedUnlockableItemsThatMatchTheFilters) {
  ItemPtr x = MakeItem("X", UnlockType::LevelReward, nullptr, PrizeType::CustomizationItem);
  ItemPtr y = MakeItem("Y", UnlockType::LevelReward, nullptr, PrizeType::CustomizationItem);
  ItemPtr store = MakeItem("Store", UnlockType::StoreItem, nullptr, PrizeType::CustomizationItem);
  ItemPtr coins = MakeItem("Coins", UnlockType::Prize, nullptr, PrizeType::SoftCurrency, 50);
  // Matches the LevelReward filter, but its dependency is a locked store item, so it must not be
  // drawn.
  ItemPtr blocked = MakeItem("Blocked", UnlockType::LevelReward, store, PrizeType::CustomizationItem);
  ItemPtr owned = MakeItem("Owned");
  RewardsManager* rewards = NewManager();
  rewards->Initialize({x, y, store, coins, blocked, owned});

  auto drawAll = [&](UnlockType unlock, PrizeType prize) {
    std::set<std::string> seen;
    // With four equally likely candidates, the chance of missing a given one in 200 draws is 0.75
    // to the power 200, practically zero.
    for (int i = 0; i < 200; ++i) seen.insert(rewards->GetRandomUnlockableItem(unlock, prize)->name());
    return seen;
  };
  engine::Random::InitState(1234);
  using Seen = std::set<std::string>;
  EXPECT_EQ(drawAll(UnlockType::LevelReward, PrizeType::None), (Seen{"X", "Y"}));
  // As filters, AlwaysUnlocked and None mean "accept any", so all four eligible items turn up.
  EXPECT_EQ(drawAll(UnlockType::AlwaysUnlocked, PrizeType::None), (Seen{"X", "Y", "Store", "Coins"}));
  EXPECT_EQ(drawAll(UnlockType::StoreItem, PrizeType::CustomizationItem), (Seen{"Store"}));
  EXPECT_EQ(drawAll(UnlockType::AlwaysUnlocked, PrizeType::SoftCurrency), (Seen{"Coins"}));
  // The one-filter forms.
  EXPECT_EQ(rewards->GetRandomUnlockableItem(PrizeType::SoftCurrency), coins);
  EXPECT_EQ(rewards->GetRandomUnlockableItem(UnlockType::StoreItem), store);
  // Picking unlocks nothing.
  EXPECT_TRUE(rewards->IsItemLocked(x));
  EXPECT_TRUE(rewards->IsItemLocked(y));

  // Nothing matches: a made-up "Gold" prize.
  ItemPtr none = rewards->GetRandomUnlockableItem(UnlockType::InApp, PrizeType::None);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->description, "Gold");
  EXPECT_EQ(none->prizeType, PrizeType::SoftCurrency);

  // The same seed gives the same sequence of picks.
  auto sequence = [&] {
    Strings picks;
    for (int i = 0; i < 20; ++i) picks.push_back(rewards->GetRandomUnlockableItem(PrizeType::None)->name());
    return picks;
  };
  engine::Random::InitState(99);
  const Strings first = sequence();
  // Seeded again because the first sequence has moved the shared generator on.
  engine::Random::InitState(99);
  EXPECT_EQ(sequence(), first);
}

}  // namespace
}  // namespace customization_testing
