// LayoutGroup: a container that places its children one after another.
//
// The children that are active are displayed in sibling order, so reordering the children
// (Transform::SetSiblingIndex) reorders the display, and hiding one (SetActive(false))
// closes its gap. Children are laid from the container's top-left corner inside the padding:
// along a row (Horizontal) or a column (Vertical), each taking its own RectTransform size;
// with `columns` > 0 in a grid of that many columns, each cell cellWidth x cellHeight
// (or, when those are 0, the first displayed child's size). A child without a RectTransform
// takes no space and is not moved.
//
// Arrange() places them at once; the container also arranges itself every LateUpdate, as a
// layout pass would. Main thread only.
#pragma once

#include <vector>

#include "platform/engine/behaviour.h"

namespace engine {

class LayoutGroup final : public Cloneable<LayoutGroup, Behaviour> {
 public:
  enum class Axis : int { Horizontal = 0, Vertical = 1 };

  Axis axis = Axis::Horizontal;
  int columns = 0;
  float spacing = 0.0f;
  float padding = 0.0f;
  float cellWidth = 0.0f;
  float cellHeight = 0.0f;

  // The displayed children: the active ones, in sibling order.
  std::vector<Transform*> DisplayOrder() const;
  void Arrange();

 protected:
  void LateUpdate() override { Arrange(); }
};

}  // namespace engine
