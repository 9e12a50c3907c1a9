// The app-services adapters' type registrations.
#include "framework/adapters/register_types.h"

#include "base/type_registry.h"
#include "framework/adapters/firebase_services.h"
#include "framework/core/services/service_declarations.h"

namespace Pellago::Firebase {
// ----------------------------------------------------------------------------------------

void RegisterAdapterTypes() {
  base::TypeRegistry& reg = base::TypeRegistry::Instance();
  // The same key guards the module and tags each entry below, so it is kept in one constant.
  constexpr const char* kModule = "Pellago.Firebase";
  // Only the call that marks the module first goes on; a repeated call returns here and registers
  // nothing twice.
  if (!reg.MarkModuleRegistered(kModule)) return;
  reg.Class<IFirebaseService>("Pellago.Firebase.IFirebaseService", kModule).AsInterface().Interface<ICoreService>();
  // The consent requirement is given as text, so the compiler cannot notice a misspelt or renamed
  // interface, unlike the typed Of<IFirebaseService>() used further down.
  reg.Class<AndroidFirebaseService>("Pellago.Firebase.AndroidFirebaseService", kModule)
      .Base<CoreService>()
      .Interface<IFirebaseService>()
      .Declare(RequiredServicesAttribute{"Pellago.Privacy.IConsentService"});
  reg.Class<IFirebaseRemoteConfigService>("Pellago.Firebase.IFirebaseRemoteConfigService", kModule)
      .AsInterface()
      .Interface<ICoreService>();
  // The dependency names the interface and not AndroidFirebaseService, so this declaration does
  // not tie remote configuration to one analytics implementation.
  reg.Class<AndroidFirebaseRemoteConfigService>("Pellago.Firebase.AndroidFirebaseRemoteConfigService", kModule)
      .Base<CoreService>()
      .Interface<IFirebaseRemoteConfigService>()
      .Declare(RequiredServicesAttribute::Of<IFirebaseService>());
  reg.Class<IFirebaseCrashlyticsService>("Pellago.Firebase.IFirebaseCrashlyticsService", kModule)
      .AsInterface()
      .Interface<ICoreService>();
  reg.Class<AndroidFirebaseCrashlyticsService>("Pellago.Firebase.AndroidFirebaseCrashlyticsService", kModule)
      .Base<CoreService>()
      .Interface<IFirebaseCrashlyticsService>()
      .Declare(RequiredServicesAttribute::Of<IFirebaseService>());
}

}  // namespace Pellago::Firebase
