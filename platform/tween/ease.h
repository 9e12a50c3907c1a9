// Ease: the easing curves of the tweening package.
//
// An ease maps the linear progress t of a tween (0 at its start, 1 at its end) to the
// progress of its value. Every curve is exactly 0 at t = 0 and 1 at t = 1; Back overshoots
// below 0 or above 1 between the ends and Elastic oscillates around them. The family and its
// formulas are the usual ones (Penner's): Back with overshoot 1.70158, Elastic with a period
// of a third of the tween (in-out: 1 / 4.5), Bounce with four bounces.
//
// Pure functions; safe from any thread.
#pragma once

namespace tween {

enum class Ease : int {
  Linear = 0,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// The eased progress at linear progress t. t is clamped to [0, 1].
float Evaluate(Ease ease, float t);

// Registers Ease with the type registry, so content can name eases ("OutBack").
void RegisterTweenTypes();

}  // namespace tween
