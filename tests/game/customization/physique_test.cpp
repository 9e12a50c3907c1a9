/*
 * Drives two sliders and checks the blend shape weights that arrive on the body meshes and on
 * garments. A slider's value passes through the control to torso, hands, legs and feet, at
 * start-up and again when it changes; a garment then copies the torso's weights as frames run.
 * Shape 0 is strong and shape 1 is fat. The control must have its renderers and sliders before the
 * first Tick, which runs its start-up.
 */
#include <gtest/gtest.h>

#include "appearance_fixture.h"
#include "game/customization/blend_shape_copy.h"
#include "game/customization/body_strong_fat_blend_shape_control.h"
#include "platform/engine/ui/slider.h"
#include "support/log_recorder.h"

namespace appearance_testing {
namespace {

using engine::GameObject;
using engine::Slider;

class PhysiqueTest : public AppearanceTest {
 protected:
  PhysiqueTest() {
    BuildModel(nullptr);
    auto* ui = GameObject::Create("Physique");
    strong = GameObject::Create("Strong", ui->transform())->AddComponent<Slider>();
    fat = GameObject::Create("Fat", ui->transform())->AddComponent<Slider>();
    // The maximum is raised before the values are set, so that 30 and 10 lie inside the range.
    for (Slider* slider : {strong, fat}) slider->SetMaxValue(100);
    strong->SetValue(30);
    fat->SetValue(10);
    control = model->AddComponent<BodyStrongFatBlendShapeControl>();
    control->_torsoObject = Renderer(torso);
    control->_handsObject = Renderer(hands);
    control->_legsObject = Renderer(legs);
    control->_feetObject = Renderer(feet);
    control->_strongSlider = strong;
    control->_fatSlider = fat;
  }

  Slider* strong = nullptr;
  Slider* fat = nullptr;
  BodyStrongFatBlendShapeControl* control = nullptr;
};

TEST_F(PhysiqueTest, StartUpAppliesBothSlidersToTheFourBodyMeshes) {
  Tick();
  EXPECT_EQ(control->strongValue, 30);
  EXPECT_EQ(control->fatValue, 10);
  for (GameObject* part : {torso, hands, legs, feet}) {
    EXPECT_EQ(Renderer(part)->GetBlendShapeWeight(BodyStrongFatBlendShapeControl::kStrongShape), 30) << part->name();
    EXPECT_EQ(Renderer(part)->GetBlendShapeWeight(BodyStrongFatBlendShapeControl::kFatShape), 10) << part->name();
  }
}

TEST_F(PhysiqueTest, MovingTheStrongSliderChangesOnlyTheStrongShape) {
  Tick();
  // No Tick follows: a slider change has to reach the meshes within the SetValue call itself.
  strong->SetValue(75);
  for (GameObject* part : {torso, hands, legs, feet}) {
    EXPECT_EQ(Renderer(part)->GetBlendShapeWeight(0), 75) << part->name();
    EXPECT_EQ(Renderer(part)->GetBlendShapeWeight(1), 10) << part->name();
  }
  fat->SetValue(55);
  EXPECT_EQ(Renderer(legs)->GetBlendShapeWeight(1), 55);
  EXPECT_EQ(Renderer(legs)->GetBlendShapeWeight(0), 75);
  EXPECT_EQ(Renderer(model->transform()->Find("Head")->gameObject())->GetBlendShapeWeight(0), 0);  // not a body mesh
  // The values applied at start-up stay what they were.
  EXPECT_EQ(control->strongValue, 30);
}

TEST_F(PhysiqueTest, ADestroyedControlStopsListening) {
  Tick();
  engine::Object::Destroy(control);
  // A frame runs after Destroy so that the control's teardown has happened before the subscribers
  // are counted.
  Tick();
  EXPECT_EQ(strong->onValueChanged.SubscriberCount(), 0u);
  strong->SetValue(90);
  EXPECT_EQ(Renderer(torso)->GetBlendShapeWeight(0), 30);
}

// A garment mirrors the torso. The slider is moved by a component's Update (as the UI
// would), and the garment shows it in the same frame.
class SliderMover : public engine::Cloneable<SliderMover, engine::Behaviour> {
 public:
  engine::Ref<Slider> slider;
  // A negative value means nothing is waiting; 0 is a real request and gets passed on.
  float next = -1;

 protected:
  void Update() override {
    if (next >= 0 && slider) slider->SetValue(next);
    // Cleared after use, so a request moves the slider in one frame and is not repeated in later
    // ones.
    next = -1;
  }
};

TEST_F(PhysiqueTest, AGarmentFollowsTheTorsoInTheFrameTheWeightsChange) {
  auto* garment = GameObject::Create("Shirt", torso->transform());
  garment->AddComponent<engine::SkinnedMeshRenderer>()->SetSharedMesh(PhysiqueMesh("Shirt"));
  auto* copy = garment->AddComponent<BlendShapeCopy>();
  copy->SourceObject = torso;
  auto* mover = GameObject::Create("Mover")->AddComponent<SliderMover>();
  mover->slider = fat;
  Tick();
  EXPECT_EQ(copy->BlendCount, 2);
  EXPECT_EQ(copy->SourceMesh, Renderer(torso)->sharedMesh());
  EXPECT_EQ(Renderer(garment)->GetBlendShapeWeight(0), 30);
  EXPECT_EQ(Renderer(garment)->GetBlendShapeWeight(1), 10);

  mover->next = 65;
  // Within this one frame the mover's Update sets the slider, the control writes 65 to the torso,
  // and the copy reads it. A copy taken before the mover's Update would still show 10.
  Tick();
  EXPECT_EQ(Renderer(garment)->GetBlendShapeWeight(1), 65);
  EXPECT_EQ(copy->SourceValue, 65);  // the last shape copied
  // Set directly on the torso between frames: followed at the next frame.
  Renderer(torso)->SetBlendShapeWeight(0, 5);
  Tick();
  EXPECT_EQ(Renderer(garment)->GetBlendShapeWeight(0), 5);
}

TEST_F(PhysiqueTest, AGarmentWithFewerShapesGetsTheOnesItHasWithoutAnErrorEachFrame) {
  engine::testing::LogRecorder log;
  auto* garment = GameObject::Create("Belt", torso->transform());
  auto beltMesh = std::make_shared<engine::Mesh>("Belt");
  beltMesh->SetVertices({{0, 0, 0}});
  const std::vector<engine::Vector3> up{{0, 1, 0}};
  // The belt has one shape against the torso's two, so index 1 exists on the source and not on the
  // garment.
  beltMesh->AddBlendShapeFrame("Strong", 100, up);
  garment->AddComponent<engine::SkinnedMeshRenderer>()->SetSharedMesh(beltMesh);
  garment->AddComponent<BlendShapeCopy>()->SourceObject = torso;
  // Several frames, because a copy that tried the absent shape could log an error in each of them.
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(Renderer(garment)->GetBlendShapeWeight(0), 30);
  EXPECT_TRUE(log.OfType(engine::LogType::Error).empty());
}

}  // namespace
}  // namespace appearance_testing
