#include "framework/core/services/service_declarations.h"

#include "base/type_registry.h"

namespace Pellago {

std::string ServiceTypeReference::FullName() const {
  if (!type_) return name_;
  if (const base::ClassInfo* info = base::TypeRegistry::Instance().FindClass(*type_)) return info->FullName();
  return type_->name();
}

const base::ClassInfo* ServiceTypeReference::Resolve() const {
  if (type_) return base::TypeRegistry::Instance().FindClass(*type_);
  return FindTypeIncludingFormerNames(name_);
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

const base::ClassInfo* FindTypeIncludingFormerNames(std::string_view name) {
  const base::TypeRegistry& registry = base::TypeRegistry::Instance();
  if (const base::ClassInfo* info = registry.FindClassIncludingFormerNames(name)) return info;
  for (const base::ClassInfo* info : registry.AllClasses()) {
    for (const FormerlyKnownAsAttribute* former : info->GetDeclarations().GetAll<FormerlyKnownAsAttribute>()) {
      if (former->PreviousName == name) return info;
    }
  }
  return nullptr;
}

}  // namespace Pellago
