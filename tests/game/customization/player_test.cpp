#include "game/customization/player.h"

#include <gtest/gtest.h>

#include "base/type_registry.h"
#include "customization_fixture.h"

namespace customization_testing {
namespace {

using CT = CustomizationType;
using Strings = std::vector<std::string>;
using PlayerTest = CustomizationTest;

// Notes its Start and LateUpdate in a shared log.
class Probe : public engine::Behaviour {
 public:
  explicit Probe(Strings* log) : log_(log) {}

 protected:
  void Start() override { log_->push_back("probe Start"); }
  void LateUpdate() override { log_->push_back("probe LateUpdate"); }

 private:
  Strings* log_;
};

// Installs the recording builder for every fighter that starts while it lives.
class RecordingFactory {
 public:
  explicit RecordingFactory(Strings* log) {
    Player::SetCustomizerFactory([this, log](Player& player, ItemList initial) {
      auto customizer = std::make_unique<RecordingCustomizer>(player, std::move(initial), log);
      last = customizer.get();
      return customizer;
    });
  }
  ~RecordingFactory() { Player::SetCustomizerFactory({}); }
  RecordingCustomizer* last = nullptr;
};

std::vector<Draft> Wardrobe() {
  return {
      {.name = "CrewCut", .type = CT::HairStyle, .prefab = true},
      {.name = "Long", .type = CT::HairStyle, .prefab = true},
      {.name = "Black", .type = CT::HairStyle, .applies = {"CrewCut", "Long"}, .tex = true},
      {.name = "Blonde", .type = CT::HairStyle, .applies = {"Long"}, .tex = true},
      {.name = "Boxing", .type = CT::Hands, .clothing = true, .mesh = true},
      {.name = "Red", .type = CT::Hands, .applies = {"Boxing"}, .clothing = true, .tex = true},
      {.name = "Sneakers", .type = CT::Feet, .clothing = true, .tex = true, .mesh = true},
      {.name = "Boots", .type = CT::Feet, .clothing = true, .tex = true, .mesh = true},
      {.name = "Brown", .type = CT::Eyes, .tex = true},
  };
}

const std::vector<std::pair<Player::Slot, std::string>> kWardrobeSlots = {
    {&Player::hairTexture, "Black"}, {&Player::handsTexture, "Red"},   {&Player::feetTexture, "Sneakers"},
    {&Player::hairPrefab, "CrewCut"}, {&Player::handsMesh, "Boxing"}, {&Player::feetMesh, "Sneakers"},
};

TEST_F(PlayerTest, StartUpHandsTheSlotItemsToTheBuilderAndComposesOnceAtTheEndOfTheFirstFrame) {
  Strings calls;
  RecordingFactory factory(&calls);
  const std::vector<std::string> paths = Write(Wardrobe());
  engine::GameObject* manager = engine::GameObject::Create("CustomizationManager");
  auto* loader = manager->AddComponent<FolderLoader>();
  loader->filePaths = paths;
  manager->AddComponent<CustomizableItemsManager>()->config = loader;
  engine::GameObject::Create("RewardsManager")->AddComponent<RewardsManager>();
  engine::GameObject* fighter = engine::GameObject::Create("Fighter");
  auto* player = fighter->AddComponent<Player>();
  for (const auto& [slot, name] : kWardrobeSlots) player->*slot = Get(name);
  auto* skin = fighter->AddComponent<CountingGenerator>(false, &calls);
  auto* clothing = fighter->AddComponent<CountingGenerator>(true, &calls);
  // A second generator of a kind is not the fighter's.
  auto* spare = fighter->AddComponent<CountingGenerator>(false, nullptr);
  engine::GameObject::Create("Later")->AddComponent<Probe>(&calls);
  EXPECT_EQ(player->Customizer(), nullptr);
  Tick();

  EXPECT_EQ(player->Customizer(), factory.last);
  EXPECT_EQ(player->skinGenerator.Get(), skin);
  EXPECT_EQ(player->clothingGenerator.Get(), clothing);
  ASSERT_NE(factory.last, nullptr);
  // The initial items in slot order, then one composition per item with a texture (the
  // feet item twice: it fills two slots) after every object of the frame has started and
  // updated.
  EXPECT_EQ(Names(factory.last->initial()), (Strings{"Black", "Red", "Sneakers", "CrewCut", "Boxing", "Sneakers"}));
  EXPECT_EQ(calls, (Strings{"LoadCharacter", "probe Start", "probe LateUpdate", "compose skin", "compose clothing",
                            "compose clothing", "compose clothing"}));
  EXPECT_EQ(spare->compositions, 0);

  // The deferred generation happens once in the fighter's life.
  calls.clear();
  player->GenerateTexturesOnNextFrame({Get("Black")});
  Tick();
  EXPECT_EQ(calls, (Strings{"probe LateUpdate"}));
}

TEST_F(PlayerTest, WithoutABuilderTheFirstFrameStillComposesTheInitialTextures) {
  Strings calls;
  World world = Build(Wardrobe(), kWardrobeSlots, &calls);  // no builder factory installed
  EXPECT_EQ(world.player->Customizer(), nullptr);
  // What the builder would have asked for: one composition per initial item with a texture.
  EXPECT_EQ(calls, (Strings{"compose skin", "compose clothing", "compose clothing", "compose clothing"}));
  EXPECT_TRUE(world.player->generateTexturesOnNextFrame) << "the fighter's one deferred generation is spent";
}

// One table of slots serves the fighter and the character description: both register the
// slots after their own fields, in slot order, and the fighter walks them in that order.
TEST_F(PlayerTest, TheFighterAndTheCharacterDescriptionRegisterTheSlotTableInOrder) {
  const Strings slots = {"skinTexture",  "eyeTexture",     "hairTexture",     "faceTexture", "lipsTexture",
                         "frontTexture", "backTexture",    "armLeftTexture",  "armRightTexture", "shirtTexture",
                         "pantsTexture", "handsTexture",   "feetTexture",     "headMesh",    "hairPrefab",
                         "torsoMesh",    "handsMesh",      "legsMesh",        "feetMesh"};
  struct Case {
    const char* className;
    Strings ownFields;
  };
  const Case cases[] = {
      {"Player", {"skinRenderTexture", "clothingRenderTexture", "gender", "strongSlider", "fatSlider"}},
      {"CharacterSO", {"skinRenderTexture", "clothingRenderTexture", "strongSlider", "fatSlider"}},
  };
  for (const Case& c : cases) {
    const base::ClassInfo* info = base::TypeRegistry::Instance().FindClass(c.className);
    ASSERT_NE(info, nullptr) << c.className;
    Strings names;
    for (const base::FieldInfo& field : info->Fields()) names.push_back(field.name);
    Strings expected = c.ownFields;
    expected.insert(expected.end(), slots.begin(), slots.end());
    EXPECT_EQ(names, expected) << c.className;
  }

  engine::GameObject* fighter = engine::GameObject::Create("Fighter");
  auto* player = fighter->AddComponent<Player>();
  player->hairTexture = std::make_shared<ItemSO>();
  ASSERT_EQ(Player::_allFields.size(), slots.size());
  EXPECT_EQ(player->*Player::_allFields[2], player->hairTexture) << "the walk follows the slot order";
  const base::FieldInfo* field = base::TypeRegistry::Instance().FindClass("Player")->FindField("hairTexture");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Address(player), &player->hairTexture) << "the registered field is the fighter's own slot";
}

TEST_F(PlayerTest, ASecondDeferredRequestInTheSameFrameIsIgnored) {
  const std::vector<std::string> paths = Write(Wardrobe());
  engine::GameObject* manager = engine::GameObject::Create("CustomizationManager");
  auto* loader = manager->AddComponent<FolderLoader>();
  loader->filePaths = paths;
  manager->AddComponent<CustomizableItemsManager>()->config = loader;
  engine::GameObject* fighter = engine::GameObject::Create("Fighter");
  auto* player = fighter->AddComponent<Player>();
  for (const auto& [slot, name] : kWardrobeSlots) player->*slot = Get(name);
  auto* skin = fighter->AddComponent<CountingGenerator>(false);
  auto* clothing = fighter->AddComponent<CountingGenerator>(true);

  // Both before the fighter's start-up, whose own request then comes third.
  player->GenerateTexturesOnNextFrame({Get("Black"), Get("Brown")});
  player->GenerateTexturesOnNextFrame({Get("Red")});
  EXPECT_EQ(skin->compositions, 0);  // not before the end of the frame
  Tick();
  EXPECT_EQ(skin->compositions, 2);
  EXPECT_EQ(clothing->compositions, 0);
}

TEST_F(PlayerTest, EquippingFollowsTheTypeAndKindOfTheSlotItems) {
  Strings calls;
  RecordingFactory factory(&calls);
  World world = Build(Wardrobe(), kWardrobeSlots, &calls);
  Player& player = *world.player;
  player.PlayerUpdated.Subscribe([&](const ItemPtr& item) { calls.push_back("PlayerUpdated " + item->name()); });

  // A colour goes to the colour slot of its type only.
  calls.clear();
  player.UpdatePlayer(Get("Blonde"), true);
  EXPECT_EQ(player.hairTexture, Get("Blonde"));
  EXPECT_EQ(player.hairPrefab, Get("CrewCut"));
  EXPECT_EQ(calls, (Strings{"compose skin", "PlayerUpdated Blonde"}));

  // A base item with an object goes to the base slot only, here without feedback.
  calls.clear();
  player.UpdatePlayer(Get("Long"), false);
  EXPECT_EQ(player.hairPrefab, Get("Long"));
  EXPECT_EQ(player.hairTexture, Get("Blonde"));
  EXPECT_EQ(calls, (Strings{"SetObject Long"}));

  // Both slots holding feet base items receive the new one; each goes through the mesh and
  // the texture step.
  calls.clear();
  player.UpdatePlayer(Get("Boots"), true);
  EXPECT_EQ(player.feetTexture, Get("Boots"));
  EXPECT_EQ(player.feetMesh, Get("Boots"));
  EXPECT_EQ(calls, (Strings{"SetMesh Boots +texture", "compose clothing", "PlayerUpdated Boots",
                            "SetMesh Boots +texture", "compose clothing", "PlayerUpdated Boots"}));

  // No slot holds eyes: nothing happens, nothing is raised.
  calls.clear();
  player.UpdatePlayer(Get("Brown"), true);
  player.UpdatePlayer(nullptr, true);
  EXPECT_TRUE(calls.empty());

  // The one-slot form stores into exactly that slot.
  calls.clear();
  player.UpdatePlayer(&Player::feetMesh, Get("Sneakers"), true);
  EXPECT_EQ(player.feetMesh, Get("Sneakers"));
  EXPECT_EQ(player.feetTexture, Get("Boots"));
  EXPECT_EQ(calls, (Strings{"SetMesh Sneakers +texture", "compose clothing", "PlayerUpdated Sneakers"}));
}

TEST_F(PlayerTest, EquippedItemQueriesAndTheCataloguePathWithoutFeedback) {
  World world = Build(Wardrobe(), kWardrobeSlots);
  Player& player = *world.player;
  CustomizableItemsManager& catalogue = *world.catalogue;
  int updates = 0;
  player.PlayerUpdated.Subscribe([&](const ItemPtr&) { ++updates; });

  EXPECT_EQ(player.GetObject(CT::HairStyle, true), Get("Black"));
  EXPECT_EQ(player.GetObject(CT::HairStyle, false), Get("CrewCut"));
  EXPECT_EQ(player.GetObject(CT::Feet, false), Get("Sneakers"));
  EXPECT_EQ(player.GetObject(CT::Feet, true), nullptr);
  EXPECT_EQ(player.GetObject(CT::Eyes, false), nullptr);
  EXPECT_EQ(catalogue.GetEquippedItem(CT::Hands, true, false), Get("Red"));
  EXPECT_EQ(catalogue.GetEquippedItem(CT::Hands, false, true), Get("Boxing"));

  // The first slot in slot order answers.
  player.feetMesh = Get("Boots");
  EXPECT_EQ(player.GetObject(CT::Feet, false), Get("Sneakers"));

  catalogue.ApplyChangesToGameCharacter(Get("Blonde"), true);
  EXPECT_EQ(player.hairTexture, Get("Blonde"));
  EXPECT_EQ(updates, 0);
}

TEST_F(PlayerTest, TexturesAreComposedByTheGeneratorTheItemBelongsTo) {
  World world = Build(Wardrobe(), kWardrobeSlots);
  // Counted from here: the first frame composed the initial textures.
  const int clothing = world.clothingGenerator->compositions, skin = world.skinGenerator->compositions;
  world.player->GenerateTexture(Get("Red"));
  EXPECT_EQ(world.clothingGenerator->compositions, clothing + 1);
  EXPECT_EQ(world.skinGenerator->compositions, skin);
  world.player->GenerateTexture(Get("Black"));
  EXPECT_EQ(world.clothingGenerator->compositions, clothing + 1);
  EXPECT_EQ(world.skinGenerator->compositions, skin + 1);
  world.player->GenerateTexture(nullptr);
  EXPECT_EQ(world.clothingGenerator->compositions, clothing + 1);
  EXPECT_EQ(world.skinGenerator->compositions, skin + 1);

  // The base skin is the source of both textures: it recomposes both, whatever its flag.
  world.player->skinTexture = Get("Brown");
  world.player->GenerateTexture(Get("Brown"));
  EXPECT_EQ(world.clothingGenerator->compositions, clothing + 2);
  EXPECT_EQ(world.skinGenerator->compositions, skin + 2);
}

// Gender data in catalogue order; locked candidates and candidates of the other kind come
// first so that a search that ignores them picks the wrong item.
std::vector<Draft> GenderedCatalogue() {
  const UnlockType level = UnlockType::LevelReward;
  return {
      {.name = "HeadMaleLocked", .type = CT::Head, .gender = Gender::Male, .unlock = level},
      {.name = "HeadFemale", .type = CT::Head, .gender = Gender::Female},
      {.name = "HeadMale", .type = CT::Head, .gender = Gender::Male},
      {.name = "TopSports", .type = CT::Top, .gender = Gender::Female, .defaultGender = Gender::Female},
      {.name = "TopTank", .type = CT::Top, .gender = Gender::Both, .defaultGender = Gender::Male},
      {.name = "TopHoodie", .type = CT::Top, .gender = Gender::Male},
      {.name = "LipsNatural", .type = CT::Lips},
      {.name = "FaceManly", .type = CT::FaceDetails, .defaultGender = Gender::Male},
      {.name = "EyesLashes", .type = CT::Eyes, .gender = Gender::Female},
      {.name = "EyesSteely", .type = CT::Eyes, .gender = Gender::Male, .unlock = level},
      {.name = "HairTint", .type = CT::HairStyle, .defaultGender = Gender::Male, .applies = {"HairLong"}},
      {.name = "HairBun", .type = CT::HairStyle, .gender = Gender::Female},
      {.name = "HairMohawk", .type = CT::HairStyle, .gender = Gender::Male},
      {.name = "HairLockedMale", .type = CT::HairStyle, .gender = Gender::Male, .defaultGender = Gender::Male,
       .unlock = level},
      {.name = "HairCrewCut", .type = CT::HairStyle, .gender = Gender::Male, .defaultGender = Gender::Male},
      {.name = "HairLong", .type = CT::HairStyle, .defaultGender = Gender::Female},
  };
}

TEST_F(PlayerTest, AGenderSwitchReplacesWhatDoesNotSuitWithTheFirstUnlockedFit) {
  World world = Build(GenderedCatalogue(), {{&Player::eyeTexture, "EyesLashes"},
                                            {&Player::faceTexture, "FaceManly"},
                                            {&Player::lipsTexture, "LipsNatural"},
                                            {&Player::shirtTexture, "TopSports"},
                                            {&Player::headMesh, "HeadFemale"},
                                            {&Player::hairPrefab, "HairLong"}});
  Player& player = *world.player;
  player.gender = Gender::Female;
  Strings events;
  player.PlayerUpdated.Subscribe([&](const ItemPtr& item) { events.push_back("updated " + item->name()); });
  player.PlayerGenderChanged.Subscribe(
      [&](Gender gender) { events.push_back(std::string("gender ") + (gender == Gender::Male ? "Male" : "other")); });

  player.ChangePhysique(Gender::Male);

  EXPECT_EQ(player.gender, Gender::Male);
  // No unlocked male eyes: the female ones stay, re-equipped with feedback.
  EXPECT_EQ(player.eyeTexture, Get("EyesLashes"));
  // A both-gender item whose default is the new gender stays; one without a default stays.
  EXPECT_EQ(player.faceTexture, Get("FaceManly"));
  EXPECT_EQ(player.lipsTexture, Get("LipsNatural"));
  // A female item: the first unlocked item of its type and kind that suits, any default.
  EXPECT_EQ(player.shirtTexture, Get("TopTank"));
  EXPECT_EQ(player.headMesh, Get("HeadMale"));
  // A both-gender item whose default is the other gender: the first unlocked base item that
  // suits and has the new gender as its default (not the colour, not the locked one).
  EXPECT_EQ(player.hairPrefab, Get("HairCrewCut"));
  // One update per touched slot in slot order, then the gender change once.
  EXPECT_EQ(events, (Strings{"updated EyesLashes", "updated TopTank", "updated HeadMale", "updated HairCrewCut",
                             "gender Male"}));

  // Back to female: the female eyes suit again. The face defaults to the other gender and no
  // face is a female default, so it stays (re-equipped); the top takes the female default;
  // the male head and hair take the first items that suit a female fighter.
  events.clear();
  player.ChangePhysique(Gender::Female);
  EXPECT_EQ(player.shirtTexture, Get("TopSports"));
  EXPECT_EQ(player.headMesh, Get("HeadFemale"));
  EXPECT_EQ(player.faceTexture, Get("FaceManly"));
  EXPECT_EQ(player.hairPrefab, Get("HairBun"));
  EXPECT_EQ(events, (Strings{"updated FaceManly", "updated TopSports", "updated HeadFemale", "updated HairBun",
                             "gender other"}));
}

TEST_F(PlayerTest, SwitchingToTheCurrentGenderStillAnnouncesItOnce) {
  World world = Build(GenderedCatalogue(), {{&Player::headMesh, "HeadMale"},
                                            {&Player::lipsTexture, "LipsNatural"},
                                            {&Player::faceTexture, "FaceManly"},
                                            {&Player::hairPrefab, "HairCrewCut"}});
  Player& player = *world.player;
  EXPECT_EQ(player.gender, Gender::Male);  // the initial gender
  int updates = 0;
  std::vector<Gender> changes;
  player.PlayerUpdated.Subscribe([&](const ItemPtr&) { ++updates; });
  player.PlayerGenderChanged.Subscribe([&](Gender gender) { changes.push_back(gender); });

  player.ChangePhysique(Gender::Male);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(changes, (std::vector<Gender>{Gender::Male}));
  EXPECT_EQ(player.headMesh, Get("HeadMale"));
  EXPECT_EQ(player.hairPrefab, Get("HairCrewCut"));
}

TEST_F(PlayerTest, ReplacementSearchesAnswerTheOriginalWhenNothingFits) {
  World world = Build(GenderedCatalogue(), {{&Player::headMesh, "HeadMale"}});
  Player& player = *world.player;
  player.gender = Gender::Male;
  EXPECT_EQ(player.GetItemEquivalentForGender(Get("HeadFemale")), Get("HeadMale"));
  EXPECT_EQ(player.GetGenderDefault(Get("HeadFemale")), Get("HeadFemale"));
  EXPECT_EQ(player.GetItemEquivalentForGender(Get("EyesLashes")), Get("EyesLashes"));
  EXPECT_EQ(player.GetGenderDefault(Get("HairLong")), Get("HairCrewCut"));
  // Unlocking the male eyes makes them the equivalent.
  world.rewards->UnlockItem(Get("EyesSteely"));
  EXPECT_EQ(player.GetItemEquivalentForGender(Get("EyesLashes")), Get("EyesSteely"));
}

}  // namespace
}  // namespace customization_testing
