// InfoMessage: the one reusable message box of a screen.
//
// At wake-up its background and text field are switched off; Show(message) sets the text,
// switches them on and restarts the box's UIAnimator, which (with the usual positive
// visibleTime) hides the box again after that time. Main thread only.
#pragma once

#include <string>

#include "game/presentation/ui_animator.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui/graphic.h"

class InfoMessage : public engine::Cloneable<InfoMessage, engine::Behaviour> {
 public:
  engine::Ref<engine::Text> infoField;
  engine::Ref<engine::Image> background;
  engine::Ref<UIAnimator> uiAnimator;

  void Show(const std::string& message);

 protected:
  void Awake() override;
};
