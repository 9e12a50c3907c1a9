// Starts the shipped game scene and checks that the catalogue, the fighter and the rewards
// manager come up as authored.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/unhandled_exception.h"
#include "customization_fixture.h"
#include "game/customization/customizable_items_manager.h"
#include "game/customization/player.h"
#include "game/customization/register_types.h"
#include "game/customization/rewards_manager.h"
#include "platform/engine/assets/scene_files.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene_manager.h"
#include "support/log_recorder.h"
#include "support/temp_folder.h"
#include "../game_scene_support.h"

namespace customization_testing {
namespace {

using CT = CustomizationType;
using Strings = std::vector<std::string>;

// Exceptions and catalogue announcements are recorded from before the scene loads. Both hooks
// outlive a single test, so whatever the constructor installs the destructor has to take out
// again.
class GameSceneTest : public ::testing::Test {
 protected:
  GameSceneTest() {
    RegisterCustomizationTypes();
    engine = std::make_unique<engine::Engine>(
        engine::EngineSettings{.contentFolder = ARENA_CONTENT_DIR, .clock = clock});
    // The lambda holds this, so it must not stay installed once the fixture is gone; the handler
    // returned here is kept for the destructor to put back.
    previousHandler = base::SetUnhandledExceptionHandler([this](std::string_view context, std::exception_ptr error) {
      reported.push_back(std::string(context) + ": " + base::DescribeException(error));
    });
    created = CustomizableItemsManager::InstanceCreated.Subscribe([this] { ++instanceCreated; });
  }
  ~GameSceneTest() override {
    CustomizableItemsManager::InstanceCreated.Unsubscribe(created);
    base::SetUnhandledExceptionHandler(previousHandler);
    // Reset by hand because reported, created and the other members declared after engine would
    // otherwise be destroyed before it. The hooks are already out, so shutdown no longer adds to
    // reported or instanceCreated.
    engine.reset();
  }

  void Start() {
    const std::optional<std::string> name = engine::SceneFiles::Register("Scenes/Game");
    ASSERT_EQ(name, std::optional<std::string>("Game"));
    game_test::LoadGameSceneWithoutFlow();
    engine->Tick(0.02);
  }

