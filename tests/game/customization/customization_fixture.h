// A fresh engine over a temporary content folder, with helpers that author small catalogues
// as content files and build the scene objects of the customization model around them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/unhandled_exception.h"
#include "game/customization/customizable_items_manager.h"
#include "game/customization/folder_loader.h"
#include "game/customization/i_character_customizer.h"
#include "game/customization/item_so.h"
#include "game/customization/player.h"
#include "game/customization/register_types.h"
#include "game/customization/rewards_manager.h"
#include "game/customization/texture_generator.h"
#include "platform/engine/assets/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/image_conversion.h"
#include "platform/engine/resources.h"
#include "support/log_recorder.h"
#include "support/temp_folder.h"

namespace customization_testing {

// One item as a test authors it.
struct Draft {
  std::string name;
  CustomizationType type = CustomizationType::None;
  Gender gender = Gender::Both;
  Gender defaultGender = Gender::Both;
  UnlockType unlock = UnlockType::AlwaysUnlocked;
  std::vector<std::string> applies;  // names of base items: makes the item a colour
  std::string dependency;            // name of an item
  bool clothing = false;
  bool tex = false;
  bool mesh = false;
  bool prefab = false;
};

// A texture generator that counts what it is asked to compose.
class CountingGenerator : public TextureGenerator {
 public:
  explicit CountingGenerator(bool clothing, std::vector<std::string>* log = nullptr)
      : clothing_(clothing), log_(log) {}
  bool ComposesClothing() const override { return clothing_; }
  void GenerateTexture(Player& player, bool isClothing) override {
    if (isClothing == clothing_) GenerateTexture(player);
  }
  void GenerateTexture(Player&) override {
    ++compositions;
    if (log_ != nullptr) log_->push_back(clothing_ ? "compose clothing" : "compose skin");
  }
  void GenerateTexture() override { ++compositions; }

  int compositions = 0;

 private:
  bool clothing_;
  std::vector<std::string>* log_;
};

// An appearance builder that records its calls and, like the real one, asks for one
// deferred generation of the initial texture items when it loads the fighter.
class RecordingCustomizer : public ICharacterCustomizer {
 public:
  RecordingCustomizer(Player& player, ItemList initial, std::vector<std::string>* log)
      : player_(player), initial_(std::move(initial)), log_(log) {}

  void LoadCharacter() override {
    Note("LoadCharacter");
    ItemList textures;
    for (const ItemPtr& item : initial_) {
      if (item->texObject != nullptr) textures.push_back(item);
    }
    player_.GenerateTexturesOnNextFrame(std::move(textures));
  }
  void SetObject(const ItemPtr& changes) override { Note("SetObject " + changes->name()); }
  void SetMesh(const ItemPtr& changes, bool updateTexture) override {
    Note("SetMesh " + changes->name() + (updateTexture ? " +texture" : ""));
  }
  void SetTexture(const ItemPtr& changes) override { Note("SetTexture " + changes->name()); }
  void UpdateTexture(const ItemPtr& changes) override { Note("UpdateTexture " + changes->name()); }

  const ItemList& initial() const { return initial_; }

 private:
  void Note(const std::string& what) {
    if (log_ != nullptr) log_->push_back(what);
  }
  Player& player_;
  ItemList initial_;
  std::vector<std::string>* log_;
};

class CustomizationTest : public ::testing::Test {
 protected:
  CustomizationTest() {
    RegisterCustomizationTypes();
    content = folder / "content";
    std::filesystem::create_directories(content);
    engine = std::make_unique<engine::Engine>(
        engine::EngineSettings{.contentFolder = content.string(), .clock = clock});
    previousHandler = base::SetUnhandledExceptionHandler([this](std::string_view context, std::exception_ptr error) {
      reported.push_back(std::string(context) + ": " + base::DescribeException(error));
    });
  }
  ~CustomizationTest() override {
    // The engine installed its own handler before ours; put ours back first so that the
    // engine restores what was there before it.
    base::SetUnhandledExceptionHandler(previousHandler);
    engine.reset();
    Player::SetCustomizerFactory({});
  }

  void TearDown() override { EXPECT_TRUE(reported.empty()) << reported.front(); }

