// Service declarations: metadata that services and service interfaces carry in the type
// registry (ClassBuilder::Declare), read by CoreInitializer.
//
//   reg.Class<IAssetsService>("Pellago.Assets.IAssetsService", "Pellago.Assets")
//       .AsInterface()
//       .Interface<ICoreService>()
//       .Declare(ServiceIdentifyingTypeAttribute{})
//       .Declare(ServiceTypeKeyAttribute{"servicesFacade/servicesConfig/assetsServiceType",
//                                        "Pellago.Assets.AssetsService"})
//       .Declare(ServiceInitializationConfigurationAttribute{});
//   reg.Class<CrossPromoService>("Pellago.CrossPromo.CrossPromoService", "Pellago.CrossPromo")
//       .Interface<ICrossPromoService>()
//       .Declare(RequiredServicesAttribute::Of<IAssetsService>())
//       .Declare(InitializeAfterServicesAttribute{{"Pellago.Privacy.IConsentService"}});
//
// Dependency lists name types by full name, or by C++ type (resolved to the registered full
// name when the list is read, so the named type may be registered before or after the
// service). Former names of a class are declared on the class itself: the registry's
// ClassBuilder::FormerName or any number of FormerlyKnownAsAttribute declarations
// (reflection_utility.h), and every lookup by name accepts them.
//
// Threads: immutable once registered; readable from any thread.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "framework/core/reflection_utility.h"

namespace Pellago {

// A type named in a dependency list: by full name or by C++ type.
class ServiceTypeReference {
 public:
  ServiceTypeReference(std::string fullName) : name_(std::move(fullName)) {}  // NOLINT: implicit by design
  ServiceTypeReference(const char* fullName) : name_(fullName) {}             // NOLINT: implicit by design
  template <class T>
  static ServiceTypeReference Of() {
    return ServiceTypeReference(std::type_index(typeid(T)));
  }

  // The full name: given, or the registered name of the C++ type (its mangled name when the
  // type is not registered, which matches no class).
  std::string FullName() const;
  // The registered class (former names included), or nullptr.
  const base::ClassInfo* Resolve() const;

 private:
  explicit ServiceTypeReference(std::type_index type) : type_(type) {}
  std::string name_;
  std::optional<std::type_index> type_;
};

// On a service interface: the interface is an identifying type, for which exactly one
// service instance stands; its class is the one named in the configuration at TypeKey (a
// '/'-separated path), else DefaultType (a full class name; empty for none).
struct ServiceTypeKeyAttribute {
  std::string TypeKey;
  std::string DefaultType;
};

// A list of service types, the body of the two dependency declarations below; `Self` is the
// declaration, so that each keeps its own type in the registry.
template <class Self>
struct ServiceTypeList {
  std::vector<ServiceTypeReference> types;

  ServiceTypeList(std::initializer_list<ServiceTypeReference> list) : types(list) {}
  explicit ServiceTypeList(std::vector<ServiceTypeReference> list) : types(std::move(list)) {}
  template <class... T>
  static Self Of() {
    return Self(std::vector<ServiceTypeReference>{ServiceTypeReference::Of<T>()...});
  }

  // The full names, in declaration order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    names.reserve(types.size());
    for (const auto& type : types) names.push_back(type.FullName());
    return names;
  }
};

// On a service class: services that must exist, each matched by exactly one discovered
// service, and that are started first.
struct RequiredServicesAttribute : ServiceTypeList<RequiredServicesAttribute> {
  using ServiceTypeList::ServiceTypeList;
  std::vector<std::string> RequiredServicesTypeNames() const { return Names(); }
};

// On a service class: services to start first when they exist (order only).
struct InitializeAfterServicesAttribute : ServiceTypeList<InitializeAfterServicesAttribute> {
  using ServiceTypeList::ServiceTypeList;
  std::vector<std::string> ServicesTypeNames() const { return Names(); }
};

// On a service interface (or on a class that is its own identifying type): whether a failed
// start of its service fails the whole start-up.
struct ServiceInitializationConfigurationAttribute {
  bool FailCoreInitializationOnServiceInitializationFail = false;
};

// Marks an identifying type.
struct ServiceIdentifyingTypeAttribute {};

}  // namespace Pellago
