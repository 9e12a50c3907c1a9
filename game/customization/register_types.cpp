/*
 * Describes the customization model to the type registry, so that content files can name its
 * enumerations, assets and components and fill the listed fields. RegisterCustomizationTypes has
 * the engine's types registered, stops if this module is already marked, and then runs the
 * enumeration, asset and component steps before handing over to RegisterAppearanceTypes. Each step
 * chains calls on the builder that the registry returns for a type. The item slots, which the
 * fighter and the character description share, are added to both through RegisterItemSlots.
 */
#include "game/customization/register_types.h"

#include "base/type_registry.h"
#include "game/customization/appearance_types.h"
#include "game/customization/base_scriptable_object.h"
#include "game/customization/character_so.h"
#include "game/customization/customizable_items_manager.h"
#include "game/customization/customization_type.h"
#include "game/customization/folder_loader.h"
#include "game/customization/item_so.h"
#include "game/customization/mesh_so.h"
#include "game/customization/player.h"
#include "game/customization/rewards_manager.h"
#include "game/customization/texture_generator.h"
#include "platform/engine/assets/object_fields.h"
#include "platform/engine/register_types.h"

namespace {

// Serves both as the module name on the types registered here and as the key of the once-only
// check in RegisterCustomizationTypes, so the two cannot drift apart.
constexpr const char* kModule = "Game";

// Each enumerator is listed by hand as a name and a number, so one that is added or renumbered in
// its declaration needs the same change here. The names are plain strings and do not follow a
// rename in the code.
void RegisterEnums(base::TypeRegistry& registry) {
  registry.Enum<CustomizationType>("CustomizationType",
                                   {{"None", 0},
                                    {"Eyes", 1},
                                    {"FaceDetails", 2},
                                    {"Feet", 3},
                                    {"HairStyle", 4},
                                    {"Hands", 5},
                                    {"Head", 6},
                                    {"Legs", 7},
                                    {"Lips", 8},
                                    {"Torso", 9},
                                    {"Skin", 10},
                                    {"TattooArmLeft", 11},
                                    {"TattooArmRight", 12},
                                    {"TattooBack", 13},
                                    {"TattooFront", 14},
                                    {"TattooLegLeft", 15},
                                    {"TattooLegRight", 16},
                                    {"Top", 17}},
                                   false, kModule);
  registry.Enum<Gender>("Gender", {{"Both", 0}, {"Female", 1}, {"Male", 2}}, false, kModule);
  // AlwaysUnlocked, the zero value, doubles as "any" in RewardsManager::GetRandomUnlockableItem,
  // and None does the same for PrizeType below.
  registry.Enum<UnlockType>("UnlockType",
                            {{"AlwaysUnlocked", 0},
                             {"LevelReward", 1},
                             {"Prize", 2},
                             {"InApp", 3},
                             {"SeasonalReward", 4},
                             {"StoreItem", 5}},
                            false, kModule);
  registry.Enum<PrizeType>(
      "PrizeType",
      {{"None", 0}, {"CustomizationItem", 1}, {"SoftCurrency", 2}, {"HardCurrency", 3}, {"RandomCurrency", 4}}, false,
      kModule);
}

// The abstract base goes first, and the three asset classes after it name it as their base. It
// carries the id field, so none of them lists id again.
void RegisterAssets(base::TypeRegistry& registry) {
  registry.Class<BaseScriptableObject>("BaseScriptableObject", kModule)
      .Base<engine::ScriptableObject>()
      .Abstract()
      .Field("id", &BaseScriptableObject::id)
      .Declare(ScriptableObjectIdAttribute{});

  // The string is the name a content file uses and the member pointer is where the value lands. A
  // renamed member only needs its pointer updated, while a changed string no longer matches
  // content written under the old name.
  registry.Class<ItemSO>("ItemSO", kModule)
      .Base<BaseScriptableObject>()
      .Field("customizationType", &ItemSO::customizationType)
      .Field("gender", &ItemSO::gender)
      .Field("defaultGender", &ItemSO::defaultGender)
      .Field("isClothing", &ItemSO::isClothing)
      .Field("applicableOnObjects", &ItemSO::applicableOnObjects)
      .Field("texObject", &ItemSO::texObject)
      .Field("meshObject", &ItemSO::meshObject)
      .Field("prefab", &ItemSO::prefab)
      .Field("colorValue", &ItemSO::colorValue)
      .Field("icon", &ItemSO::icon)
      .Field("dependency", &ItemSO::dependency)
      .Field("description", &ItemSO::description)
      .Field("unlockType", &ItemSO::unlockType)
      .Field("prizeType", &ItemSO::prizeType)
      .Field("prizeValue", &ItemSO::prizeValue)
      .Field("consumable", &ItemSO::consumable);

  // Kept in a variable, unlike the chained registrations around it, because RegisterItemSlots must
  // add the slot fields to this same builder after the class's own fields.
  auto character = registry.Class<CharacterSO>("CharacterSO", kModule);
  character.Base<BaseScriptableObject>()
      .Field("skinRenderTexture", &CharacterSO::skinRenderTexture)
      .Field("clothingRenderTexture", &CharacterSO::clothingRenderTexture)
      .Field("strongSlider", &CharacterSO::strongSlider)
      .Field("fatSlider", &CharacterSO::fatSlider);
  RegisterItemSlots(character);

  registry.Class<MeshSO>("MeshSO", kModule).Base<BaseScriptableObject>().Field("meshObject", &MeshSO::meshObject);
}

void RegisterComponents(base::TypeRegistry& registry) {
  engine::RegisterComponent<FolderLoader>(registry, "FolderLoader", kModule)
      .Field("folderPath", &FolderLoader::folderPath)
      .Field("filePaths", &FolderLoader::filePaths);

  engine::RegisterComponent<CustomizableItemsManager>(registry, "CustomizableItemsManager", kModule)
      .Field("config", &CustomizableItemsManager::config)
      .Field("Skins", &CustomizableItemsManager::Skins)
      .Field("Eyes", &CustomizableItemsManager::Eyes)
      .Field("Lips", &CustomizableItemsManager::Lips)
      .Field("Heads", &CustomizableItemsManager::Heads)
      .Field("HairObjects", &CustomizableItemsManager::HairObjects)
      .Field("HairColors", &CustomizableItemsManager::HairColors)
      .Field("Faces", &CustomizableItemsManager::Faces)
      .Field("GlovesColor", &CustomizableItemsManager::GlovesColor)
      .Field("GlovesA", &CustomizableItemsManager::GlovesA)
      .Field("Pants", &CustomizableItemsManager::Pants)
      .Field("PantsColor", &CustomizableItemsManager::PantsColor)
      .Field("LeftArmTattoos", &CustomizableItemsManager::LeftArmTattoos)
      .Field("RightArmTattoos", &CustomizableItemsManager::RightArmTattoos)
      .Field("BackTattoos", &CustomizableItemsManager::BackTattoos)
      .Field("FrontTattoos", &CustomizableItemsManager::FrontTattoos);

  // allItems and unlockedItems are left out because Initialize supplies the first and Populate
  // computes the second on each run. The two currency values are listed, so content can set the
  // amount of the first made-up prize; at 0 that amount becomes 10.
  engine::RegisterComponent<RewardsManager>(registry, "RewardsManager", kModule)
      .Field("levelPrizes", &RewardsManager::levelPrizes)
      .Field("lastHardCurrencyValue", &RewardsManager::lastHardCurrencyValue)
      .Field("lastSoftCurrencyValue", &RewardsManager::lastSoftCurrencyValue)
      .Field("softCurrencyDefaultSprite", &RewardsManager::softCurrencyDefaultSprite)
      .Field("hardCurrencyDefaultSprite", &RewardsManager::hardCurrencyDefaultSprite);

  // Only authored values are listed. The two generator references are found at start-up and the
  // deferred texture routine exists only at run time, so neither is a field here.
  auto player = engine::RegisterComponent<Player>(registry, "Player", kModule);
  player.Field("skinRenderTexture", &Player::skinRenderTexture)
      .Field("clothingRenderTexture", &Player::clothingRenderTexture)
      .Field("gender", &Player::gender)
      .Field("strongSlider", &Player::strongSlider)
      .Field("fatSlider", &Player::fatSlider);
  RegisterItemSlots(player);

  // Abstract: named as the base of the two generators, never added itself.
  engine::RegisterComponent<TextureGenerator>(registry, "TextureGenerator", kModule);
}

}  // namespace

void RegisterCustomizationTypes() {
  // Must come before the steps below, which use engine classes such as ScriptableObject as bases.
  // It stands ahead of the module check, so it runs on every call and has to tolerate being
  // repeated.
  engine::RegisterEngineTypes();
  base::TypeRegistry& registry = base::TypeRegistry::Instance();
  if (!registry.MarkModuleRegistered(kModule)) return;
  RegisterEnums(registry);
  RegisterAssets(registry);
  RegisterComponents(registry);
  RegisterAppearanceTypes(registry);
}
