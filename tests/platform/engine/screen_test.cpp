/*
 * Tests the size and orientation of the screen and how each follows from the other. Screen is
 * static, so its values would carry over from one test to the next; the fixture puts the defaults
 * back before and after each test. The tests change it directly or by creating an engine, then
 * take all three values at once as a Shape to compare.
 */
#include "platform/engine/screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "platform/engine/engine.h"

namespace engine {
namespace {

struct Shape {
  int width;
  int height;
  ScreenOrientation orientation;
  friend bool operator==(const Shape&, const Shape&) = default;
};

Shape Now() { return {Screen::width(), Screen::height(), Screen::orientation()}; }

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { Screen::Configure({}); }
  ~ScreenTest() override { Screen::Configure({}); }
};

TEST_F(ScreenTest, AnEngineStartsWithTheScreenOfItsSettings) {
  // Moves away from the default size, so that finding 1280 x 720 below proves that the engine set
  // it. The inner block destroys that engine before the second one is made.
  Screen::SetResolution(64, 64);
  {
    Engine engine(EngineSettings{.clock = std::make_shared<ManualClock>()});
    EXPECT_EQ(Now(), (Shape{1280, 720, ScreenOrientation::LandscapeLeft})) << "the default is a landscape phone";
  }
  Engine engine(EngineSettings{.clock = std::make_shared<ManualClock>(),
                               .screen = {.width = 720, .height = 1280, .orientation = ScreenOrientation::Portrait}});
  EXPECT_EQ(Now(), (Shape{720, 1280, ScreenOrientation::Portrait}));
}

TEST_F(ScreenTest, TurningBetweenPortraitAndLandscapeSwapsTheSides) {
  struct Case {
    ScreenOrientation to;
    Shape expected;
  };
  // From 1280 x 720 landscape, one turn after another.
  const Case cases[] = {
      {ScreenOrientation::LandscapeRight, {1280, 720, ScreenOrientation::LandscapeRight}},
      {ScreenOrientation::Portrait, {720, 1280, ScreenOrientation::Portrait}},
      {ScreenOrientation::PortraitUpsideDown, {720, 1280, ScreenOrientation::PortraitUpsideDown}},
      {ScreenOrientation::AutoRotation, {720, 1280, ScreenOrientation::PortraitUpsideDown}},
      {ScreenOrientation::LandscapeLeft, {1280, 720, ScreenOrientation::LandscapeLeft}},
  };
  // The order matters, as each case starts from the shape the one before it left. Turning within
  // portrait or within landscape keeps the sides, and AutoRotation leaves both sides and
  // orientation alone.
  for (const Case& c : cases) {
    Screen::SetOrientation(c.to);
    EXPECT_EQ(Now(), c.expected) << static_cast<int>(c.to);
  }
  EXPECT_THROW(Screen::SetOrientation(static_cast<ScreenOrientation>(9)), std::invalid_argument);
  EXPECT_EQ(Now(), (Shape{1280, 720, ScreenOrientation::LandscapeLeft}));
}

TEST_F(ScreenTest, ANewResolutionSetsTheOrientationItsShapeHasAndBadSizesAreRefused) {
  Screen::SetResolution(600, 900);
  EXPECT_EQ(Now(), (Shape{600, 900, ScreenOrientation::Portrait}));
  Screen::SetResolution(64, 64);
  EXPECT_EQ(Now(), (Shape{64, 64, ScreenOrientation::Portrait})) << "a square keeps the orientation";
  Screen::SetResolution(900, 600);
  EXPECT_EQ(Now(), (Shape{900, 600, ScreenOrientation::LandscapeLeft}));
  // A zero, a negative and an oversized side, with both width and height tried. The two setters
  // must refuse the same sizes.
  const int bad[][2] = {{0, 100}, {100, -1}, {Screen::kMaxSize + 1, 100}, {100, Screen::kMaxSize + 1}};
  for (const auto& size : bad) {
    EXPECT_THROW(Screen::SetResolution(size[0], size[1]), std::invalid_argument) << size[0] << " x " << size[1];
    EXPECT_THROW(Screen::Configure({.width = size[0], .height = size[1]}), std::invalid_argument);
  }
  EXPECT_EQ(Now(), (Shape{900, 600, ScreenOrientation::LandscapeLeft})) << "a refused size changes nothing";
  Screen::Configure({.width = 720, .height = 1280, .orientation = ScreenOrientation::LandscapeRight});
  // The size wins: 720 x 1280 is taller than wide, so the requested LandscapeRight gives way to
  // Portrait.
  EXPECT_EQ(Now(), (Shape{720, 1280, ScreenOrientation::Portrait})) << "settings whose shape and orientation disagree";
}

}  // namespace
}  // namespace engine
