#include "game/customization/customizable_items_manager.h"

#include <gtest/gtest.h>

#include "customization_fixture.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"

namespace customization_testing {
namespace {

using CT = CustomizationType;
using Strings = std::vector<std::string>;
using CatalogueTest = CustomizationTest;

// Hair styles and colours interleaved, gloves, and a base item authored with an empty
// colour list.
std::vector<Draft> HairAndGloves() {
  return {
      {.name = "CrewCut", .type = CT::HairStyle},
      {.name = "Black", .type = CT::HairStyle, .applies = {"CrewCut", "Long"}},
      {.name = "Long", .type = CT::HairStyle},
      {.name = "Blonde", .type = CT::HairStyle, .applies = {"Long"}},
      {.name = "Bald", .type = CT::HairStyle},
      {.name = "Boxing", .type = CT::Hands},
      {.name = "Red", .type = CT::Hands, .applies = {"Boxing"}},
  };
}

TEST_F(CatalogueTest, SlotQueriesSplitBaseItemsFromColoursInCatalogueOrder) {
  World world = Build(HairAndGloves(), {});
  CustomizableItemsManager& catalogue = *world.catalogue;

  EXPECT_EQ(Names(catalogue.GetAllItems()), (Strings{"CrewCut", "Black", "Long", "Blonde", "Bald", "Boxing", "Red"}));
  EXPECT_EQ(Names(catalogue.GetItemsOfType(CT::HairStyle)), (Strings{"CrewCut", "Long", "Bald"}));
  EXPECT_EQ(Names(catalogue.GetColorsForType(CT::HairStyle)), (Strings{"Black", "Blonde"}));
  EXPECT_EQ(Names(catalogue.GetItemsOfType(CT::Hands)), (Strings{"Boxing"}));
  EXPECT_EQ(Names(catalogue.GetColorsForType(CT::Hands)), (Strings{"Red"}));
  // A slot type that no item uses.
  EXPECT_TRUE(catalogue.GetItemsOfType(CT::TattooLegLeft).empty());
  EXPECT_TRUE(catalogue.GetColorsForType(CT::TattooLegLeft).empty());

  // A present but empty colour list makes a base item.
  engine::testing::WriteFile(content / "Items/Plain.json",
                             R"({"type": "ItemSO", "fields": {"customizationType": "HairStyle", "applicableOnObjects": []}})");
  ItemPtr plain = Get("Plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(CustomizableItemsManager::IsColor(plain));
  EXPECT_TRUE(CustomizableItemsManager::IsColor(Get("Black")));
  EXPECT_FALSE(CustomizableItemsManager::IsColor(ItemPtr()));
}

TEST_F(CatalogueTest, OverrideListsReplaceTheCatalogueWalkOnlyWhereTheTableHasThem) {
  World world = Build(HairAndGloves(), {});
  CustomizableItemsManager& catalogue = *world.catalogue;
  ItemPtr bald = Get("Bald");
  ItemPtr blonde = Get("Blonde");

  catalogue.HairObjects = {bald};
  catalogue.HairColors = {blonde};
  EXPECT_EQ(Names(catalogue.GetItemsOfType(CT::HairStyle)), (Strings{"Bald"}));
  EXPECT_EQ(Names(catalogue.GetColorsForType(CT::HairStyle)), (Strings{"Blonde"}));

  // An override list is returned as it is, whatever it holds.
  catalogue.GlovesA = {bald};
  EXPECT_EQ(Names(catalogue.GetItemsOfType(CT::Hands)), (Strings{"Bald"}));
  // Eyes have no colour override: the colour query walks the catalogue.
  catalogue.Eyes = {bald};
  EXPECT_EQ(Names(catalogue.GetItemsOfType(CT::Eyes)), (Strings{"Bald"}));
  EXPECT_TRUE(catalogue.GetColorsForType(CT::Eyes).empty());

  // The arm tattoo lists are held but never consulted.
  catalogue.LeftArmTattoos = {bald};
  catalogue.RightArmTattoos = {bald};
  EXPECT_TRUE(catalogue.GetItemsOfType(CT::TattooArmLeft).empty());
  EXPECT_TRUE(catalogue.GetItemsOfType(CT::TattooArmRight).empty());

  // The answer is the caller's: filtering it (by gender or lock state, as callers do) leaves
  // the catalogue's override list, and so every later answer, as authored.
  ItemList answer = catalogue.GetItemsOfType(CT::HairStyle);
  answer.clear();
  EXPECT_EQ(Names(catalogue.HairObjects), (Strings{"Bald"}));
  EXPECT_EQ(Names(catalogue.GetItemsOfType(CT::HairStyle)), (Strings{"Bald"}));

  // An emptied override falls back to the catalogue walk.
  catalogue.HairObjects.clear();
  EXPECT_EQ(Names(catalogue.GetItemsOfType(CT::HairStyle)), (Strings{"CrewCut", "Long", "Bald"}));
}

TEST_F(CatalogueTest, MutualDependencyNeedsOneColourThatNamesTheOtherItem) {
  Build(HairAndGloves(), {});
  struct Case {
    const char* first;
    const char* second;
    bool expected;
  };
  const Case cases[] = {
      {"Black", "CrewCut", true},   {"Black", "Long", true},    {"Blonde", "CrewCut", false},
      {"Black", "Blonde", false},   {"CrewCut", "Long", false}, {"Red", "Boxing", true},
      {"Red", "CrewCut", false},    {"Black", "Boxing", false},
  };
  for (const Case& c : cases) {
    ItemPtr a = Get(c.first);
    ItemPtr b = Get(c.second);
    EXPECT_EQ(CustomizableItemsManager::AreItemsMutuallyDependant(a, b), c.expected) << c.first << " / " << c.second;
    EXPECT_EQ(CustomizableItemsManager::AreItemsMutuallyDependant(b, a), c.expected) << c.second << " / " << c.first;
  }
  EXPECT_FALSE(CustomizableItemsManager::AreItemsMutuallyDependant(Get("Black"), nullptr));
  EXPECT_FALSE(CustomizableItemsManager::AreItemsMutuallyDependant(nullptr, Get("CrewCut")));

  // A colour that names a base item of another slot does not depend on it.
  engine::testing::WriteFile(content / "Items/Stray.json", R"({"type": "ItemSO", "fields": {
      "customizationType": "Hands", "applicableOnObjects": ["Items/CrewCut"]}})");
  EXPECT_FALSE(CustomizableItemsManager::AreItemsMutuallyDependant(Get("Stray"), Get("CrewCut")));
}

TEST_F(CatalogueTest, StartUpLoadsTheListInOrderInitialisesRewardsThenAnnouncesItself) {
  std::vector<std::string> events;
  const base::Subscription sub = CustomizableItemsManager::InstanceCreated.Subscribe([&] {
    CustomizableItemsManager* instance = CustomizableItemsManager::Instance();
    ASSERT_NE(instance, nullptr);
    // The rewards manager was initialised before the announcement.
    ASSERT_NE(instance->RewardsManager(), nullptr);
    events.push_back("created, " + std::to_string(instance->RewardsManager()->allItems.size()) + " items known");
  });

  const std::vector<std::string> paths = Write(HairAndGloves());
  engine::GameObject* manager = engine::GameObject::Create("CustomizationManager");
  auto* loader = manager->AddComponent<FolderLoader>();
  // Paths that name nothing are skipped without a message.
  loader->filePaths = {paths[2], "Items/Missing", paths[0], "Items/AlsoMissing", paths[1]};
  auto* catalogue = manager->AddComponent<CustomizableItemsManager>();
  catalogue->config = loader;
  auto* rewards = engine::GameObject::Create("RewardsManager")->AddComponent<RewardsManager>();
  auto* player = engine::GameObject::Create("Fighter")->AddComponent<Player>();
  EXPECT_EQ(CustomizableItemsManager::Instance(), nullptr);
  Tick();
  CustomizableItemsManager::InstanceCreated.Unsubscribe(sub);

  EXPECT_EQ(CustomizableItemsManager::Instance(), catalogue);
  EXPECT_EQ(events, (Strings{"created, 3 items known"}));
  EXPECT_EQ(Names(catalogue->GetAllItems()), (Strings{"Long", "CrewCut", "Black"}));
  EXPECT_EQ(catalogue->PlayerCharacter(), player);
  EXPECT_EQ(catalogue->RewardsManager(), rewards);
  EXPECT_EQ(rewards->allItems, catalogue->GetAllItems());
  EXPECT_FALSE(catalogue->IsItemLocked(Get("Long")));
  // The catalogue survives scene changes.
  EXPECT_EQ(manager->scene(), &engine::SceneManager::GetPersistentScene());
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(CatalogueTest, StartUpWithoutLoaderOrItemsLeavesAnEmptyCatalogueAndGoesOn) {
  for (const bool withLoader : {false, true}) {
    SCOPED_TRACE(withLoader ? "a loader with nothing loadable" : "no loader");
    engine.reset();
    engine = std::make_unique<engine::Engine>(
        engine::EngineSettings{.contentFolder = content.string(), .clock = clock});
    int created = 0;
    const base::Subscription sub = CustomizableItemsManager::InstanceCreated.Subscribe([&] { ++created; });
    engine::GameObject* manager = engine::GameObject::Create("CustomizationManager");
    auto* catalogue = manager->AddComponent<CustomizableItemsManager>();
    if (withLoader) {
      auto* loader = manager->AddComponent<FolderLoader>();
      loader->filePaths = {"Items/Missing"};
      catalogue->config = loader;
    }
    auto* rewards = engine::GameObject::Create("RewardsManager")->AddComponent<RewardsManager>();
    Tick();
    CustomizableItemsManager::InstanceCreated.Unsubscribe(sub);

    EXPECT_EQ(created, 1);
    EXPECT_EQ(CustomizableItemsManager::Instance(), catalogue);
    EXPECT_TRUE(catalogue->GetAllItems().empty());
    EXPECT_TRUE(catalogue->GetItemsOfType(CT::HairStyle).empty());
    EXPECT_TRUE(catalogue->GetColorsForType(CT::HairStyle).empty());
    EXPECT_TRUE(rewards->UnlockedItems().empty());
    // Both reports are for the authoring tool only: the released game stays silent.
    EXPECT_TRUE(log.Entries().empty());
    // Without a fighter the fighter queries answer nothing.
    EXPECT_EQ(catalogue->GetEquippedItem(CT::HairStyle, false, true), nullptr);
  }
}

TEST_F(CatalogueTest, ASecondCatalogueReinitialisesRewardsAndDestroysItself) {
  int created = 0;
  const base::Subscription sub = CustomizableItemsManager::InstanceCreated.Subscribe([&] { ++created; });
  World world = Build(HairAndGloves(), {});
  ItemPtr bald = Get("Bald");
  world.rewards->UnlockItem(bald);  // already unlocked at start: nothing changes
  ASSERT_EQ(created, 1);

  // The second catalogue's list adds a locked item and an AlwaysUnlocked one.
  const std::vector<std::string> extra =
      Write({{.name = "Mohawk", .type = CT::HairStyle, .unlock = UnlockType::LevelReward},
             {.name = "Bun", .type = CT::HairStyle}});
  engine::GameObject* second = engine::GameObject::Create("SecondManager");
  auto* loader = second->AddComponent<FolderLoader>();
  loader->filePaths = extra;
  auto* late = second->AddComponent<CustomizableItemsManager>();
  late->config = loader;
  engine::Ref<CustomizableItemsManager> lateRef(late);
  Tick();
  CustomizableItemsManager::InstanceCreated.Unsubscribe(sub);

  EXPECT_EQ(created, 1);
  EXPECT_EQ(CustomizableItemsManager::Instance(), world.catalogue);
  EXPECT_FALSE(lateRef);
  // The rewards manager now works on the second list and kept what was unlocked before.
  EXPECT_EQ(Names(world.rewards->allItems), (Strings{"Mohawk", "Bun"}));
  EXPECT_FALSE(world.rewards->IsItemLocked(Get("Bun")));
  EXPECT_TRUE(world.rewards->IsItemLocked(Get("Mohawk")));
  EXPECT_FALSE(world.rewards->IsItemLocked(bald));
  // The first catalogue keeps its own list.
  EXPECT_EQ(world.catalogue->GetAllItems().size(), 7u);
}

}  // namespace
}  // namespace customization_testing
