// CanvasGroup: the transparency and interactivity of a UI element and everything below it.
//
// alpha multiplies the alpha of every graphic in the group (Graphic::EffectiveAlpha);
// a group that is not interactable disables the buttons below it; one that does not block
// raycasts lets pointer hits fall through its graphics. Main thread only.
#pragma once

#include "platform/engine/component.h"

namespace engine {

class CanvasGroup final : public Cloneable<CanvasGroup, Component> {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;

  // The product of the alphas of the groups on `object` and its ancestors (1 without any).
  static float GroupAlpha(const GameObject& object);
  // False when a group on `object` or an ancestor is not interactable / does not block.
  static bool GroupsAllowInteraction(const GameObject& object);
  static bool GroupsBlockRaycasts(const GameObject& object);
};

}  // namespace engine
