#include "framework/core/services/service_declarations.h"

#include "base/type_registry.h"
#include "framework/core/reflection_utility.h"

namespace Pellago {

std::string ServiceTypeReference::FullName() const {
  if (!type_) return name_;
  if (const base::ClassInfo* info = base::TypeRegistry::Instance().FindClass(*type_)) return info->FullName();
  return type_->name();
}

const base::ClassInfo* ServiceTypeReference::Resolve() const {
  if (type_) return base::TypeRegistry::Instance().FindClass(*type_);
  return Utility::ReflectionUtility::GetTypeIncludingFormerNames(name_);
}

std::vector<std::string> RequiredServicesAttribute::RequiredServicesTypeNames() const {
  std::vector<std::string> names;
  names.reserve(types.size());
  for (const auto& type : types) names.push_back(type.FullName());
  return names;
}

std::vector<std::string> InitializeAfterServicesAttribute::ServicesTypeNames() const {
  std::vector<std::string> names;
  names.reserve(types.size());
  for (const auto& type : types) names.push_back(type.FullName());
  return names;
}

}  // namespace Pellago
