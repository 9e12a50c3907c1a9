// TolvaneHostService: the framework's per-frame host. It owns the engine object
// "TolvaneHost" (which survives scene loads) with its HostTolvane component, pumps the
// main-thread queue every frame, and offers services frame events, routines and delayed
// calls in game time or real time.
//
//   host.Update().Subscribe(this, [this] { Step(); });
//   auto handle = host.StartRoutine(FetchAll(), [this] { Log::Info("fetched"); });
//   auto later = host.InvokeAfter([this] { Retry(); }, 2.5f);
//   host.CancelInvokeAfter(later);
//
// Lifecycle: constructing the service pumps the main-thread queue once; Initialize creates
// the host object, Deinitialize stops its routines and destroys it. Like every CoreService, a
// second Initialize or a Deinitialize of a stopped service only logs a warning. Events,
// routines and delayed calls are only available while the host object exists
// (InvalidOperationException otherwise). The framework's service start-up drives Initialize
// and Deinitialize; they may also be called by hand.
//
// Main thread only.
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
#include "framework/core/i_tolvane_host_service.h"

namespace Pellago {

class TolvaneHostService : public CoreService, public virtual ITolvaneHostService {
 public:
  // Where the configuration names the class of this service.
  static constexpr std::string_view ServiceTypeKey = "servicesFacade/servicesConfig/tolvaneHostServiceType";
  static constexpr std::string_view HostObjectName = "TolvaneHost";

  // Pumps the main-thread queue once.
  TolvaneHostService();
  // Deinitializes when still initialized.
  ~TolvaneHostService() override;
  TolvaneHostService(const TolvaneHostService&) = delete;
  TolvaneHostService& operator=(const TolvaneHostService&) = delete;

  // The host component, or null when not initialized (or destroyed from outside).
  HostTolvane* behaviour() const { return behaviour_.Get(); }

  base::Event<>& Update() override;
  base::Event<>& LateFrameUpdate() override;
  base::Event<bool>& ApplicationPause() override;
  base::Event<bool>& ApplicationFocus() override;
  base::Event<>& ApplicationQuit() override;
  base::Event<>& Disable() override;

  engine::RoutineHandle StartRoutine(engine::Routine routine) override;
  engine::RoutineHandle StartRoutine(engine::Routine routine, std::function<void()> callback) override;
  void StopRoutine(engine::RoutineHandle routine) override;

  InvokeHandle InvokeAfter(std::function<void()> callback, float seconds) override;
  InvokeHandle InvokeAfterRealtime(std::function<void()> callback, float seconds) override;
  void CancelInvokeAfter(InvokeHandle callback) override;

  // Routines started with a completion callback that have not finished, and delayed calls
  // that have not run.
  std::size_t PendingCallbackRoutines() const { return callbackRoutinesMap_.size(); }
  std::size_t PendingInvokes() const { return invokeAfterCallbackMap_.size(); }

 protected:
  // Creates "TolvaneHost" with its HostTolvane and marks it to survive scene loads. Needs a
  // live engine.
  void InitializeService() override;
  // Stops every routine and delayed call of the host, forgets them and destroys the host
  // object (when it still exists).
  void DeinitializeService() override;

 private:
  HostTolvane& Host() const;
  InvokeHandle StartInvoke(std::function<void()> callback, float seconds, bool realtime);

  engine::Ref<HostTolvane> behaviour_;
  // A routine started with a completion callback -> the wrapper that runs it. The handle
  // given out is the wrapper's own, so both keys are the same routine.
  std::unordered_map<std::uint64_t, engine::RoutineHandle> callbackRoutinesMap_;
  // A delayed call -> its waiting routine.
  std::unordered_map<std::uint64_t, engine::RoutineHandle> invokeAfterCallbackMap_;
  std::uint64_t nextInvoke_ = 1;
};

}  // namespace Pellago
