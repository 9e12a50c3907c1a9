// RectTransform: the rectangle a UI element covers, on top of its game object's Transform.
//
// UI lives in screen units: the canvas root sits so that world (0, 0) is the bottom-left
// corner of the screen and one unit is one pixel. An element's rectangle has a size and a
// pivot (0..1 on each axis, (0.5, 0.5) = centred) around its transform's position; rect()
// gives it in the element's local space, like the engine's rectangles. Position, rotation
// and scale are the Transform's: the accessors here forward to it, so tweens and layout can
// work through either.
//
// Main thread only.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/graphics/sprite.h"
#include "platform/engine/quaternion.h"
#include "platform/engine/transform.h"
#include "platform/engine/vector3.h"

namespace engine {

class RectTransform final : public Cloneable<RectTransform, Component> {
 public:
  // Authored size and pivot.
  float width = 100.0f;
  float height = 100.0f;
  float pivotX = 0.5f;
  float pivotY = 0.5f;

  void SetSize(float w, float h) {
    width = w;
    height = h;
  }
  // The rectangle in local space: its corner relative to the pivot, and its size.
  Rect rect() const { return Rect{-pivotX * width, -pivotY * height, width, height}; }

  Vector3 localPosition() const { return transform()->localPosition(); }
  void SetLocalPosition(Vector3 value) { transform()->SetLocalPosition(value); }
  Vector3 position() const { return transform()->position(); }
  void SetPosition(Vector3 value) { transform()->SetPosition(value); }
  Vector3 localScale() const { return transform()->localScale(); }
  void SetLocalScale(Vector3 value) { transform()->SetLocalScale(value); }
  Quaternion localRotation() const { return transform()->localRotation(); }
  void SetLocalRotation(Quaternion value) { transform()->SetLocalRotation(value); }
  Quaternion rotation() const { return transform()->rotation(); }

  // Whether a world point (z ignored) falls inside the rectangle, through the element's
  // whole placement (position, rotation, scale down the tree). A zero scale covers nothing.
  bool ContainsWorldPoint(Vector3 world) const;
};

// The RectTransform of an object, or nullptr.
inline RectTransform* GetRectTransform(const GameObject& object) { return object.GetComponent<RectTransform>(); }

}  // namespace engine
