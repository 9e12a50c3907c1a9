// Slider: a UI control whose value the player drags between a minimum and a maximum.
//
// The value always lies in [minValue, maxValue] (rounded to whole numbers when
// wholeNumbers is set). SetValue clamps, stores, and raises onValueChanged with the new
// value when it changed; SetValueWithoutNotify does the same silently. Changing the range
// or wholeNumbers re-clamps the current value, which notifies like SetValue. Dragging is
// modelled by SetNormalizedValue (0 at the minimum, 1 at the maximum), what a pointer
// position along the track gives.
//
// Cloning copies the settings and the value, not the subscribers. Main thread only.
#pragma once

#include "base/event.h"
#include "platform/engine/behaviour.h"

namespace base {
class TypeRegistry;
}

namespace engine {

// Content files fill the private settings (register_graphics_types.cpp).
void RegisterGraphicsTypes(base::TypeRegistry& registry);

class Slider : public Cloneable<Slider, Behaviour> {
 public:
  Slider() = default;
  Slider(const Slider& other)
      : Cloneable(other),
        minValue_(other.minValue_),
        maxValue_(other.maxValue_),
        wholeNumbers_(other.wholeNumbers_),
        interactable_(other.interactable_),
        value_(other.value_) {}

  float minValue() const { return minValue_; }
  void SetMinValue(float value);
  float maxValue() const { return maxValue_; }
  void SetMaxValue(float value);
  bool wholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool value);
  bool interactable() const { return interactable_; }
  void SetInteractable(bool value) { interactable_ = value; }

  float value() const { return value_; }
  void SetValue(float value) { Set(value, true); }
  void SetValueWithoutNotify(float value) { Set(value, false); }

  float normalizedValue() const;
  void SetNormalizedValue(float value);

  base::Event<float> onValueChanged;

 protected:
  // A value authored outside the range is brought into it, silently.
  void Awake() override { value_ = Clamp(value_); }

 private:
  friend void RegisterGraphicsTypes(base::TypeRegistry& registry);
  float Clamp(float value) const;
  void Set(float value, bool notify);

  float minValue_ = 0.0f;
  float maxValue_ = 1.0f;
  bool wholeNumbers_ = false;
  bool interactable_ = true;
  float value_ = 0.0f;
};

}  // namespace engine
