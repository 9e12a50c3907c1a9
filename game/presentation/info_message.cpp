/*
 * Switches the box's graphics off at wake-up and on again with a new text; each reference may be
 * empty and is then skipped.
 */
#include "game/presentation/info_message.h"

void InfoMessage::Awake() {
  if (engine::Image* image = background.Get()) image->SetEnabled(false);
  if (engine::Text* text = infoField.Get()) text->SetEnabled(false);
}

void InfoMessage::Show(const std::string& message) {
  if (engine::Text* text = infoField.Get()) {
    text->text = message;
    text->SetEnabled(true);
  }
  if (engine::Image* image = background.Get()) image->SetEnabled(true);
  // Started last, so the new text is in place when the animation begins.
  if (UIAnimator* animator = uiAnimator.Get()) animator->Show();
}
