// InvokeHandle, in a header named after it; tolvane_host_service.h tells how it fits with the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "base/event.h"
#include "framework/core/host_tolvane.h"
#include "framework/core/services/core_service.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace Pellago {

// Names a delayed call started with InvokeAfter or InvokeAfterRealtime.
struct InvokeHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(InvokeHandle, InvokeHandle) = default;
};

// The host service's identifying interface (a framework service: Core starts it).
class ITolvaneHostService : public virtual ICoreService {
 public:

  // The host object's events (see HostTolvane).
  virtual base::Event<>& Update() = 0;
  virtual base::Event<>& LateFrameUpdate() = 0;
  virtual base::Event<bool>& ApplicationPause() = 0;
  virtual base::Event<bool>& ApplicationFocus() = 0;
  virtual base::Event<>& ApplicationQuit() = 0;
  virtual base::Event<>& Disable() = 0;

  // Runs `routine` on the host object (synchronously up to its first wait).
  virtual engine::RoutineHandle StartRoutine(engine::Routine routine) = 0;
  // Runs `routine` to its end, then calls `callback` (not when the routine is stopped or
  // fails).
  virtual engine::RoutineHandle StartRoutine(engine::Routine routine, std::function<void()> callback) = 0;
  // Stops a routine started here, with its completion callback; unknown handles are ignored.
  virtual void StopRoutine(engine::RoutineHandle routine) = 0;

  // Calls `callback` once after `seconds` of scaled game time / of unscaled real time.
  virtual InvokeHandle InvokeAfter(std::function<void()> callback, float seconds) = 0;
  virtual InvokeHandle InvokeAfterRealtime(std::function<void()> callback, float seconds) = 0;
  // Cancels a delayed call that has not run yet; otherwise logs the warning "Could not
  // find delegate. Impossible to cancel invokation.".
  virtual void CancelInvokeAfter(InvokeHandle callback) = 0;
};

}  // namespace Pellago
