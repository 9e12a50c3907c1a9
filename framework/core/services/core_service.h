// The kinds of framework service.
//
// Every framework service implements ICoreService; the framework finds services as the
// registered classes that implement it (see CoreInitializer). A service starts with
// Initialize() and stops with Deinitialize(). CoreService is the base of services whose
// start and stop finish before the call returns; AsyncCoreService is the base of those that
// finish later and say so through their events. A class may also implement ICoreService
// (or IAsyncCoreService) directly and keep its own state.
//
// Interfaces derive virtually, so that a service can implement its own interface (itself an
// ICoreService) next to its base class without two ICoreService parts:
//
//   class IConsentService : public virtual ICoreService { ... };
//   class ConsentService : public CoreService, public virtual IConsentService { ... };
//
// The protected operations that subclasses implement are named InitializeService and
// DeinitializeService, since C++ cannot tell a public and a protected Initialize() apart.
//
// Threads: main thread only. An asynchronous service may do its work elsewhere but calls its
// completion callback (and so raises its events) on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/event.h"
#include "framework/core/services/i_core_service_base.h"
#include "framework/core/services/i_core_service.h"
#include "framework/core/services/i_async_core_service.h"
#include "framework/core/services/async_core_service.h"

namespace Pellago {

// The full registered name of `service`'s class, for messages; the C++ type name when the
// class is not registered.
std::string ServiceTypeName(const ICoreServiceBase& service);

// A service whose start and stop finish before the call returns.
class CoreService : public virtual ICoreService {
 public:
  bool IsInitialized() const override { return isInitialized_; }

  // Starts the service once: a second call while it runs only logs a warning.
  void Initialize() final;
  // Stops a running service; on one that is not running it only logs a warning.
  void Deinitialize() final;

 protected:
  virtual void InitializeService() = 0;
  virtual void DeinitializeService() = 0;

 private:
  bool isInitialized_ = false;
};

}  // namespace Pellago
