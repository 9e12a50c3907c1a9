/*
 * Links a button's click to the derived class's action and picks one of three background sprites
 * from two flags. Init makes the link and may be repeated, while the setters change a flag and the
 * sprite together.
 */
#include "game/presentation/button_extension.h"

// listenedButton_ and clickListener_ are left out, so a copy starts without a tie and makes its
// own when its Init runs.
ButtonExtension::ButtonExtension(const ButtonExtension& other)
    : engine::Behaviour(other),
      background(other.background),
      normalBackground(other.normalBackground),
      selectedBackground(other.selectedBackground),
      disabledBackground(other.disabledBackground),
      disabledOpacity(other.disabledOpacity),
      button(other.button),
      isSelected(other.isSelected),
      isInteractable(other.isInteractable) {}

void ButtonExtension::Init() {
  if (!button) button = GetComponent<engine::Button>();
  engine::Button* control = button.Get();
  if (control == nullptr) return;
  // Init may run again (a derived Init is called on refreshes): one tie per button.
  if (engine::Button* previous = listenedButton_.Get()) previous->onClick.RemoveListener(clickListener_);
  listenedButton_ = control;
  // The listener holds a plain this, so it must not outlive this object.
  clickListener_ = control->onClick.AddListener([this] { ApplyChanges(); });
}

void ButtonExtension::SetIsInteractable(bool value) {
  isInteractable = value;
  ChangeBackground();
}

void ButtonExtension::SetBackgroundSprite(const std::shared_ptr<engine::Sprite>& sprite) {
  if (engine::Image* image = background.Get()) image->sprite = sprite;
}

// The disabled look wins over selection.
void ButtonExtension::ChangeBackground() {
  if (!isInteractable)
    SetBackgroundSprite(disabledBackground);
  else
    SetBackgroundSprite(isSelected ? selectedBackground : normalBackground);
}

// Shows the selected sprite even when not interactable, until ChangeBackground runs again.
void ButtonExtension::SetSelected() {
  SetBackgroundSprite(selectedBackground);
  isSelected = true;
}

void ButtonExtension::Deselect() {
  SetBackgroundSprite(normalBackground);
  isSelected = false;
}

void ButtonExtension::OnDestroy() {
  if (engine::Button* control = button.Get()) control->onClick.RemoveAllListeners();
  InternalOnDestroy();
}
