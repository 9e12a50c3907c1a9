// The shipped fighter: the game scene built from the content folder, as the host program
// builds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/customization/blend_shape_copy.h"
#include "game/customization/body_strong_fat_blend_shape_control.h"
#include "game/customization/character_customizer.h"
#include "game/customization/player.h"
#include "game/customization/player_body_parts.h"
#include "platform/engine/assets/scene_files.h"
#include "platform/engine/engine.h"
#include "platform/engine/graphics/skinned_mesh_renderer.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/slider.h"
#include "support/log_recorder.h"
#include "support/temp_folder.h"
#include "../game_scene_support.h"

namespace {

using engine::GameObject;
using engine::SkinnedMeshRenderer;

// Loads the shipped game scene and runs one frame, so a test starts with a fighter that has
// already built itself and composed its textures.
class FighterContentTest : public ::testing::Test {
 protected:
  FighterContentTest() {
    // Must come before the first Tick, in which the fighter starts and needs its builder.
    CharacterCustomizer::Install();
    engine = std::make_unique<engine::Engine>(engine::EngineSettings{.contentFolder = ARENA_CONTENT_DIR,
                                                                     .persistentFolder = (data.Path() / "p").string(),
                                                                     .clock = std::make_shared<engine::ManualClock>()});
    const std::optional<std::string> scene = engine::SceneFiles::Register("Scenes/Game");
    EXPECT_EQ(scene, "Game");
    game_test::LoadGameSceneWithoutFlow();
    // One frame is enough for both the start and the composition at the frame's end, so the first
    // test checks the textures without another Tick.
    engine->Tick(1.0 / 60);
    // An EXPECT in a constructor does not stop the test, so each test asserts this pointer before
    // Part dereferences it.
    fighter = GameObject::Find("Fighter");
  }
  ~FighterContentTest() override {
    // The scene's objects go before the factory is cleared. The factory is static and would
    // otherwise carry over into the next test.
    engine.reset();
    Player::SetCustomizerFactory({});
  }

  // The path is relative to the fighter, such as "Body/Torso/Shirt". A path that is not found
  // gives null, which callers can assert on.
  SkinnedMeshRenderer* Part(const char* path) const {
    engine::Transform* part = fighter->transform()->Find(path);
    return part != nullptr ? part->gameObject()->GetComponent<SkinnedMeshRenderer>() : nullptr;
  }

  engine::testing::TempFolder data;
  engine::testing::LogRecorder log;
  std::unique_ptr<engine::Engine> engine;
  GameObject* fighter = nullptr;
};

TEST_F(FighterContentTest, TheFighterBuildsItselfAndComposesBothTexturesWithoutComplaint) {
  ASSERT_NE(fighter, nullptr);
  auto* player = fighter->GetComponent<Player>();
  ASSERT_NE(player, nullptr);
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.OfType(engine::LogType::Warning).empty()) << log.OfType(engine::LogType::Warning).front().text;
  EXPECT_TRUE(log.OfType(engine::LogType::Error).empty());

  // The body parts show the equipped items' meshes, the hair hangs alone under its point.
  for (auto [path, slot] : {std::pair{"Body/Torso", &Player::torsoMesh}, {"Body/Hands", &Player::handsMesh},
                            {"Body/Legs", &Player::legsMesh}, {"Body/Feet", &Player::feetMesh},
                            {"Body/Head", &Player::headMesh}}) {
    ASSERT_NE(Part(path), nullptr) << path;
    // The slot is a pointer to member, so "Body/Torso" is compared with the mesh of the item in
    // player->torsoMesh, and so on for the other pairs.
    EXPECT_EQ(Part(path)->sharedMesh(), (player->*slot)->meshObject) << path;
  }
  EXPECT_EQ(PlayerBodyParts::Instance()->FindBodyPart(CustomizationType::Torso), Part("Body/Torso")->gameObject());
  engine::Transform* hair = fighter->transform()->Find("Body/HairAttachment");
  ASSERT_EQ(hair->childCount(), 1);
  // The "(Clone)" suffix shows that an instance of the hair template hangs here, not the template
  // itself.
  EXPECT_EQ(hair->GetChild(0)->gameObject()->name(), "HairCrewCut(Clone)");

  // Both textures were composed at the end of the first frame into the authored targets,
  // which the materials show.
  ASSERT_NE(player->skinRenderTexture, nullptr);
  ASSERT_NE(player->clothingRenderTexture, nullptr);
  EXPECT_EQ(player->skinRenderTexture->width(), 1024);
  EXPECT_EQ(player->skinRenderTexture->height(), 1024);
  // The torso shows the skin target and the legs the clothing target, so swapped materials would
  // fail one of these two checks.
  EXPECT_EQ(Part("Body/Torso")->sharedMaterial()->mainTexture(), player->skinRenderTexture);
  EXPECT_EQ(Part("Body/Legs")->sharedMaterial()->mainTexture(), player->clothingRenderTexture);
  // The eyes' rectangle differs from the resized base skin of the clothing texture there
  // (the clothing's shirt covers that corner, so compare with a plain part of the skin).
  const engine::Texture& skin = *player->skinRenderTexture;
  EXPECT_NE(skin.GetPixel(64, 576), skin.GetPixel(900, 100));
}

TEST_F(FighterContentTest, ThePhysiqueSlidersShapeTheBodyAndTheShirtFollows) {
  ASSERT_NE(fighter, nullptr);
  auto* strong = GameObject::Find("PhysiqueControls")->transform()->Find("StrongSlider")->gameObject()
                     ->GetComponent<engine::Slider>();
  ASSERT_NE(strong, nullptr);
  EXPECT_EQ(strong->minValue(), 0);
  EXPECT_EQ(strong->maxValue(), 100);
  // The last baked vertex serves as a sample: a weight that is stored but does not deform the mesh
  // would leave its x unchanged.
  const float before = Part("Body/Torso")->BakeMesh().back().x;
  strong->SetValue(80);
  // No frame runs after SetValue, so the slider must reach all four parts at once, with 80
  // arriving as weight 80, unscaled.
  for (const char* path : {"Body/Torso", "Body/Hands", "Body/Legs", "Body/Feet"})
    EXPECT_EQ(Part(path)->GetBlendShapeWeight(0), 80) << path;
  EXPECT_NE(Part("Body/Torso")->BakeMesh().back().x, before);
  // The shirt is checked only after another frame, in which it takes over the torso's weights.
  engine->Tick(1.0 / 60);
  EXPECT_EQ(Part("Body/Torso/Shirt")->GetBlendShapeWeight(0), 80);
  // The second shape stays at 0, because the strong slider drives only the first.
  EXPECT_EQ(Part("Body/Torso/Shirt")->GetBlendShapeWeight(1), 0);
}

}  // namespace
