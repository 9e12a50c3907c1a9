// ButtonExtension: the base of the customization screen's buttons.
//
// It ties a UI button's click to ApplyChanges() (the derived button's action) and keeps the
// background sprite in step with the button's selection and interactable state. The
// interactable state here is a look only: a "disabled" item button still takes taps (a tap
// on a locked item shows why it is locked). Main thread only.
#pragma once

#include <memory>

#include "base/event.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/graphics/sprite.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/graphic.h"

class ButtonExtension : public engine::Behaviour {
 public:
  engine::Ref<engine::Image> background;
  std::shared_ptr<engine::Sprite> normalBackground;
  std::shared_ptr<engine::Sprite> selectedBackground;
  std::shared_ptr<engine::Sprite> disabledBackground;
  // Opacity of icon and background while not interactable.
  float disabledOpacity = 0.5f;
  // The clickable control; the button on the same object when not set.
  engine::Ref<engine::Button> button;
  bool isSelected = false;
  bool isInteractable = true;

  bool IsInteractable() const { return isInteractable; }
  void SetIsInteractable(bool value);

  // Takes the button if needed and ties its click to ApplyChanges.
  virtual void Init();
  // The click action; nothing in the base.
  virtual void ApplyChanges() {}
  // Clean-up hook, run when the button is destroyed; nothing in the base.
  virtual void InternalOnDestroy() {}

  void SetSelected();
  void Deselect();
  void ChangeBackground();

 protected:
  ButtonExtension() = default;
  ButtonExtension(const ButtonExtension& other);

  void Start() override { Init(); }
  void OnDestroy() override;

 private:
  void SetBackgroundSprite(const std::shared_ptr<engine::Sprite>& sprite);

  engine::Ref<engine::Button> listenedButton_;
  base::Subscription clickListener_;
};
