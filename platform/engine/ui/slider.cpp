/*
 * Every change to the value or its limits ends in Set, which clamps, compares and stores before it
 * raises onValueChanged, so a handler already reads the new value.
 */
#include "platform/engine/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Slider::Clamp(float value) const {
  // A range given upside down still bounds the value.
  const float low = std::min(minValue_, maxValue_), high = std::max(minValue_, maxValue_);
  // NaN becomes the lower bound first; std::clamp would let it through, and as NaN never equals
  // itself, Set would then see a change every time.
  float clamped = std::clamp(std::isnan(value) ? low : value, low, high);
  return wholeNumbers_ ? std::round(clamped) : clamped;
}

void Slider::Set(float value, bool notify) {
  const float next = Clamp(value);
  if (next == value_) return;
  value_ = next;
  if (notify) onValueChanged.Raise(value_);
}

void Slider::SetMinValue(float value) {
  if (value == minValue_) return;
  minValue_ = value;
  Set(value_, true);
}

void Slider::SetMaxValue(float value) {
  if (value == maxValue_) return;
  maxValue_ = value;
  Set(value_, true);
}

void Slider::SetWholeNumbers(bool value) {
  if (value == wholeNumbers_) return;
  wholeNumbers_ = value;
  Set(value_, true);
}

float Slider::normalizedValue() const {
  // Equal bounds would divide zero by zero. Otherwise 15 in a range of 10 to 20 gives 0.5.
  if (maxValue_ == minValue_) return 0.0f;
  return (value_ - minValue_) / (maxValue_ - minValue_);
}

void Slider::SetNormalizedValue(float value) {
  SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(value, 0.0f, 1.0f));
}

}  // namespace engine
