// Registration of the base layer's own types with the type registry (see type_registry.h):
// call once at start-up, before other modules' registration functions. Safe to call again.
#pragma once

namespace base {

void RegisterBaseTypes();

}  // namespace base
