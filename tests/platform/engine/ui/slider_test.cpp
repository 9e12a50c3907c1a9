/*
 * Tests how a slider keeps its value within its range and when it tells its listeners. Each test
 * sets the slider up first and attaches a recorder afterwards, so that only the later changes are
 * recorded.
 */
#include "platform/engine/ui/slider.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/engine_test.h"

namespace engine {
namespace {

using SliderTest = testing::EngineTest;

// The subscription captures this object's address, so it must stay in place and alive while the
// slider can still report changes.
struct Changes {
  std::vector<float> seen;
  void Watch(Slider& slider) {
    slider.onValueChanged.Subscribe([this](float v) { seen.push_back(v); });
  }
};

TEST_F(SliderTest, ValuesAreClampedToTheRangeAndReportedOnlyWhenTheyChange) {
  auto* slider = GameObject::Create("Strong")->AddComponent<Slider>();
  slider->SetMaxValue(100);
  Changes changes;
  changes.Watch(*slider);
  slider->SetValue(40);
  slider->SetValue(40);
  slider->SetValue(250);
  slider->SetValue(-3);
  // The repeated 40 is silent, 250 is clamped to 100 and -3 to 0.
  EXPECT_EQ(changes.seen, (std::vector<float>{40, 100, 0}));
  EXPECT_EQ(slider->value(), 0);

  slider->SetValueWithoutNotify(60);
  EXPECT_EQ(slider->value(), 60);
  EXPECT_EQ(changes.seen.size(), 3u);
  slider->SetNormalizedValue(0.25f);
  EXPECT_EQ(slider->value(), 25);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.25f);
  EXPECT_EQ(changes.seen.back(), 25);
}

TEST_F(SliderTest, ChangingTheRangeOrRoundingMovesTheValueAndSaysSo) {
  auto* slider = GameObject::Create("Fat")->AddComponent<Slider>();
  slider->SetMaxValue(100);
  slider->SetValue(80.6f);
  Changes changes;
  changes.Watch(*slider);
  slider->SetWholeNumbers(true);
  slider->SetMaxValue(50);
  slider->SetMinValue(60);  // upside down: the value stays within the two bounds
  // Rounding turns 80.6 into 81, and the new maximum cuts that to 50. The minimum of 60 then
  // changes nothing and reports nothing.
  EXPECT_EQ(changes.seen, (std::vector<float>{81, 50}));
  EXPECT_EQ(slider->value(), 50);
}

TEST_F(SliderTest, AClonedSliderHasTheSettingsButNotTheListeners) {
  auto* prefab = GameObject::CreateTemplate("Slider");
  auto* slider = prefab->AddComponent<Slider>();
  slider->SetMinValue(-1);
  slider->SetMaxValue(1);
  slider->SetValue(0.5f);
  Changes changes;
  changes.Watch(*slider);
  auto* clone = Object::Instantiate(slider);
  EXPECT_EQ(clone->minValue(), -1);
  EXPECT_EQ(clone->value(), 0.5f);
  // Differs from the cloned 0.5, so a listener carried over would have recorded it.
  clone->SetValue(0);
  EXPECT_TRUE(changes.seen.empty());
}

}  // namespace
}  // namespace engine
