#include "platform/engine/ui/rect_transform.h"

#include <cmath>

namespace engine {

bool RectTransform::ContainsWorldPoint(Vector3 world) const {
  const Vector3 scale = transform()->lossyScale();
  if (std::fabs(scale.x) < 1e-6f || std::fabs(scale.y) < 1e-6f) return false;
  // Project onto the element's plane: compare in local x and y only.
  Vector3 local = transform()->InverseTransformPoint(Vector3{world.x, world.y, transform()->position().z});
  const Rect r = rect();
  return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

}  // namespace engine
