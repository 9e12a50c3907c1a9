/*
 * Checks the easing curves at inner points, at their ends and outside their range, then their
 * registration by name. A table of numbers catches a wrong formula, while a sweep over the enum
 * checks what the curves share: they run from 0 to 1 and hold the nearer end beyond it.
 */
#include "platform/tween/ease.h"

#include <gtest/gtest.h>

#include <string>

#include "base/type_registry.h"

namespace tween {
namespace {

struct EasePoint {
  Ease ease;
  float t;
  float expected;
  // Tells rows apart in a failure message, since one loop runs them all and an ease may appear
  // twice.
  const char* label;
};

// Values of the usual formulas at a few points, worked out by hand.
TEST(EaseTest, MatchesTheUsualFormulasAtSamplePoints) {
  // In-out rows sample t = 0.25 because the first half of such a curve is usually the in curve at
  // half scale: InQuad(0.5) = 0.25 gives InOutQuad(0.25) = 0.125. Back and Elastic don't follow
  // that rule.
  const EasePoint points[] = {
      {Ease::Linear, 0.3f, 0.3f, "Linear"},
      {Ease::InSine, 0.5f, 0.2928932f, "InSine"},
      {Ease::OutSine, 0.5f, 0.7071068f, "OutSine"},
      {Ease::InOutSine, 0.25f, 0.1464466f, "InOutSine"},
      {Ease::InQuad, 0.5f, 0.25f, "InQuad"},
      {Ease::OutQuad, 0.5f, 0.75f, "OutQuad"},
      {Ease::InOutQuad, 0.25f, 0.125f, "InOutQuad"},
      {Ease::InOutQuad, 0.75f, 0.875f, "InOutQuad late"},
      {Ease::InCubic, 0.5f, 0.125f, "InCubic"},
      {Ease::OutCubic, 0.5f, 0.875f, "OutCubic"},
      {Ease::InOutCubic, 0.25f, 0.0625f, "InOutCubic"},
      {Ease::InQuart, 0.5f, 0.0625f, "InQuart"},
      {Ease::OutQuart, 0.5f, 0.9375f, "OutQuart"},
      {Ease::InOutQuart, 0.25f, 0.03125f, "InOutQuart"},
      {Ease::InQuint, 0.5f, 0.03125f, "InQuint"},
      {Ease::OutQuint, 0.5f, 0.96875f, "OutQuint"},
      {Ease::InOutQuint, 0.25f, 0.015625f, "InOutQuint"},
      {Ease::InExpo, 0.5f, 0.03125f, "InExpo"},
      {Ease::OutExpo, 0.5f, 0.96875f, "OutExpo"},
      {Ease::InOutExpo, 0.25f, 0.015625f, "InOutExpo"},
      {Ease::InCirc, 0.5f, 0.1339746f, "InCirc"},
      {Ease::OutCirc, 0.5f, 0.8660254f, "OutCirc"},
      {Ease::InOutCirc, 0.25f, 0.0669873f, "InOutCirc"},
      {Ease::InBack, 0.5f, -0.0876975f, "InBack"},
      {Ease::OutBack, 0.5f, 1.0876975f, "OutBack"},
      {Ease::InOutBack, 0.25f, -0.0996818f, "InOutBack"},
      {Ease::InElastic, 0.5f, -0.015625f, "InElastic"},
      {Ease::OutElastic, 0.5f, 1.015625f, "OutElastic"},
      {Ease::InOutElastic, 0.25f, 0.0119694f, "InOutElastic"},
      {Ease::OutBounce, 0.2f, 0.3025f, "OutBounce first arc"},
      {Ease::OutBounce, 0.5f, 0.765625f, "OutBounce second arc"},
      {Ease::InBounce, 0.5f, 0.234375f, "InBounce"},
      {Ease::InOutBounce, 0.25f, 0.1171875f, "InOutBounce"},
  };
  for (const EasePoint& p : points) EXPECT_NEAR(Evaluate(p.ease, p.t), p.expected, 1e-5f) << p.label;
}

TEST(EaseTest, EveryCurveStartsAtZeroEndsAtOneAndClampsItsInput) {
  // Walks the enum by number, so an ease placed outside these two bounds goes unchecked, and a gap
  // between them would be cast to a value with no name.
  for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
    const Ease ease = static_cast<Ease>(e);
    EXPECT_NEAR(Evaluate(ease, 0.0f), 0.0f, 1e-5f) << "ease " << e;
    EXPECT_NEAR(Evaluate(ease, 1.0f), 1.0f, 1e-5f) << "ease " << e;
    // Exact equality fits here because clamping makes both calls compute from the same t.
    EXPECT_EQ(Evaluate(ease, -2.0f), Evaluate(ease, 0.0f)) << "ease " << e;
    EXPECT_EQ(Evaluate(ease, 3.0f), Evaluate(ease, 1.0f)) << "ease " << e;
  }
}

TEST(EaseTest, ContentNamesEasesThroughTheRegistry) {
  RegisterTweenTypes();
  const base::EnumInfo* info = base::TypeRegistry::Instance().FindEnum<Ease>();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->FullName(), "tween.Ease");
}

}  // namespace
}  // namespace tween
