/*
 * Combines the groups on an object and its ancestors into one answer: alphas multiply, and a flag
 * holds only if every group sets it. The starting values, 1 and true, are the result when there
 * are no groups.
 */
#include "platform/engine/ui/canvas_group.h"

#include "platform/engine/transform.h"

namespace engine {
namespace {

template <class F>
void ForEachGroup(const GameObject& object, F&& visit) {
  for (const Transform* t = object.transform(); t != nullptr; t = t->parent()) {
    for (CanvasGroup* group : t->gameObject()->GetComponents<CanvasGroup>()) visit(*group);
  }
}

}  // namespace

float CanvasGroup::GroupAlpha(const GameObject& object) {
  float alpha = 1.0f;
  // An alpha of 0.5 on the object and 0.5 on its parent give 0.25.
  ForEachGroup(object, [&](const CanvasGroup& g) { alpha *= g.alpha; });
  return alpha;
}

bool CanvasGroup::GroupsAllowInteraction(const GameObject& object) {
  bool allowed = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { allowed = allowed && g.interactable; });
  return allowed;
}

bool CanvasGroup::GroupsBlockRaycasts(const GameObject& object) {
  bool blocks = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { blocks = blocks && g.blocksRaycasts; });
  return blocks;
}

}  // namespace engine
