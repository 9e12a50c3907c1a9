/*
 * Raises onClick for pointer clicks and direct presses alike, since both pass through the checks
 * in Press().
 */
#include "platform/engine/ui/button.h"

#include "platform/engine/ui/canvas_group.h"

namespace engine {

bool Button::IsInteractable() const { return interactable && CanvasGroup::GroupsAllowInteraction(*gameObject()); }

bool Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

// The result is dropped, so a button that is not interactable still takes the click and keeps it
// from its ancestors.
void Button::OnPointerClick(const PointerEventData&) { Press(); }

}  // namespace engine
