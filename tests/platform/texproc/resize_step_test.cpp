/*
 * Checks how a resize step turns its mode, aspect rule and two settings into a target size for a
 * given source size, by arithmetic alone and without touching pixels. One table covers valid
 * settings and a second test covers settings of zero.
 */
#include "platform/texproc/resize_step.h"

#include <gtest/gtest.h>

namespace texproc {
namespace {

TEST(ResizeStepTest, TargetSizeFollowsModeAndAspectRule) {
  struct Case {
    ResizeMode mode;
    AspectRatio aspect;
    int width, height;
    ImageSize from, expected;
  };
  using M = ResizeMode;
  using A = AspectRatio;
  // With a locked aspect the setting of the other side is ignored, and that side follows the
  // source, rounded to the nearest pixel: 1024 wide from 1000 x 333 gives 333 · 1.024 = 340.99, so
  // 341. With Free each side is scaled or capped by itself.
  const Case cases[] = {
      {M::ByPercent, A::Free, 100, 100, {640, 480}, {640, 480}},  // the package default
      {M::ByPercent, A::Free, 50, 25, {640, 480}, {320, 120}},
      {M::ByPercent, A::LockedByWidth, 50, 25, {640, 480}, {320, 240}},
      {M::ByPercent, A::LockedByHeight, 50, 25, {640, 480}, {160, 120}},
      {M::ByPercent, A::Free, 1, 1, {10, 10}, {1, 1}},  // never below a pixel
      {M::ByMaxResolution, A::Free, 512, 1024, {2048, 800}, {512, 800}},
      {M::ByMaxResolution, A::LockedByWidth, 512, 1, {2048, 1000}, {512, 250}},
      {M::ByMaxResolution, A::LockedByWidth, 4096, 1, {2048, 1000}, {2048, 1000}},  // never enlarges
      {M::ByMaxResolution, A::LockedByHeight, 1, 500, {2048, 1000}, {1024, 500}},
      {M::ByPixelSize, A::Free, 300, 200, {640, 480}, {300, 200}},
      {M::ByPixelSize, A::LockedByWidth, 1024, 1, {512, 256}, {1024, 512}},  // the fighter's textures
      {M::ByPixelSize, A::LockedByWidth, 1024, 1, {2048, 2048}, {1024, 1024}},
      {M::ByPixelSize, A::LockedByWidth, 1024, 1, {1000, 333}, {1024, 341}},
      {M::ByPixelSize, A::LockedByHeight, 1, 100, {640, 480}, {133, 100}},
  };
  for (const Case& c : cases) {
    ResizeStep step;
    step.mode = c.mode;
    step.aspectRatio = c.aspect;
    step.width = c.width;
    step.height = c.height;
    ImageSize got = step.TargetSize(c.from);
    EXPECT_EQ(got, c.expected) << "mode " << static_cast<int>(c.mode) << " aspect " << static_cast<int>(c.aspect)
                               << " " << c.width << "x" << c.height << " from " << c.from.width << "x"
                               << c.from.height << ": got " << got.width << "x" << got.height;
  }
}

TEST(ResizeStepTest, NonPositiveSettingsGiveAnInvalidSize) {
  ResizeStep step;
  for (ResizeMode mode : {ResizeMode::ByPercent, ResizeMode::ByMaxResolution, ResizeMode::ByPixelSize}) {
    step.mode = mode;
    step.width = 0;
    step.height = 0;
    ImageSize got = step.TargetSize({64, 64});
    // One side below 1 is enough to make the size invalid; which side, and its value, is left
    // open. The one-pixel minimum of the percent mode must not turn a zero setting into a valid
    // size.
    EXPECT_TRUE(got.width < 1 || got.height < 1) << static_cast<int>(mode);
  }
}

}  // namespace
}  // namespace texproc
