// AsyncCoreService, in a header named after it; core_service.h tells how it fits with the rest.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/event.h"
#include "framework/core/services/i_async_core_service.h"

namespace Pellago {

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
