// UIAnimator: shows and hides a UI element with a set of animations played together
// (slides in from off-screen, fade, scale), optionally hiding it again after a visible time.
//
// States: hidden (after wake-up, and at rest after a completed hide: at the hidden position,
// full scale, alpha 0), showing (the show sequence runs), shown (the show completed and
// visibleTime is negative), hiding (the hide sequence runs, possibly still in its initial
// visibleTime delay). Show() from any state starts again from hidden; Hide() from any state
// starts hiding from the element's current look.
//
// Tweens run on scaled game time through the tweening package. The running sequence is
// linked to the element, so destroying the element stops it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/vector3.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween.h"

enum class AnimationType : std::int32_t {
  None = 0,
  SlideVertical = 1,
  SlideHorizontal = 2,
  Fade = 3,
  Scale = 4,
};

class UIAnimator : public engine::Cloneable<UIAnimator, engine::Behaviour> {
 public:
  enum class State { Hidden, Showing, Shown, Hiding };

  // Its alpha is the element's opacity.
  engine::Ref<engine::CanvasGroup> canvasGroup;
  // After showing, hide again after this many seconds; negative: stay shown.
  float visibleTime = -1.0f;
  float showAnimationTime = 0.2f;
  float hideAnimationTime = 0.2f;
  // True: the shown position is where the element is placed at wake-up.
  bool displayAtGameObjectsPosition = false;
  // The shown local position when the flag above is false.
  engine::Vector3 displayLocalPosition;
  // True: compute the hidden position off-screen; false: use hiddenLocalPosition.
  bool hideOutOfScreen = false;
  // The hidden local position; overwritten when computed.
  engine::Vector3 hiddenLocalPosition;
  tween::Ease showEase = tween::Ease::Linear;
  tween::Ease hideEase = tween::Ease::Linear;
  std::vector<AnimationType> showAnimations;
  std::vector<AnimationType> hideAnimations;

  // The running show or hide sequence; empty when none runs.
  std::shared_ptr<tween::Sequence> sequence;
  // Recorded at wake-up: the shown opacity, position and scale.
  float canvasGroupAlpha = 1.0f;
  engine::Vector3 displayPosition;
  engine::Vector3 initialLocalScale = engine::Vector3::one();

  void Show();
  void Hide();
  void AnimateShow();
  void AnimateHide(bool applyInterval);
  // One parallel group of the show (hide) animations.
  std::shared_ptr<tween::Sequence> GetShowSequence();
  std::shared_ptr<tween::Sequence> GetHideSequence();
  // Puts the element into its hidden state, at full opacity and scale.
  void ResetParameters();
  // Stop the running sequence without completing it, and forget it.
  void ResetSequence() { KillSequence(); }
  void KillSequence();

  State state() const { return state_; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  bool Uses(AnimationType type) const;
  float Alpha() const;
  void SetAlpha(float alpha);
  void ShowComplete();
  void HideComplete();

  State state_ = State::Hidden;
};
