// Button: a clickable UI control.
//
// A click (a pointer click through the event system, or Press()) raises onClick when the
// button is enabled, its object is active and it is interactable: its own flag and every
// CanvasGroup above it allow interaction. Main thread only.
#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/ui_event.h"

namespace engine {

class Button final : public Cloneable<Button, Behaviour>, public IPointerClickHandler {
 public:
  bool interactable = true;
  UIEvent<> onClick;

  bool IsInteractable() const;
  // Clicks the button; returns whether onClick was raised.
  bool Press();

  void OnPointerClick(const PointerEventData& eventData) override;
};

}  // namespace engine
