/*
 * Looks up a dependency-list entry, held as a name or a C++ type, in the type registry at call
 * time and caches nothing.
 */
#include "framework/core/services/service_declarations.h"

#include "base/type_registry.h"
#include "framework/core/reflection_utility.h"

namespace Pellago {

std::string ServiceTypeReference::FullName() const {
  // A given name is returned unchecked.
  if (!type_) return name_;
  if (const base::ClassInfo* info = base::TypeRegistry::Instance().FindClass(*type_)) return info->FullName();
  return type_->name();
}

const base::ClassInfo* ServiceTypeReference::Resolve() const {
  if (type_) return base::TypeRegistry::Instance().FindClass(*type_);
  return Utility::ReflectionUtility::GetTypeIncludingFormerNames(name_);
}

}  // namespace Pellago
