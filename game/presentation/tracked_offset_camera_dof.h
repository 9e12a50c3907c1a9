// TrackedOffsetCameraDOF, in a header named after it; inert_components.h tells how it fits with the rest.
#pragma once

#include <string>

#include "game/customization/item_so.h"
#include "platform/engine/behaviour.h"

class TrackedOffsetCameraDOF : public engine::Cloneable<TrackedOffsetCameraDOF, engine::Behaviour> {
 protected:
  void Start() override {}
  void Update() override {}
};
