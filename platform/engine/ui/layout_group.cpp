/*
 * Positions the active children within the object's rectangle, as a grid when columns is above 0
 * and otherwise in a line along axis. Arrange runs only when called, and it moves children without
 * resizing them.
 */
#include "platform/engine/ui/layout_group.h"

#include "platform/engine/transform.h"
#include "platform/engine/ui/rect_transform.h"

namespace engine {

std::vector<Transform*> LayoutGroup::DisplayOrder() const {
  std::vector<Transform*> out;
  Transform* self = transform();
  for (int i = 0; i < self->childCount(); ++i) {
    Transform* child = self->GetChild(i);
    // Tests the child's own flag, so children can be arranged while a parent is inactive.
    if (child->gameObject()->activeSelf()) out.push_back(child);
  }
  return out;
}

void LayoutGroup::Arrange() {
  const RectTransform* own = GetComponent<RectTransform>();
  const Rect area = own != nullptr ? own->rect() : Rect{};
  const float left = area.x + padding;
  const float top = area.y + area.height - padding;
  std::vector<Transform*> children = DisplayOrder();

  float cellW = cellWidth, cellH = cellHeight;
  // A cell side of 0 or less is taken from the first child that has a rectangle, and then applies
  // to the whole grid.
  if (columns > 0 && (cellW <= 0.0f || cellH <= 0.0f)) {
    for (Transform* child : children) {
      if (const RectTransform* rt = GetRectTransform(*child->gameObject())) {
        if (cellW <= 0.0f) cellW = rt->width;
        if (cellH <= 0.0f) cellH = rt->height;
        break;
      }
    }
  }

  float cursor = 0.0f;
  int index = 0;
  for (Transform* child : children) {
    RectTransform* rt = GetRectTransform(*child->gameObject());
    // Skipped without advancing index or cursor, so no gap is left.
    if (rt == nullptr) continue;
    float x = 0.0f, y = 0.0f;
    if (columns > 0) {
      const int col = index % columns, row = index / columns;
      // With 3 columns, index 4 is column 1, row 1. For cells 100 wide, spacing 10, left 0 and
      // pivot 0.5, x is 110 + 50 = 160.
      x = left + static_cast<float>(col) * (cellW + spacing) + rt->pivotX * cellW;
      y = top - static_cast<float>(row) * (cellH + spacing) - (1.0f - rt->pivotY) * cellH;
    } else if (axis == Axis::Horizontal) {
      x = left + cursor + rt->pivotX * rt->width;
      y = top - (1.0f - rt->pivotY) * rt->height;
      cursor += rt->width + spacing;
    } else {
      x = left + rt->pivotX * rt->width;
      y = top - cursor - (1.0f - rt->pivotY) * rt->height;
      cursor += rt->height + spacing;
    }
    const float z = rt->localPosition().z;
    rt->SetLocalPosition({x, y, z});
    ++index;
  }
}

}  // namespace engine
