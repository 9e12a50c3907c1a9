// ItemSOMessageTypes, in a header named after it; info_displayer.h tells how it fits with the rest.
#pragma once

#include <string>
#include <vector>

#include "game/customization/customization_type.h"
#include "game/customization/item_so.h"
#include "game/presentation/info_message.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/ref.h"

// One authored message: shown for locked items of that unlock type.
struct ItemSOMessageTypes {
  UnlockType unlockType = UnlockType::AlwaysUnlocked;
  std::string message;
};
