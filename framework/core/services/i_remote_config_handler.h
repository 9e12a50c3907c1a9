// IRemoteConfigHandler, in a header named after it; identifying_services.h tells how it fits with the rest.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/type_registry.h"
#include "framework/core/services/core_service.h"
#include "framework/core/services/service_declarations.h"

namespace Pellago {

// Receives remote configuration for the framework.
class IRemoteConfigHandler {
 public:
  virtual ~IRemoteConfigHandler() = default;
  // Starts the handler; `configDownloaded` (may be empty) is called once the remote
  // settings have arrived.
  virtual void Initialize(std::function<void()> configDownloaded) = 0;
  // Stops the handler; `callback` is called when it has stopped.
  virtual void Deinitialize(std::function<void()> callback) = 0;
};

}  // namespace Pellago
