/*
 * Registers Disable under the name by which OnEnable cancels and schedules it, so these strings
 * must stay identical.
 */
#include "game/presentation/disable_after_time.h"

#include "platform/engine/game_object.h"

DisableAfterTime::DisableAfterTime() { RegisterInvokable("Disable", &DisableAfterTime::Disable); }

void DisableAfterTime::OnEnable() {
  CancelInvoke("Disable");
  Invoke("Disable", waitTime);
}

void DisableAfterTime::Disable() { gameObject()->SetActive(false); }
