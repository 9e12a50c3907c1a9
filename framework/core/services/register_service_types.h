// Registration of the service framework's types: the service kinds, the identifying
// interfaces this module declares, the configuration classes and the framework's own
// services (the logger configurator and the per-frame host). Called by RegisterCoreTypes.
#pragma once

#include "base/type_registry.h"

namespace Pellago {

void RegisterServiceTypes(base::TypeRegistry& registry, const char* moduleName);

}  // namespace Pellago
