#include "game/customization/player_body_parts.h"

#include "game/customization/logger.h"
#include "platform/engine/transform.h"

void PlayerBodyParts::Awake() {
  if (!instance_) instance_ = this;
}

engine::GameObject* PlayerBodyParts::FindBodyPart(CustomizationType type) const {
  for (const Entry& entry : playerBodyParts) {
    if (entry.bodyType == type) return entry.bodyPartReference.Get();
  }
  return nullptr;
}

void PlayerBodyParts::SwitchObject(const ItemPtr& changes) {
  if (changes == nullptr) return;
  engine::GameObject* bodyPart = FindBodyPart(changes->customizationType);
  engine::GameObject* prefab = changes->prefab.Get();
  if (bodyPart == nullptr || prefab == nullptr) {
    Logger::ShowWarning("PlayerBodyParts: cannot attach {0}: no body part for {1} or no object to attach",
                        {changes, changes->customizationType});
    return;
  }
  engine::Transform* attachmentPoint = bodyPart->transform();
  if (attachmentPoint->childCount() > 0) {
    // Taken off at once, so that a second switch in the same frame finds the new child at
    // index 0 rather than the one already on its way out.
    engine::GameObject* current = attachmentPoint->GetChild(0)->gameObject();
    current->transform()->SetParent(nullptr, false);
    engine::Object::Destroy(current);
  }
  engine::Object::Instantiate(prefab, attachmentPoint);
}