  engine::testing::LogRecorder log;
  engine::testing::TempFolder folder;
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::unique_ptr<engine::Engine> engine;
  std::vector<std::string> reported;
  base::UnhandledExceptionHandler previousHandler;
  base::Subscription created;
  int instanceCreated = 0;
};

TEST_F(GameSceneTest, TheCatalogueTheFighterAndTheRewardsComeUpAsAuthored) {
  Start();
  // The message operand is evaluated just when the assertion fails, so front() is not called on an
  // empty list.
  ASSERT_TRUE(reported.empty()) << reported.front();

  // The catalogue: one instance, announced once, every authored item loaded in list order.
  CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
  ASSERT_NE(catalogue, nullptr);
  EXPECT_EQ(instanceCreated, 1);
  auto* loader = catalogue->config.Get();
  ASSERT_NE(loader, nullptr);
  // Fatal, since the loop below uses an index into filePaths to read GetAllItems() as well; a
  // shorter item list would be read past its end.
  ASSERT_EQ(catalogue->GetAllItems().size(), loader->filePaths.size());
  // Pins the amount of shipped content, which the comparison above cannot do: it would still hold
  // if paths and items both shrank. Adding or removing an item means changing this number.
  EXPECT_EQ(catalogue->GetAllItems().size(), 71u);
  for (std::size_t i = 0; i < loader->filePaths.size(); ++i) {
    const std::string& path = loader->filePaths[i];
    // An item is named after the last path part: for a/b/Cap, rfind gives 3 and substr(4) gives
    // Cap. Without a slash, npos + 1 wraps to 0 and the whole path is compared.
    EXPECT_EQ(catalogue->GetAllItems()[i]->name(), path.substr(path.rfind('/') + 1));
  }

  // Hair, gloves and trousers offer colours that apply to some but not all of their base
  // items; every other slot type of the fighter offers base items.
  for (const CT type : {CT::HairStyle, CT::Hands, CT::Legs}) {
    const ItemList bases = catalogue->GetItemsOfType(type);
    const ItemList colours = catalogue->GetColorsForType(type);
    // With no colours the loop below would check nothing and pass, so an empty list stops the
    // test.
    ASSERT_FALSE(colours.empty());
    for (const ItemPtr& colour : colours) {
      // Counts the base items this colour can be worn with. Both bounds below are strict: with
      // three bases, a colour fitting one or two passes, while zero or three fails.
      const std::size_t fits = std::count_if(bases.begin(), bases.end(), [&](const ItemPtr& base) {
        return CustomizableItemsManager::AreItemsMutuallyDependant(colour, base);
      });
      EXPECT_GT(fits, 0u) << colour->name();
      EXPECT_LT(fits, bases.size()) << colour->name();
    }
  }

  // The fighter: found by the catalogue, every slot filled with the authored item.
  Player* player = catalogue->PlayerCharacter();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->gameObject()->name(), "Fighter");
  EXPECT_EQ(player->gender, Gender::Male);
  Strings slots;
  // A slot is a pointer to member, so player->*slot reads that field of this fighter; the walk
  // sets the order in which the names are compared below.
  for (const Player::Slot slot : Player::_allFields) {
    const ItemPtr& item = player->*slot;
    ASSERT_NE(item, nullptr);
    // Slot items are the catalogue's own assets.
    EXPECT_NE(std::find(catalogue->GetAllItems().begin(), catalogue->GetAllItems().end(), item),
              catalogue->GetAllItems().end())
        << item->name();
    slots.push_back(item->name());
  }
  // Thirteen texture slots come first, then the six for meshes and the hair prefab. FeetSneakers
  // stands in both groups because one item fills the feet texture slot and the feet mesh slot.
  EXPECT_EQ(slots, (Strings{"SkinLight", "EyesBrown", "HairBlack", "FaceClean", "LipsNatural", "TattooFrontNone",
                            "TattooBackNone", "TattooArmLeftNone", "TattooArmRightNone", "TopTank", "PantsBlack",
                            "GloveRed", "FeetSneakers", "HeadMale", "HairCrewCut", "TorsoMale", "GlovesBoxing",
                            "PantsShorts", "FeetSneakers"}));
  ASSERT_NE(player->skinTexture->texObject, nullptr);
  EXPECT_EQ(player->skinTexture->texObject->width(), 128);
  ASSERT_NE(player->skinRenderTexture, nullptr);
  EXPECT_EQ(player->skinRenderTexture->width(), 1024);
  ASSERT_NE(player->hairPrefab->prefab.Get(), nullptr);
  EXPECT_TRUE(player->hairPrefab->prefab->isTemplate());
  ASSERT_NE(player->torsoMesh->meshObject, nullptr);
  // The order matters as well as the names: BodyStrongFatBlendShapeControl addresses the shapes by
  // index, strong at 0 and fat at 1.
  EXPECT_EQ(player->torsoMesh->meshObject->GetBlendShapeName(0), "Strong");
  EXPECT_EQ(player->torsoMesh->meshObject->GetBlendShapeName(1), "Fat");

  // The rewards manager: initialised with the catalogue, the unlocked set as authored.
  RewardsManager* rewards = catalogue->RewardsManager();
  ASSERT_NE(rewards, nullptr);
  EXPECT_EQ(rewards->allItems, catalogue->GetAllItems());
  std::set<std::string> locked;
  for (const ItemPtr& item : catalogue->GetAllItems()) {
    if (catalogue->IsItemLocked(item)) locked.insert(item->name());
  }
  EXPECT_EQ(locked, (std::set<std::string>{"SkinDark", "SkinPale", "EyesGreen", "EyesViolet", "FaceWarPaint",
                                           "LipsGloss", "HairMohawk", "HairBraids", "HairRed", "HeadMaleBeard",
                                           "TopCrop", "GlovesWraps", "GloveGold", "GlovePink", "PantsKilt",
                                           "PantsCamo", "FeetSandals", "TattooBackTiger", "TattooArmLeftThorns",
                                           "TattooArmRightSkull", "TattooArmRightStars"}));
  // This checks one direction: an item with another unlock type must start locked. AlwaysUnlocked
  // items are passed over here.
  for (const ItemPtr& item : catalogue->GetAllItems()) {
    if (item->unlockType != UnlockType::AlwaysUnlocked) {
      EXPECT_TRUE(catalogue->IsItemLocked(item)) << item->name();
    }
  }
  ASSERT_TRUE(rewards->levelPrizes.has_value());
  EXPECT_EQ(Names(*rewards->levelPrizes), (Strings{"SkinDark", "GoldPile", "HairMohawk", "GloveGold", "GemPouch",
                                                   "LipsGloss", "GlovesWraps", "HairRed", "TattooArmLeftThorns"}));
  EXPECT_EQ(rewards->GetNextLevelPrize()->name(), "SkinDark");

