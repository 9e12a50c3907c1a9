// Registration of framework/core's types with the type registry: the classes and
// enumerations that configuration or JSON may name. Call once at start-up, after
// base::RegisterBaseTypes(); safe to call again.
#pragma once

namespace Pellago {

void RegisterCoreTypes();

}  // namespace Pellago