  // Writes the item (and the texture, mesh or template it carries) as content; returns its
  // resource path, "Items/<name>".
  std::string Write(const Draft& draft) {
    const std::string path = "Items/" + draft.name;
    std::string fields = "\"customizationType\": " + std::to_string(static_cast<int>(draft.type)) +
                         ", \"gender\": " + std::to_string(static_cast<int>(draft.gender)) +
                         ", \"defaultGender\": " + std::to_string(static_cast<int>(draft.defaultGender)) +
                         ", \"unlockType\": " + std::to_string(static_cast<int>(draft.unlock)) +
                         ", \"isClothing\": " + (draft.clothing ? "true" : "false") + ", \"description\": \"" +
                         draft.name + "\"";
    if (!draft.applies.empty()) {
      fields += ", \"applicableOnObjects\": [";
      for (std::size_t i = 0; i < draft.applies.size(); ++i) {
        fields += (i > 0 ? ", \"Items/" : "\"Items/") + draft.applies[i] + "\"";
      }
      fields += "]";
    }
    if (!draft.dependency.empty()) fields += ", \"dependency\": \"Items/" + draft.dependency + "\"";
    if (draft.tex) {
      engine::Texture2D texture(2, 2);
      const std::vector<std::uint8_t> png = engine::ImageConversion::EncodeToPNG(texture);
      engine::testing::WriteFile(content / ("Art/" + draft.name + ".png"),
                                 std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
      fields += ", \"texObject\": \"Art/" + draft.name + "\"";
    }
    if (draft.mesh) {
      engine::testing::WriteFile(content / ("Meshes/" + draft.name + ".json"),
                                 R"({"type": "Mesh", "blendShapes": ["Strong", "Fat"]})");
      fields += ", \"meshObject\": \"Meshes/" + draft.name + "\"";
    }
    if (draft.prefab) {
      engine::testing::WriteFile(content / ("Templates/" + draft.name + ".json"),
                                 R"({"type": "Template", "root": {"children": [{"name": "Part"}]}})");
      fields += ", \"prefab\": \"Templates/" + draft.name + "\"";
    }
    engine::testing::WriteFile(content / (path + ".json"), "{\"type\": \"ItemSO\", \"fields\": {" + fields + "}}");
    return path;
  }
  std::vector<std::string> Write(const std::vector<Draft>& drafts) {
    std::vector<std::string> paths;
    for (const Draft& draft : drafts) paths.push_back(Write(draft));
    return paths;
  }

  // The loaded item of that name (the one asset every holder shares).
  ItemPtr Get(const std::string& name) {
    ItemPtr item = engine::Assets::Load<ItemSO>("Items/" + name);
    EXPECT_NE(item, nullptr) << name;
    return item;
  }

  // The scene objects, built in code the way the game scene authors them.
  struct World {
    CustomizableItemsManager* catalogue = nullptr;
    FolderLoader* loader = nullptr;
    RewardsManager* rewards = nullptr;
    Player* player = nullptr;
    CountingGenerator* skinGenerator = nullptr;
    CountingGenerator* clothingGenerator = nullptr;
  };

  // Writes the catalogue, makes a catalogue with its load list, a rewards manager and (when
  // `slots` is not empty) a fighter whose slots hold the named items, then runs the first
  // frame so that everything starts.
  World Build(const std::vector<Draft>& catalogue, const std::vector<std::pair<Player::Slot, std::string>>& slots,
              std::vector<std::string>* generatorLog = nullptr) {
    World world;
    const std::vector<std::string> paths = Write(catalogue);
    engine::GameObject* manager = engine::GameObject::Create("CustomizationManager");
    world.loader = manager->AddComponent<FolderLoader>();
    world.loader->filePaths = paths;
    world.catalogue = manager->AddComponent<CustomizableItemsManager>();
    world.catalogue->config = world.loader;
    world.rewards = engine::GameObject::Create("RewardsManager")->AddComponent<RewardsManager>();
    if (!slots.empty()) {
      engine::GameObject* fighter = engine::GameObject::Create("Fighter");
      world.player = fighter->AddComponent<Player>();
      for (const auto& [slot, name] : slots) world.player->*slot = Get(name);
      world.skinGenerator = fighter->AddComponent<CountingGenerator>(false, generatorLog);
      world.clothingGenerator = fighter->AddComponent<CountingGenerator>(true, generatorLog);
    }
    Tick();
    return world;
  }

  void Tick(double seconds = 0.1) { engine->Tick(seconds); }

  engine::testing::LogRecorder log;
  engine::testing::TempFolder folder;
  std::filesystem::path content;
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::unique_ptr<engine::Engine> engine;
  std::vector<std::string> reported;
  base::UnhandledExceptionHandler previousHandler;
};

// Names of items, for readable comparisons.
inline std::vector<std::string> Names(const ItemList& items) {
  std::vector<std::string> names;
  for (const ItemPtr& item : items) names.push_back(item != nullptr ? item->name() : "<none>");
  return names;
}

}  // namespace customization_testing
