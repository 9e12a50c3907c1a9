// DisableAfterTime: switches its object off a fixed time after it is switched on.
//
// Each time the object is switched on, the switch-off is scheduled waitTime seconds of game
// time later through the engine's delayed call by name ("Disable"). A switch-off still
// pending from an earlier switch-on is dropped first, so the object always stays on for the
// full waitTime. Main thread only.
#pragma once

#include "platform/engine/behaviour.h"

class DisableAfterTime : public engine::Cloneable<DisableAfterTime, engine::Behaviour> {
 public:
  float waitTime = 2.0f;

  DisableAfterTime();
  DisableAfterTime(const DisableAfterTime&) = default;

  void Disable();

 protected:
  void OnEnable() override;
};
