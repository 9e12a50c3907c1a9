// A fighter built in code for the appearance tests: a Player with generators that count
// their compositions, a model whose body parts carry skinned meshes with the physique
// shapes, and an attachment point holding one hair object.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "customization_fixture.h"
#include "game/customization/character_customizer.h"
#include "game/customization/item_so.h"
#include "game/customization/player.h"
#include "game/customization/player_body_parts.h"
#include "game/customization/texture_generator.h"
#include "platform/engine/graphics/skinned_mesh_renderer.h"
#include "platform/engine/transform.h"
#include "support/engine_test.h"

namespace appearance_testing {

using customization_testing::CountingGenerator;

inline std::shared_ptr<engine::Mesh> PhysiqueMesh(const std::string& name) {
  auto mesh = std::make_shared<engine::Mesh>(name);
  mesh->SetVertices({{0, 0, 0}});
  const std::vector<engine::Vector3> strong{{0, 1, 0}}, fat{{1, 0, 0}};
  mesh->AddBlendShapeFrame("Strong", 100, strong);
  mesh->AddBlendShapeFrame("Fat", 100, fat);
  return mesh;
}

inline ItemPtr Item(const std::string& name, CustomizationType type) {
  auto item = std::make_shared<ItemSO>();
  item->SetName(name);
  item->customizationType = type;
  return item;
}

class AppearanceTest : public engine::testing::EngineTest {
 protected:
  AppearanceTest() { CharacterCustomizer::Install(); }
  ~AppearanceTest() override { Player::SetCustomizerFactory({}); }

  // The model: body parts for the head, the hair attachment and the four body meshes.
  engine::GameObject* BuildModel(engine::Transform* parent) {
    model = engine::GameObject::Create("Body", parent);
    auto* map = model->AddComponent<PlayerBodyParts>();
    auto part = [&](const char* name, CustomizationType type, bool skinned) {
      auto* object = engine::GameObject::Create(name, model->transform());
      if (skinned) object->AddComponent<engine::SkinnedMeshRenderer>()->SetSharedMesh(PhysiqueMesh(name));
      map->playerBodyParts.push_back({type, object});
      return object;
    };
    part("Head", CustomizationType::Head, true);
    hair = part("HairAttachment", CustomizationType::HairStyle, false);
    engine::GameObject::Create("HairAuthored", hair->transform());
    torso = part("Torso", CustomizationType::Torso, true);
    hands = part("Hands", CustomizationType::Hands, true);
    legs = part("Legs", CustomizationType::Legs, true);
    feet = part("Feet", CustomizationType::Feet, true);
    return model;
  }

  // A fighter whose every slot holds an item of its own (base items, no textures).
  Player* BuildFighter() {
    fighter = engine::GameObject::Create("Fighter");
    player = fighter->AddComponent<Player>();
    skin = fighter->AddComponent<CountingGenerator>(false);
    clothing = fighter->AddComponent<CountingGenerator>(true);
    BuildModel(fighter->transform());
    return player;
  }

  static engine::SkinnedMeshRenderer* Renderer(engine::GameObject* part) {
    return part->GetComponent<engine::SkinnedMeshRenderer>();
  }

  engine::GameObject* fighter = nullptr;
  engine::GameObject* model = nullptr;
  engine::GameObject* hair = nullptr;
  engine::GameObject* torso = nullptr;
  engine::GameObject* hands = nullptr;
  engine::GameObject* legs = nullptr;
  engine::GameObject* feet = nullptr;
  Player* player = nullptr;
  CountingGenerator* skin = nullptr;
  CountingGenerator* clothing = nullptr;
};

}  // namespace appearance_testing
