// i_date_time_provider_service, in a header named after it; identifying_services.h tells how it fits with the rest.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/type_registry.h"
#include "framework/core/services/core_service.h"
#include "framework/core/services/service_declarations.h"

namespace Pellago {

class IDateTimeProviderService : public virtual ICoreService {};

}  // namespace Pellago
