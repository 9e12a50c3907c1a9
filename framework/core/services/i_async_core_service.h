// IAsyncCoreService, in a header named after it; core_service.h tells how it fits with the rest.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/event.h"
#include "framework/core/services/i_core_service.h"

namespace Pellago {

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

}  // namespace Pellago
