/*
 * Finds the rectangle and works out the effective alpha afresh on each call, so changes to groups
 * or parents show at once.
 */
#include "platform/engine/ui/graphic.h"

#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/ui/rect_transform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

float Graphic::EffectiveAlpha() const { return color.a * CanvasGroup::GroupAlpha(*gameObject()); }

}  // namespace engine
