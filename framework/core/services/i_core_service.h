// i_core_service, in a header named after it; core_service.h tells how it fits with the rest.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/event.h"
#include "framework/core/services/i_core_service_base.h"

namespace Pellago {

// The marker of every framework service.
class ICoreService : public virtual ICoreServiceBase {};

}  // namespace Pellago
