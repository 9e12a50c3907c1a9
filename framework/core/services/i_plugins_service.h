// IPluginsService, in a header named after it; identifying_services.h tells how it fits with the rest.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/type_registry.h"
#include "framework/core/services/core_service.h"
#include "framework/core/services/service_declarations.h"

namespace Pellago {
namespace TestPlugins {

// The plugins service: the outside SDKs of a build, and their analytics tracking.
class IPluginsService : public virtual ICoreService {
 public:
  virtual void TrackEvent(const std::string& eventName) = 0;
};

}  // namespace TestPlugins
}  // namespace Pellago
