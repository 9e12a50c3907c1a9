#include "platform/engine/ui/rect_transform.h"

#include <cmath>

namespace engine {

bool RectTransform::ContainsWorldPoint(Vector3 world) const {
  // Map the corners forward (no division, so a flattened or zero scale anywhere up the tree
  // cannot poison the result) and test the point against the parallelogram they span in x, y.
  const Rect r = rect();
  const Transform* t = transform();
  const Vector3 origin = t->TransformPoint({r.x, r.y, 0.0f});
  const Vector3 alongX = t->TransformPoint({r.x + r.width, r.y, 0.0f}) - origin;
  const Vector3 alongY = t->TransformPoint({r.x, r.y + r.height, 0.0f}) - origin;
  const float det = alongX.x * alongY.y - alongX.y * alongY.x;
  if (std::fabs(det) < 1e-6f) return false;
  const float px = world.x - origin.x, py = world.y - origin.y;
  const float a = (px * alongY.y - py * alongY.x) / det;
  const float b = (alongX.x * py - alongX.y * px) / det;
  constexpr float kEdge = 1e-6f;
  return a >= -kEdge && a <= 1.0f + kEdge && b >= -kEdge && b <= 1.0f + kEdge;
}

}  // namespace engine
