/*
 * Ties the SDK's start to the framework's initialisation events and forwards exception traces to
 * crash reporting. OnEnter() subscribes once, then either runs the success step at once or leaves
 * it to the event. Each success step replaces the service in the relay, so the one log listener
 * picks up the new service without subscribing again.
 */
#include "game/presentation/velkor_initialize.h"

#include "framework/adapters/i_firebase_crashlytics_service.h"
#include "framework/core/services/core.h"
#include "framework/logging/log.h"
#include "platform/engine/debug.h"
#include "sdk/velkor.h"

VelkorInitialize::~VelkorInitialize() {
  // Core's handlers capture `this`, so they must be gone before the action is.
  if (followingCore_) {
    Pellago::Core::InitializationSucceeded.UnsubscribeAll(this);
    Pellago::Core::InitializationFailed.UnsubscribeAll(this);
    Pellago::Core::Deinitialized.UnsubscribeAll(this);
  }
  if (followingLog_) engine::Debug::entryLogged.Unsubscribe(logSubscription_);
}

void VelkorInitialize::OnEnter() {
  // The flag keeps a second enter from subscribing again, which would run the success step twice
  // per event.
  if (!followingCore_) {
    followingCore_ = true;
    Pellago::Core::InitializationSucceeded.Subscribe(this, [this] { OnCoreInitialized(); });
    Pellago::Core::InitializationFailed.Subscribe(this, [this] { OnCoreInitializationFailed(); });
    // Nothing to do when the framework stops: the facade follows that itself.
    Pellago::Core::Deinitialized.Subscribe(this, [] {});
  }
  if (Pellago::Core::IsInitialized()) OnCoreInitialized();
}

std::shared_ptr<Pellago::Firebase::IFirebaseCrashlyticsService> VelkorInitialize::CrashlyticsService() const {
  std::lock_guard lock(relay_->mutex);
  return relay_->service;
}

void VelkorInitialize::OnCoreInitialized() {
  Velkor::StartVelkor();
  auto crashlytics = Pellago::Core::GetService<Pellago::Firebase::IFirebaseCrashlyticsService>();
  {
    std::lock_guard lock(relay_->mutex);
    relay_->service = std::move(crashlytics);
  }
  FollowLog();
  Finish();
}

void VelkorInitialize::OnCoreInitializationFailed() {
  Pellago::Log::Error("Core initialization failed!");
  Finish();
}

void VelkorInitialize::FollowLog() {
  if (followingLog_) return;
  followingLog_ = true;
  // Captures the relay instead of `this`: its shared ownership keeps the mutex and service valid
  // if the listener is still running on another thread while the action is destroyed.
  logSubscription_ = engine::Debug::entryLogged.Subscribe([relay = relay_](const engine::LogEntry& entry) {
    if (entry.type != engine::LogType::Exception) return;
    std::shared_ptr<Pellago::Firebase::IFirebaseCrashlyticsService> service;
    {
      // Only the pointer copy is locked. Calling the service outside the lock means an exception
      // logged during LogMessage() doesn't lock this mutex twice.
      std::lock_guard lock(relay->mutex);
      service = relay->service;
    }
    if (service) service->LogMessage(entry.stackTrace);
  });
}
