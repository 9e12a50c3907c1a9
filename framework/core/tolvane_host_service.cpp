/*
 * Runs routines, delayed calls and frame events on one engine object and tracks what is still
 * pending. Event accessors and starts go through Host(), which throws when no live host component
 * exists. A delayed call is a WaitFor routine started with a completion callback, so it passes
 * through RunThenCall and has an entry in both maps until it runs or is cancelled. Entries leave
 * the maps before user code is called, which keeps the pending counts right inside callbacks.
 */
#include "framework/core/tolvane_host_service.h"

#include <memory>
#include <utility>

#include "framework/core/exceptions.h"
#include "framework/core/thread_utility.h"
#include "framework/logging/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace Pellago {

namespace {

// The id of this wrapper is known only once StartCoroutine has returned, so it arrives through the
// shared `key`. `pairs` points into the service's own map, so the service must outlive the running
// wrapper.
engine::Routine RunThenCall(engine::Routine routine, std::shared_ptr<std::uint64_t> key,
                            std::unordered_map<std::uint64_t, engine::RoutineHandle>* pairs,
                            std::function<void()> callback) {
  co_await routine;
  // Forget the pair first, so that the callback may start or stop routines freely.
  if (*key != 0) pairs->erase(*key);
  if (callback) callback();
}

engine::Routine WaitFor(float seconds, bool realtime) {
  if (realtime) {
    co_await engine::WaitSecondsRealtime{seconds};
  } else {
    co_await engine::WaitSeconds{seconds};
  }
}

}  // namespace

// Besides running queued work, this sets wasDispatched, so ExecuteOnMainThread stops warning. The
// callbacks run here before the host object exists.
TolvaneHostService::TolvaneHostService() { Utility::ThreadUtility::InvokeAwaitingCallbacks(); }

TolvaneHostService::~TolvaneHostService() {
  // Must happen here: once this destructor ends, a virtual call would no longer reach this class's
  // DeinitializeService.
  if (IsInitialized()) Deinitialize();
}

void TolvaneHostService::InitializeService() {
  engine::GameObject* host = engine::GameObject::Create(std::string(HostObjectName));
  behaviour_ = host->AddComponent<HostTolvane>();
  engine::Object::DontDestroyOnLoad(host);
}

void TolvaneHostService::DeinitializeService() {
  // The engine may already be gone (a host object it destroyed has nothing left to stop).
  HostTolvane* host = engine::Engine::Current() != nullptr ? behaviour_.Get() : nullptr;
  if (host != nullptr) {
    // Completion callbacks run only after the awaited routine ends, so those still pending are
    // dropped, not called.
    host->StopAllCoroutines();
    callbackRoutinesMap_.clear();
    invokeAfterCallbackMap_.clear();
    engine::Object::Destroy(host->gameObject());
  }
  callbackRoutinesMap_.clear();
  invokeAfterCallbackMap_.clear();
  behaviour_.Reset();
}

HostTolvane& TolvaneHostService::Host() const {
  HostTolvane* host = engine::Engine::Current() != nullptr ? behaviour_.Get() : nullptr;
  if (host == nullptr) throw InvalidOperationException("TolvaneHostService is not initialized.");
  return *host;
}

base::Event<>& TolvaneHostService::Update() { return Host().UpdateEvent; }
base::Event<>& TolvaneHostService::LateFrameUpdate() { return Host().LateFrameUpdateEvent; }
base::Event<bool>& TolvaneHostService::ApplicationPause() { return Host().ApplicationPauseEvent; }
base::Event<bool>& TolvaneHostService::ApplicationFocus() { return Host().ApplicationFocusEvent; }
base::Event<>& TolvaneHostService::ApplicationQuit() { return Host().ApplicationQuitEvent; }
base::Event<>& TolvaneHostService::Disable() { return Host().DisableEvent; }

engine::RoutineHandle TolvaneHostService::StartRoutine(engine::Routine routine) {
  return Host().StartCoroutine(std::move(routine));
}

engine::RoutineHandle TolvaneHostService::StartRoutine(engine::Routine routine, std::function<void()> callback) {
  HostTolvane& host = Host();
  // Example: if the wrapper gets id 7 and is still running, 7 is stored in both key and map, and
  // completion erases entry 7. If it finishes inside StartCoroutine, the key is still 0 and no
  // entry is made.
  auto key = std::make_shared<std::uint64_t>(0);
  engine::RoutineHandle wrapper =
      host.StartCoroutine(RunThenCall(std::move(routine), key, &callbackRoutinesMap_, std::move(callback)));
  // A routine that finished at once has already called back and left nothing to forget.
  if (wrapper && host.IsCoroutineRunning(wrapper)) {
    *key = wrapper.id;
    callbackRoutinesMap_[wrapper.id] = wrapper;
  }
  return wrapper;
}

void TolvaneHostService::StopRoutine(engine::RoutineHandle routine) {
  if (!routine) return;
  // Reads the reference directly instead of through Host(), so stopping a routine after the host
  // is gone does not throw.
  HostTolvane* host = behaviour_.Get();
  auto found = callbackRoutinesMap_.find(routine.id);
  if (found != callbackRoutinesMap_.end()) {
    engine::RoutineHandle wrapper = found->second;
    callbackRoutinesMap_.erase(found);
    if (host != nullptr) host->StopCoroutine(wrapper);
  }
  // A routine started without a callback has no map entry, so this call is what stops it.
  if (host != nullptr) host->StopCoroutine(routine);
}

InvokeHandle TolvaneHostService::StartInvoke(std::function<void()> callback, float seconds, bool realtime) {
  Host();  // refuse before taking an id
  const InvokeHandle handle{nextInvoke_++};
  engine::RoutineHandle waiting =
      StartRoutine(WaitFor(seconds, realtime), [this, handle, callback = std::move(callback)] {
        // Erased before the call, so a callback that cancels its own handle only gets the warning
        // from CancelInvokeAfter.
        invokeAfterCallbackMap_.erase(handle.id);
        if (callback) callback();
      });
  // A wait that ended during the start has already run its erase; adding it now would leave an
  // entry that nothing removes.
  if (waiting && Host().IsCoroutineRunning(waiting)) invokeAfterCallbackMap_[handle.id] = waiting;
  return handle;
}

InvokeHandle TolvaneHostService::InvokeAfter(std::function<void()> callback, float seconds) {
  return StartInvoke(std::move(callback), seconds, false);
}

InvokeHandle TolvaneHostService::InvokeAfterRealtime(std::function<void()> callback, float seconds) {
  return StartInvoke(std::move(callback), seconds, true);
}

void TolvaneHostService::CancelInvokeAfter(InvokeHandle callback) {
  auto found = invokeAfterCallbackMap_.find(callback.id);
  if (found == invokeAfterCallbackMap_.end()) {
    Log::Warning("Could not find delegate. Impossible to cancel invokation.");
    return;
  }
  engine::RoutineHandle waiting = found->second;
  invokeAfterCallbackMap_.erase(found);
  StopRoutine(waiting);
}

}  // namespace Pellago
