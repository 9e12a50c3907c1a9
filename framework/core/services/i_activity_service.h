// IActivityService, in a header named after it; identifying_services.h tells how it fits with the rest.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/type_registry.h"
#include "framework/core/services/core_service.h"
#include "framework/core/services/service_declarations.h"

namespace Pellago {

// The activity service's identifying interface (ActivityService, activity_service.h).
class IActivityService : public virtual ICoreService {
 public:
  virtual bool CanShowActivities() const = 0;
};

}  // namespace Pellago