  // Nothing but the texture generators, which come with the appearance code, may be missing.
  for (const engine::LogEntry& entry : log.Entries()) {
    EXPECT_NE(entry.text.find("TexGen"), std::string::npos) << entry.text;
  }

  // Later frames announce nothing again.
  engine->Tick(0.02);
  engine->Tick(0.02);
  EXPECT_EQ(instanceCreated, 1);
}

TEST_F(GameSceneTest, TheShippedCatalogueCarriesTheLevelFlowAndAGenderSwitch) {
  Start();
  CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
  ASSERT_NE(catalogue, nullptr);
  RewardsManager& rewards = *catalogue->RewardsManager();
  Player& player = *catalogue->PlayerCharacter();
  // Finds a catalogue item by name. A miss is recorded as a failure and gives null rather than
  // stopping the test, because ASSERT macros need a function that returns void.
  auto item = [&](const std::string& name) {
    for (const ItemPtr& candidate : catalogue->GetAllItems()) {
      if (candidate->name() == name) return candidate;
    }
    ADD_FAILURE() << name;
    return ItemPtr();
  };

  // The level flow: unlock and consume the prizes in order; the currency entries set the
  // amounts of the prizes made up when the list runs out; the gold gloves bring the pink ones.
  Strings unlocked;
  rewards.ItemUnlocked.Subscribe([&](const ItemPtr& unlockedItem) { unlocked.push_back(unlockedItem->name()); });
  Strings handedOut;
  // Nine rounds use up the nine entries of levelPrizes. A round unlocks and then consumes its
  // prize, after which the next call hands out the following entry.
  for (int level = 0; level < 9; ++level) {
    ItemPtr prize = rewards.GetNextLevelPrize();
    handedOut.push_back(prize->name());
    rewards.UnlockItem(prize);
    rewards.ConsumeItem(prize);
  }
  EXPECT_EQ(handedOut, (Strings{"SkinDark", "GoldPile", "HairMohawk", "GloveGold", "GemPouch", "LipsGloss",
                                "GlovesWraps", "HairRed", "TattooArmLeftThorns"}));
  // Ten events for nine prizes: unlocking GloveGold also raises one for GlovePink, straight after
  // it. The currency prizes GoldPile and GemPouch are announced as well.
  EXPECT_EQ(unlocked, (Strings{"SkinDark", "GoldPile", "HairMohawk", "GloveGold", "GlovePink", "GemPouch", "LipsGloss",
                               "GlovesWraps", "HairRed", "TattooArmLeftThorns"}));
  // The list is spent by now, so this tenth prize is a made-up currency reward.
  ItemPtr gold = rewards.GetNextLevelPrize();
  EXPECT_EQ(gold->description, "Gold");
  EXPECT_EQ(gold->prizeValue, 250);
  EXPECT_NE(gold->icon, nullptr);
  EXPECT_EQ(rewards.CreateCurrencyReward(PrizeType::HardCurrency)->prizeValue, 5);

  // A switch to female swaps the male-only and male-default items for female ones.
  int updates = 0;
  player.PlayerUpdated.Subscribe([&](const ItemPtr&) { ++updates; });
  player.ChangePhysique(Gender::Female);
  EXPECT_EQ(player.headMesh, item("HeadFemale"));
  EXPECT_EQ(player.hairPrefab, item("HairLong"));
  EXPECT_EQ(player.torsoMesh, item("TorsoFemale"));
  EXPECT_EQ(player.shirtTexture, item("TopSports"));
  EXPECT_EQ(player.legsMesh, item("PantsLeggings"));
  // One update for each of the five slots checked above. A slot that finds no fitting item is
  // re-equipped and raises an update too, so a total of five also shows that no further slot was
  // touched.
  EXPECT_EQ(updates, 5);
  for (const Player::Slot slot : Player::_allFields) {
    const ItemPtr& equipped = player.*slot;
    ASSERT_NE(equipped, nullptr);
    EXPECT_NE(equipped->gender, Gender::Male) << equipped->name();
    // Replacements are picked from unlocked items, so the switch must not dress the fighter in a
    // locked one.
    EXPECT_FALSE(catalogue->IsItemLocked(equipped)) << equipped->name();
  }
}

}  // namespace
}  // namespace customization_testing
