/*
 * Checks how the fighter's appearance follows the items it is given: which mesh a body part shows,
 * what hangs under the hair, and how often textures are composed. The tests build a small fighter,
 * then put items in the player's slots or pass them to UpdatePlayer, SwitchObject or the builder
 * itself. Tick runs a frame, and the first one makes the fighter start, so slots filled before it
 * are loaded and later changes act on a running fighter. Compositions are counted separately for
 * skin and clothing, which shows what a change caused.
 */
#include "game/customization/character_customizer.h"

#include <gtest/gtest.h>

#include "appearance_fixture.h"
#include "game/customization/player_body_parts.h"

namespace appearance_testing {
namespace {

using engine::GameObject;
using engine::Object;

TEST_F(AppearanceTest, LoadingTheCharacterPlacesObjectsAndMeshesAtOnceAndComposesOnceAtTheEndOfTheFirstFrame) {
  BuildFighter();
  auto hairStyle = GameObject::CreateTemplate("HairLong");
  auto hairItem = Item("HairLong", CustomizationType::HairStyle);
  hairItem->prefab = hairStyle;
  auto torsoItem = Item("TorsoMale", CustomizationType::Torso);
  torsoItem->meshObject = PhysiqueMesh("TorsoMale");
  auto eyes = Item("EyesBrown", CustomizationType::Eyes);
  eyes->texObject = std::make_shared<engine::Texture2D>(2, 2);
  auto top = Item("TopTank", CustomizationType::Top);
  top->texObject = std::make_shared<engine::Texture2D>(2, 2);
  top->isClothing = true;
  // The slots must be filled before the first Tick, because the fighter reads them when it builds
  // itself in that frame.
  player->eyeTexture = eyes;
  player->shirtTexture = top;
  player->hairPrefab = hairItem;
  player->torsoMesh = torsoItem;

  Tick();  // Start: the fighter builds itself
  // Asserted rather than expected, since the next line reads child 0 and needs it to exist.
  ASSERT_EQ(hair->transform()->childCount(), 1);
  EXPECT_EQ(hair->transform()->GetChild(0)->gameObject()->name(), "HairLong(Clone)");
  EXPECT_EQ(Renderer(torso)->sharedMesh(), torsoItem->meshObject);
  // The deferred composition ran at the end of that frame: one per texture item.
  EXPECT_EQ(skin->compositions, 1);
  EXPECT_EQ(clothing->compositions, 1);
  // A further frame must leave both counts at 1: the deferred composition is used up, not repeated
  // every frame.
  Tick();
  EXPECT_EQ(skin->compositions, 1);
  EXPECT_EQ(clothing->compositions, 1);
}

// A new base mesh regenerates the equipped colour's texture exactly when the colour applies
// to it.
TEST_F(AppearanceTest, ANewBaseMeshRegeneratesTheColourThatAppliesToIt) {
  BuildFighter();
  auto boxing = Item("GlovesBoxing", CustomizationType::Hands);
  boxing->meshObject = PhysiqueMesh("GlovesBoxing");
  boxing->isClothing = true;
  auto wraps = Item("GlovesWraps", CustomizationType::Hands);
  wraps->meshObject = PhysiqueMesh("GlovesWraps");
  wraps->isClothing = true;
  auto red = Item("GloveRed", CustomizationType::Hands);
  red->texObject = std::make_shared<engine::Texture2D>(2, 2);
  red->isClothing = true;
  // The colour names only the boxing gloves, so it applies to them and not to the wraps, although
  // all three items share the Hands type.
  red->applicableOnObjects = {boxing};
  player->handsMesh = wraps;
  player->handsTexture = red;
  Tick();
  // Counts are taken after the first frame, so whatever loading composed drops out and only the
  // effect of each UpdatePlayer is measured.
  const int before = clothing->compositions;
  const int skinBefore = skin->compositions;

  player->UpdatePlayer(boxing, false);
  EXPECT_EQ(Renderer(hands)->sharedMesh(), boxing->meshObject);
  EXPECT_EQ(clothing->compositions, before + 1);
  EXPECT_EQ(skin->compositions, skinBefore);

  player->UpdatePlayer(wraps, false);  // red does not name the wraps
  EXPECT_EQ(Renderer(hands)->sharedMesh(), wraps->meshObject);
  // Still one more than at the start, not two: the wraps changed the mesh without composing
  // anything.
  EXPECT_EQ(clothing->compositions, before + 1);
  EXPECT_EQ(skin->compositions, skinBefore);
}

TEST_F(AppearanceTest, SwitchingAnObjectReplacesTheAttachmentEvenTwiceInOneFrame) {
  BuildFighter();
  Tick();
  auto* map = model->GetComponent<PlayerBodyParts>();
  // Taken before the switches, because the hair's first child is a different object afterwards.
  auto* original = hair->transform()->GetChild(0)->gameObject();
  auto mohawk = Item("HairMohawk", CustomizationType::HairStyle);
  mohawk->prefab = GameObject::CreateTemplate("Mohawk");
  auto bun = Item("HairBun", CustomizationType::HairStyle);
  bun->prefab = GameObject::CreateTemplate("Bun");

  map->SwitchObject(mohawk);
  // No Tick comes between the two switches, so the second must also remove the mohawk placed in
  // this same frame; otherwise two children would remain.
  map->SwitchObject(bun);
  EXPECT_TRUE(original->IsDestroyed());
  ASSERT_EQ(hair->transform()->childCount(), 1);
  EXPECT_EQ(hair->transform()->GetChild(0)->gameObject()->name(), "Bun(Clone)");
  // Another frame shows that nothing left pending by the switches takes the bun away or adds a
  // child.
  Tick();
  ASSERT_EQ(hair->transform()->childCount(), 1);
  EXPECT_EQ(hair->transform()->GetChild(0)->gameObject()->name(), "Bun(Clone)");
}

TEST_F(AppearanceTest, TheFirstMapAndTheFirstEntryOfATypeWin) {
  BuildFighter();
  player->torsoMesh = Item("TorsoMale", CustomizationType::Torso);
  auto* first = model->GetComponent<PlayerBodyParts>();
  EXPECT_EQ(PlayerBodyParts::Instance(), first);
  // A later map neither takes over Instance nor is destroyed for being second.
  auto* second = GameObject::Create("SpareModel")->AddComponent<PlayerBodyParts>();
  EXPECT_EQ(PlayerBodyParts::Instance(), first);
  EXPECT_FALSE(second->IsDestroyed());

  // A second Torso entry further down the map is never used.
  auto* spare = GameObject::Create("SpareTorso");
  spare->AddComponent<engine::SkinnedMeshRenderer>();
  // Appended behind the existing Torso entry, so a search from the front meets the original first.
  first->playerBodyParts.push_back({CustomizationType::Torso, spare});
  EXPECT_EQ(first->FindBodyPart(CustomizationType::Torso), torso);
  EXPECT_EQ(first->FindBodyPart(CustomizationType::Top), nullptr);

  auto torsoItem = Item("TorsoFemale", CustomizationType::Torso);
  torsoItem->meshObject = PhysiqueMesh("TorsoFemale");
  Tick();
  player->UpdatePlayer(torsoItem, false);
  EXPECT_EQ(Renderer(torso)->sharedMesh(), torsoItem->meshObject);
  EXPECT_EQ(spare->GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh(), nullptr);
}

TEST_F(AppearanceTest, AnItemForASlotWithoutBodyPartChangesNothing) {
  BuildFighter();
  Tick();
  auto top = Item("TopMesh", CustomizationType::Top);
  // The item carries both a mesh and a prefab, so SetMesh and SetObject each have something they
  // could place.
  top->meshObject = PhysiqueMesh("TopMesh");
  top->prefab = GameObject::CreateTemplate("Cape");
  ICharacterCustomizer* builder = player->Customizer();
  ASSERT_NE(builder, nullptr);
  builder->SetObject(top);
  builder->SetMesh(top, false);
  for (GameObject* part : {torso, hands, legs, feet}) EXPECT_NE(Renderer(part)->sharedMesh(), top->meshObject);
  EXPECT_TRUE(reported.empty());
}

}  // namespace
}  // namespace appearance_testing
