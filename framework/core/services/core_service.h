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

namespace Pellago {

class ICoreServiceBase {
 public:
  virtual ~ICoreServiceBase() = default;
  virtual bool IsInitialized() const = 0;
  virtual void Initialize() = 0;
  virtual void Deinitialize() = 0;
};

// The marker of every framework service.
class ICoreService : public virtual ICoreServiceBase {};

// A service whose start and stop complete later. Initialize() raises WillInitialize and,
// when the start has finished, InitializationSucceeded or InitializationFailed;
// Deinitialize() raises WillDeinitialize and, when the stop has finished, Deinitialized.
class IAsyncCoreService : public virtual ICoreService {
 public:
  base::Event<> WillInitialize;
  base::Event<> InitializationSucceeded;
  base::Event<> InitializationFailed;
  base::Event<> WillDeinitialize;
  base::Event<> Deinitialized;
};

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

// A service whose start and stop finish later, when the subclass calls the callback it was
// given. The callbacks may be called during the InitializeService/DeinitializeService call
// or at any later time on the main thread; a callback called after the service was
// destroyed does nothing.
class AsyncCoreService : public virtual IAsyncCoreService {
 public:
  AsyncCoreService();
  ~AsyncCoreService() override;

  bool IsInitialized() const override { return isInitialized_; }

  // When not yet running: raises WillInitialize and starts the subclass's start.
  void Initialize() final;
  // When running: raises WillDeinitialize and starts the subclass's stop. When not running:
  // logs a warning and raises Deinitialized at once, so that a caller waiting for it goes on.
  void Deinitialize() final;

 protected:
  virtual void InitializeService(std::function<void(bool)> callback) = 0;
  virtual void DeinitializeService(std::function<void()> callback) = 0;

 private:
  void OnInitializationFinished(bool result);
  void OnDeinitialized();

  bool isInitialized_ = false;
  // Lets callbacks that outlive the service see that it is gone.
  std::shared_ptr<AsyncCoreService*> self_;
};

}  // namespace Pellago
