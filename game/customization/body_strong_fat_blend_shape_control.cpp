/*
 * Turns slider values into blend-shape weights on the body meshes. Start subscribes and then
 * applies the present values through SetValues; later changes go straight to Apply and leave
 * strongValue and fatValue as they were.
 */
#include "game/customization/body_strong_fat_blend_shape_control.h"

void BodyStrongFatBlendShapeControl::Start() {
  if (engine::Slider* strong = _strongSlider.Get())
    strong->onValueChanged.Subscribe(this, [this](float value) { Apply(kStrongShape, value); });
  if (engine::Slider* fat = _fatSlider.Get())
    fat->onValueChanged.Subscribe(this, [this](float value) { Apply(kFatShape, value); });
  SetValues();
}

void BodyStrongFatBlendShapeControl::OnDestroy() {
  // The handlers capture this, so they must be gone before the component is.
  if (engine::Slider* strong = _strongSlider.Get()) strong->onValueChanged.UnsubscribeAll(this);
  if (engine::Slider* fat = _fatSlider.Get()) fat->onValueChanged.UnsubscribeAll(this);
}

void BodyStrongFatBlendShapeControl::SetValues() {
  // Without a slider the field keeps its value, and that is applied.
  if (engine::Slider* strong = _strongSlider.Get()) strongValue = strong->value();
  if (engine::Slider* fat = _fatSlider.Get()) fatValue = fat->value();
  Apply(kStrongShape, strongValue);
  Apply(kFatShape, fatValue);
}

void BodyStrongFatBlendShapeControl::Apply(int shape, float weight) {
  for (const auto* mesh : {&_torsoObject, &_handsObject, &_legsObject, &_feetObject}) {
    // An unset mesh is skipped; the others still get the weight.
    if (engine::SkinnedMeshRenderer* renderer = mesh->Get()) renderer->SetBlendShapeWeight(shape, weight);
  }
}
