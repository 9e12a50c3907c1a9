// VelkorInitialize: the graph's start action. It waits for the framework and then starts
// the SDK, so that the SDK always comes up after the framework's services.
//
// On enter it follows Core's initialisation events (and runs the success step at once when
// the framework is up already). The success step starts the SDK, keeps the crash-reporting
// service it finds and from then on hands the stack trace of every exception entry of the
// engine log to that service; then the action finishes. The failure step logs "Core
// initialization failed!" and finishes without starting the SDK.
//
// The action follows Core's events for as long as it lives, so a framework that is stopped
// and started again starts the SDK again (which does nothing once the facade exists) and the
// crash reports go to the new service. The log listener is added once.
//
// Threads: main thread, except the log listener, which runs on whatever thread logged and
// never touches the action (it shares only a small relay with it).
#pragma once

#include <memory>
#include <mutex>

#include "base/event.h"
#include "platform/fsm/action.h"

namespace Pellago::Firebase {
class IFirebaseCrashlyticsService;
}

class VelkorInitialize : public fsm::Action {
 public:
  VelkorInitialize() = default;
  ~VelkorInitialize() override;

  void OnEnter() override;

  // The crash-reporting service the success step found; null before it or without one.
  std::shared_ptr<Pellago::Firebase::IFirebaseCrashlyticsService> CrashlyticsService() const;

 private:
  // What the log listener may reach from any thread.
  struct CrashReportRelay {
    mutable std::mutex mutex;
    std::shared_ptr<Pellago::Firebase::IFirebaseCrashlyticsService> service;
  };

  void OnCoreInitialized();
  void OnCoreInitializationFailed();
  void FollowLog();

  std::shared_ptr<CrashReportRelay> relay_ = std::make_shared<CrashReportRelay>();
  bool followingCore_ = false;
  bool followingLog_ = false;
  base::Subscription logSubscription_{};
};
