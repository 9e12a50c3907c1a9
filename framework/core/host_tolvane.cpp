/*
 * Forwards the engine's two per-frame steps as events; only the update step also pumps waiting
 * callbacks.
 */
#include "framework/core/host_tolvane.h"

#include "framework/core/thread_utility.h"

namespace Pellago {

void HostTolvane::Update() {
  UpdateEvent.Raise();
  Utility::ThreadUtility::InvokeAwaitingCallbacks();
}

void HostTolvane::LateUpdate() { LateFrameUpdateEvent.Raise(); }

}  // namespace Pellago
