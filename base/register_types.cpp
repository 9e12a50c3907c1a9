#include "base/register_types.h"

#include "base/type_registry.h"

namespace base {

void RegisterBaseTypes() {
  // The base layer's value types (strings, numbers, DateTime, containers) are described by
  // TypeOf and need no entry; the module mark keeps the convention that every module's
  // registration runs once.
  TypeRegistry::Instance().MarkModuleRegistered("base");
}

}  // namespace base
