// SetPlayerTexture: an empty marker component the fighter's model carries; it has no
// fields and does nothing.
#pragma once

#include "platform/engine/behaviour.h"

class SetPlayerTexture : public engine::Cloneable<SetPlayerTexture, engine::Behaviour> {};
