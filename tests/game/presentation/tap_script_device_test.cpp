// The tap script's pointer drags and button presses, on a bare engine.
#include <gtest/gtest.h>

#include <sstream>

#include "game/presentation/tap_script.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/graphic.h"
#include "platform/engine/ui/rect_transform.h"

namespace {

using Names = std::vector<std::string>;

// What the first touch did in each frame: "Began 0,0", "Moved 25,0", "Ended 100,50".
class TouchTrail : public engine::Cloneable<TouchTrail, engine::Behaviour> {
 public:
  // Borrowed from the fixture, and set before the first frame since Update writes through it
  // unchecked.
  Names* trail = nullptr;

 protected:
  // Adds one line for each frame that has a touch and none for the others, so the trail's length
  // is the number of frames the finger was down.
  void Update() override {
    if (engine::Input::touchCount() == 0) return;
    const engine::Touch t = engine::Input::GetTouch(0);
    // Indexed by the phase's numeric value, so the order must match the engine's enum.
    static const char* const kPhases[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
    std::ostringstream line;
    line << kPhases[static_cast<int>(t.phase)] << " " << t.position.x << "," << t.position.y;
    trail->push_back(line.str());
  }
};

class TapScriptDeviceTest : public ::testing::Test {
 protected:
  // The engine member is already built when this body runs, so objects can be created here.
  TapScriptDeviceTest() {
    engine::GameObject::Create("trail")->AddComponent<TouchTrail>()->trail = &trail;
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  }

  // Returns the number of failed steps. The printed text gathers in `out` over all runs of a test.
  int Run(const std::string& script) {
    std::vector<std::string> errors;
    const std::vector<TapScript::Step> steps = TapScript::Parse(script, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    TapScript driver([this](double s) { engine.Tick(s); }, out);
    return driver.Run(steps);
  }

  engine::Engine engine{engine::EngineSettings{.clock = std::make_shared<engine::ManualClock>()}};
  Names trail;
  std::ostringstream out;
};

TEST_F(TapScriptDeviceTest, ADragIsOneTouchMovingAtMostOneStepAFrameThroughEveryPoint) {
  EXPECT_EQ(Run("drag 0 0 100 0 100 50\n"), 0);
  // A step is 25 units: four moves cover the first 100 and two the next 50, so the corner at 100,0
  // is touched exactly. The lift comes in a frame of its own at the last point.
  EXPECT_EQ(trail, (Names{"Began 0,0", "Moved 25,0", "Moved 50,0", "Moved 75,0", "Moved 100,0", "Moved 100,25",
                          "Moved 100,50", "Ended 100,50"}));
  EXPECT_FALSE(engine::Input::GetMouseButton(0)) << "the finger is lifted at the end";
}

TEST_F(TapScriptDeviceTest, AVeryLongStretchTakesLongerStepsNotMoreFrames) {
  EXPECT_EQ(Run("drag 0 0 1000000 0\n"), 0);
  // At 25 units a frame this would take 40,000 moves. The moves are capped instead, and the two
  // extra frames are the touch and the lift.
  ASSERT_EQ(trail.size(), static_cast<std::size_t>(TapScript::kMaxDragFrames) + 2);
  // The last move still lands on the end point; a stream prints 1000000 as 1e+06 by default.
  EXPECT_EQ(trail[trail.size() - 2], "Moved 1e+06,0");
}

// Points at the ends of the engine's float range still make a drag of a bounded number of
// frames; a coordinate past them has no float point and is refused when the script is read.
TEST_F(TapScriptDeviceTest, ADragAcrossTheWholeFloatRangeIsBounded) {
  // Both ends fit a float, whose largest value is about 3.403e38, but the 6.8e38 between them does
  // not, so the step count must not depend on that difference fitting.
  EXPECT_EQ(Run("drag -3.4e38 -3.4e38 3.4e38 3.4e38\n"), 0);
  EXPECT_EQ(trail.size(), static_cast<std::size_t>(TapScript::kMaxDragFrames) + 2);
  std::vector<std::string> errors;
  EXPECT_TRUE(TapScript::Parse("drag 0 0 1e300 -1e300\ndrag 0 0 4e38 0\n", errors).empty());
  EXPECT_EQ(errors, (Names{"line 1: 'drag' needs numbers", "line 2: 'drag' needs numbers"}));
}

TEST_F(TapScriptDeviceTest, APressTapsTheButtonWithThatLabelOrSaysThereIsNone) {
  engine::GameObject* button = engine::GameObject::Create("StartButton");
  engine::RectTransform* area = button->AddComponent<engine::RectTransform>();
  area->SetSize(200, 60);
  area->SetLocalPosition({300, 200, 0});
  button->AddComponent<engine::Image>();
  int clicks = 0;
  button->AddComponent<engine::Button>()->onClick.AddListener([&] { ++clicks; });
  // The text sits on a child object, so a press by label has to lead from the text to the button
  // above it.
  engine::GameObject* label = engine::GameObject::Create("Label", button->transform());
  label->AddComponent<engine::RectTransform>();
  label->AddComponent<engine::Text>()->text = "Start the fight";

  // The third press fails because a label must match whole: "Start" is merely the beginning of it.
  EXPECT_EQ(Run("press Start the fight\npress StartButton\npress Start\n"), 1);
  EXPECT_EQ(clicks, 2) << "by its label and by its name";
  EXPECT_NE(out.str().find("> press Start\n  no button Start on the screen\n"), std::string::npos) << out.str();
  button->SetActive(false);
  // The count covers this run alone, though `out` still holds the text of the earlier one.
  EXPECT_EQ(Run("press Start the fight\n"), 1) << "a hidden button is not on the screen";
  EXPECT_EQ(clicks, 2);
}

TEST(TapScriptDeviceParseTest, DragsNeedPairsOfNumbersAndPressesALabel) {
  std::vector<std::string> errors;
  const auto steps = TapScript::Parse(
      "drag 1 2 3 4\ndrag 1 2 3 4 5 6\ndrag 1 2\ndrag 1 2 3\ndrag 1 2 x 4\ndrag 1 2 3 inf\npress\npress OK\n", errors);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].line, 1);
  EXPECT_EQ(steps[1].args.size(), 6u);
  EXPECT_EQ(steps[2].command, "press");
  EXPECT_EQ(errors, (Names{"line 3: 'drag' takes two or more points: X1 Y1 X2 Y2 ...",
                           "line 4: 'drag' takes two or more points: X1 Y1 X2 Y2 ...", "line 5: 'drag' needs numbers",
                           "line 6: 'drag' needs numbers", "line 7: 'press' takes the label of a button"}));
}

}  // namespace
