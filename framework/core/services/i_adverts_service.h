// i_adverts_service, in a header named after it; identifying_services.h tells how it fits with the rest.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/type_registry.h"
#include "framework/core/services/core_service.h"
#include "framework/core/services/service_declarations.h"

namespace Pellago {
namespace Advertisements {

class IAdvertsService : public virtual ICoreService {};

}  // namespace Advertisements
}  // namespace Pellago
