// BodyStrongFatBlendShapeControl: the fighter's physique, driven by two sliders.
//
// Every body mesh carries the physique blend shapes at fixed indexes: 0 is the strong
// shape, 1 the fat shape. A slider's value goes to the four body meshes (torso, hands,
// legs, feet, in that order) unchanged: the slider's range is the weight range. At start-up
// the component listens to both sliders and applies their current values once; nothing is
// done per frame.
//
// Main thread only.
#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/graphics/skinned_mesh_renderer.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui/slider.h"

class BodyStrongFatBlendShapeControl : public engine::Cloneable<BodyStrongFatBlendShapeControl, engine::Behaviour> {
 public:
  static constexpr int kStrongShape = 0;
  static constexpr int kFatShape = 1;

  engine::Ref<engine::SkinnedMeshRenderer> _torsoObject;
  engine::Ref<engine::SkinnedMeshRenderer> _handsObject;
  engine::Ref<engine::SkinnedMeshRenderer> _legsObject;
  engine::Ref<engine::SkinnedMeshRenderer> _feetObject;
  engine::Ref<engine::Slider> _strongSlider;
  engine::Ref<engine::Slider> _fatSlider;
  // The weights applied at start-up.
  float strongValue = 0.0f;
  float fatValue = 0.0f;

  // Reads both sliders and applies them to the four meshes.
  void SetValues();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Apply(int shape, float weight);
};
