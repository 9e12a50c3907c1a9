// WhitelistMechanism: answers whether given Android applications are installed.
//
// The facade creates it on its child object "WhitelistMechanism" at start-up and makes it the
// class-wide instance. The installed-app checks themselves are not built yet.
//
// Main thread only.
#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/ref.h"

class WhitelistMechanism : public engine::Behaviour {
 public:
  // The facade's mechanism; empty before it started and once it is destroyed.
  static inline engine::Ref<WhitelistMechanism> instance;
};
