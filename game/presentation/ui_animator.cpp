/*
 * Moves, fades and scales a UI element between a displayed and a hidden look. Waking records the
 * displayed look; showing resets the element to its starting pose and plays one sequence whose
 * animations run side by side, while hiding plays from wherever the element is. Completion
 * callbacks move the state on and, when a visible time is set, chain the hide after the show. One
 * sequence is held at a time, so Show and Hide kill the old one before building the next.
 */
#include "game/presentation/ui_animator.h"

#include <algorithm>

#include "platform/engine/transform.h"
#include "platform/engine/ui/rect_transform.h"

void UIAnimator::Awake() {
  canvasGroupAlpha = Alpha();
  // Must be read before ResetParameters, which moves the element to its hidden position.
  displayPosition = displayAtGameObjectsPosition ? transform()->localPosition() : displayLocalPosition;
  initialLocalScale = transform()->localScale();
  ResetParameters();
}

void UIAnimator::OnDestroy() { KillSequence(); }

// Looks in both lists, so a slide used only for hiding also shifts the computed hidden position.
bool UIAnimator::Uses(AnimationType type) const {
  auto in = [type](const std::vector<AnimationType>& list) {
    return std::find(list.begin(), list.end(), type) != list.end();
  };
  return in(showAnimations) || in(hideAnimations);
}

float UIAnimator::Alpha() const {
  engine::CanvasGroup* group = canvasGroup.Get();
  // Without a canvas group the element counts as opaque and SetAlpha does nothing, so a fade takes
  // its time but changes nothing.
  return group != nullptr ? group->alpha : 1.0f;
}

void UIAnimator::SetAlpha(float alpha) {
  if (engine::CanvasGroup* group = canvasGroup.Get()) group->alpha = alpha;
}

void UIAnimator::ResetParameters() {
  engine::Transform* t = transform();
  SetAlpha(canvasGroupAlpha);
  // The off-screen position is measured from the displayed one, so an axis without a slide keeps
  // its displayed place and repeated calls do not drift.
  t->SetLocalPosition(displayPosition);
  t->SetLocalScale(initialLocalScale);
  if (!hideOutOfScreen) {
    t->SetLocalPosition(hiddenLocalPosition);
    return;
  }
  // Off-screen: just past the left (bottom) screen edge by the element's own size.
  const engine::RectTransform* rect = GetComponent<engine::RectTransform>();
  engine::Vector3 world = t->position();
  // A width of 200 puts x at -200.
  if (Uses(AnimationType::SlideHorizontal)) world.x = -(rect != nullptr ? rect->rect().width : 0.0f);
  if (Uses(AnimationType::SlideVertical)) world.y = -(rect != nullptr ? rect->rect().height : 0.0f);
  t->SetPosition({world.x, world.y, 0.0f});
  // Kept as a local position because the slide tweens work in local space.
  hiddenLocalPosition = t->localPosition();
}

void UIAnimator::KillSequence() {
  if (sequence != nullptr) {
    // The member is emptied before Kill, so code reached from it finds no running sequence.
    std::shared_ptr<tween::Sequence> running = std::move(sequence);
    sequence.reset();
    if (running->IsActive()) running->Kill(false);
  }
}

void UIAnimator::Show() {
  KillSequence();
  ResetParameters();
  state_ = State::Hidden;
  AnimateShow();
}

void UIAnimator::AnimateShow() {
  auto show = tween::Sequence::Create();
  show->SetEase(showEase);
  show->Append(GetShowSequence());
  show->SetLink(engine::Ref<engine::Object>(gameObject()));
  show->OnComplete([this] { ShowComplete(); });
  sequence = show;
  // Set before Play, so a completion reached inside Play is not overwritten by Showing.
  state_ = State::Showing;
  show->Play();
}

std::shared_ptr<tween::Sequence> UIAnimator::GetShowSequence() {
  auto group = tween::Sequence::Create();
  engine::Transform& t = *transform();
  for (AnimationType type : showAnimations) {
    switch (type) {
      case AnimationType::SlideVertical:
        group->Join(tween::MoveLocalY(t, displayPosition.y, showAnimationTime));
        break;
      case AnimationType::SlideHorizontal:
        group->Join(tween::MoveLocalX(t, displayPosition.x, showAnimationTime));
        break;
      case AnimationType::Fade:
        // Fade and scale set their starting values here, since ResetParameters leaves full opacity
        // and scale.
        SetAlpha(0.0f);
        group->Join(tween::To([this] { return Alpha(); }, [this](float a) { SetAlpha(a); }, canvasGroupAlpha,
                              showAnimationTime));
        break;
      case AnimationType::Scale:
        t.SetLocalScale(engine::Vector3::zero());
        group->Join(tween::ScaleTo(t, initialLocalScale, showAnimationTime));
        break;
      case AnimationType::None:
        break;
    }
  }
  return group;
}

void UIAnimator::ShowComplete() {
  if (sequence != nullptr) sequence->OnComplete({});
  KillSequence();
  state_ = State::Shown;
  // Zero hides at once; 2.5 starts a hide delayed by 2.5 seconds, with the state already Hiding
  // during the wait.
  if (visibleTime >= 0.0f) AnimateHide(true);
}

void UIAnimator::Hide() {
  // No ResetParameters here: the hide tweens start from the current look, even halfway through a
  // show.
  KillSequence();
  AnimateHide(false);
}

void UIAnimator::AnimateHide(bool applyInterval) {
  auto hide = tween::Sequence::Create();
  hide->SetEase(hideEase);
  if (applyInterval) hide->SetDelay(visibleTime);
  hide->Append(GetHideSequence());
  hide->SetLink(engine::Ref<engine::Object>(gameObject()));
  hide->OnComplete([this] { HideComplete(); });
  sequence = hide;
  state_ = State::Hiding;
  hide->Play();
}

std::shared_ptr<tween::Sequence> UIAnimator::GetHideSequence() {
  auto group = tween::Sequence::Create();
  engine::Transform& t = *transform();
  for (AnimationType type : hideAnimations) {
    switch (type) {
      case AnimationType::SlideVertical:
        group->Join(tween::MoveLocalY(t, hiddenLocalPosition.y, hideAnimationTime));
        break;
      case AnimationType::SlideHorizontal:
        group->Join(tween::MoveLocalX(t, hiddenLocalPosition.x, hideAnimationTime));
        break;
      case AnimationType::Fade:
        group->Join(tween::To([this] { return Alpha(); }, [this](float a) { SetAlpha(a); }, 0.0f, hideAnimationTime));
        break;
      case AnimationType::Scale:
        group->Join(tween::ScaleTo(t, engine::Vector3::zero(), hideAnimationTime));
        break;
      case AnimationType::None:
        break;
    }
  }
  return group;
}

void UIAnimator::HideComplete() {
  if (sequence != nullptr) sequence->OnComplete({});
  KillSequence();
  ResetParameters();
  // Must follow ResetParameters, which brings back the scale and also the recorded opacity.
  SetAlpha(0.0f);
  state_ = State::Hidden;
}
