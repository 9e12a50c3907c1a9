// The UI event system: pointer enter, exit and click delivered to components.
//
// Components receive pointer events by implementing the handler interfaces below. An
// EventSystem in the scene (the last one enabled is current()) tracks the hovered object
// and delivers:
//  - enter and exit: when the hovered object changes, exit goes to the old object and each
//    of its ancestors up to (not including) the nearest ancestor it shares with the new one,
//    then enter goes the same way to the new object and its ancestors;
//  - click: to the first object, from the target up through its ancestors, that has a click
//    handler; every click handler on that object gets it.
// Only enabled components on objects active in the hierarchy receive events.
//
// Hits: a point is in screen units (see rect_transform.h). RaycastTop finds the topmost
// enabled Image/Text with raycastTarget whose rectangle contains the point (the last one in
// hierarchy order, which is drawn last), skipping objects under a CanvasGroup that does not
// block raycasts. Tap(point) moves the pointer there and clicks what it hits; the pointer
// stays there afterwards, as a mouse does. Tests and the host program can also address
// objects directly (Hover, Click) where coordinates are beside the point.
//
// Main thread only.
#pragma once

#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/ref.h"
#include "platform/engine/vector3.h"

namespace engine {

struct PointerEventData {
  Vector3 position;              // screen point, when the event came from one
  Ref<GameObject> pointerEnter;  // the hovered object
  Ref<GameObject> target;        // the object the event was raised for
};

class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(const PointerEventData& eventData) = 0;
};

class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(const PointerEventData& eventData) = 0;
};

class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& eventData) = 0;
};

class EventSystem final : public Cloneable<EventSystem, Behaviour> {
 public:
  // The event system that was enabled last and is still enabled, or nullptr.
  static EventSystem* current();

  GameObject* hovered() const { return hovered_.Get(); }

  // The topmost hit target under the point, or nullptr.
  GameObject* RaycastTop(Vector3 screenPoint) const;
  // Hovers whatever is under the point (nothing: the pointer leaves the hovered object).
  void PointerMove(Vector3 screenPoint);
  // Moves there and clicks the hit; returns whether some handler received the click.
  bool Tap(Vector3 screenPoint);

  // Makes `target` the hovered object (nullptr: none), delivering exit and enter.
  void Hover(GameObject* target);
  // Clicks `target` (bubbling up to the first object with a click handler); returns
  // whether a handler received it. Does not move the pointer.
  bool Click(GameObject* target);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Ref<GameObject> hovered_;
  Vector3 lastPoint_;
};

}  // namespace engine
