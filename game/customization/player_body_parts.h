// PlayerBodyParts: the fighter model's map from slot type to body-part object.
//
// A body-part object serves two uses: it carries the skinned mesh renderer whose mesh a
// mesh item replaces, and it is the attachment point under which exactly one child object,
// the current attachment (a hair style), hangs. The map is authored on the model; the first
// map that wakes up becomes Instance for the rest of the game (a later one neither replaces
// it nor is destroyed).
//
// Main thread only.
#pragma once

#include <vector>

#include "game/customization/customization_type.h"
#include "game/customization/item_so.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

// One entry of a body-part map: a key and the object it names.
template <class TKey, class TReference>
struct BodyPart {
  TKey bodyType{};
  TReference bodyPartReference{};
};

class PlayerBodyParts : public engine::Cloneable<PlayerBodyParts, engine::Behaviour> {
 public:
  using Entry = BodyPart<CustomizationType, engine::Ref<engine::GameObject>>;

  std::vector<Entry> playerBodyParts;

  // The first map that woke up, while it lives.
  static PlayerBodyParts* Instance() { return instance_.Get(); }

  // The object of the first entry (in map order) with this type, or nullptr.
  engine::GameObject* FindBodyPart(CustomizationType type) const;

  // Replaces the attachment of the item's slot: removes the body part's first child and
  // hangs a new instance of the item's template under it.
  void SwitchObject(const ItemPtr& changes);

 protected:
  void Awake() override;

 private:
  static constinit inline engine::Ref<PlayerBodyParts> instance_{};
};
