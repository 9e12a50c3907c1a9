// The identifying service interfaces that the framework knows, and the remote
// configuration handler.
//
// An identifying interface stands for exactly one service instance, whose class the
// configuration names (ServiceTypeKeyAttribute); `Core` has one property per interface.
// Most of these services are not part of this application: the interfaces exist so that the
// configuration keys, defaults and `Core` properties are in place, and so that Core can use
// the state and plugins services when a build brings them. Interfaces of services that live
// in other headers or modules (ILoggerConfiguratorService, ITolvaneHostService,
// Input::IInputService, IAssetsService) are declared there,
// and registered with RegisterIdentifyingService and the entry of kIdentifyingServices that
// names them.
//
// Threads: main thread only, like every service.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/type_registry.h"
#include "framework/core/services/core_service.h"
#include "framework/core/services/service_declarations.h"

namespace Pellago {

// One identifying interface: its full name, where the configuration names its class, the
// class used otherwise (empty: none) and the `Core` property that receives its instance
// (empty: none).
struct IdentifyingServiceInfo {
  std::string_view typeName;
  std::string_view typeKey;
  std::string_view defaultType;
  std::string_view coreProperty;
};

inline constexpr std::array<IdentifyingServiceInfo, 14> kIdentifyingServices = {{
    {"Pellago.Data.IDataService", "servicesFacade/servicesConfig/dataServiceType", "Pellago.Data.DataService", "Data"},
    {"Pellago.TestPlugins.IPluginsService", "servicesFacade/servicesConfig/pluginsServiceType",
     "Pellago.TestPlugins.TestPluginsService", "Plugins"},
    {"Pellago.IActivityService", "servicesFacade/servicesConfig/activityModuleType", "Pellago.ActivityService",
     "Activity"},
    {"Pellago.IDateTimeProviderService", "servicesFacade/servicesConfig/dateTimeServiceType", "", ""},
    {"Pellago.Store.IStoreService", "servicesFacade/servicesConfig/storeServiceType", "Pellago.Store.StoreService",
     "Store"},
    {"Pellago.States.IStateService", "servicesFacade/servicesConfig/stateServiceType", "Pellago.States.StateService",
     "States"},
    {"Pellago.UI.IUIService", "servicesFacade/servicesConfig/uiModuleType", "Pellago.UI.UIService", "UI"},
    {"Pellago.Vessen.ITolvaneHostService", "servicesFacade/servicesConfig/tolvaneHostServiceType",
     "Pellago.Vessen.TolvaneHostService", "TolvaneHost"},
    {"Pellago.FilteredLoggerConfigurator.ILoggerConfiguratorService",
     "servicesFacade/servicesConfig/loggerConfiguratorServiceType",
     "Pellago.FilteredLoggerConfigurator.LoggerConfiguratorService", "LoggerConfigurator"},
    {"Pellago.Localization.ILocalizationService", "servicesFacade/servicesConfig/localizationServiceType",
     "Pellago.Localization.LocalizationService", "Localization"},
    {"Pellago.Input.IInputService", "servicesFacade/servicesConfig/inputServiceType", "Pellago.Input.InputService",
     "Input"},
    {"Pellago.Audio.IAudioService", "servicesFacade/servicesConfig/audioServiceType", "Pellago.Audio.AudioService",
     "Audio"},
    {"Pellago.Assets.IAssetsService", "servicesFacade/servicesConfig/assetsServiceType", "Pellago.Assets.AssetsService",
     "Assets"},
    {"Pellago.Advertisements.IAdvertsService", "servicesFacade/servicesConfig/advertsServiceType",
     "Pellago.Advertisements.AdvertsService", "Adverts"},
}};

// The entry for `typeName`; throws std::out_of_range for a name that is not in the table.
const IdentifyingServiceInfo& IdentifyingService(std::string_view typeName);

// Registers interface I as the identifying interface `typeName` of kIdentifyingServices:
// an interface implementing ICoreService, with its service declarations.
template <class I>
base::ClassBuilder<I> RegisterIdentifyingService(base::TypeRegistry& registry, std::string_view typeName,
                                                 std::string moduleName) {
  const IdentifyingServiceInfo& info = IdentifyingService(typeName);
  return registry.Class<I>(std::string(info.typeName), std::move(moduleName))
      .AsInterface()
      .template Interface<ICoreService>()
      .Declare(ServiceIdentifyingTypeAttribute{})
      .Declare(ServiceTypeKeyAttribute{std::string(info.typeKey), std::string(info.defaultType)})
      .Declare(ServiceInitializationConfigurationAttribute{});
}

// Receives remote configuration for the framework.
class IRemoteConfigHandler {
 public:
  virtual ~IRemoteConfigHandler() = default;
  // Starts the handler; `configDownloaded` (may be empty) is called once the remote
  // settings have arrived.
  virtual void Initialize(std::function<void()> configDownloaded) = 0;
  // Stops the handler; `callback` is called when it has stopped.
  virtual void Deinitialize(std::function<void()> callback) = 0;
};

// The activity service's identifying interface (ActivityService, activity_service.h).
class IActivityService : public virtual ICoreService {
 public:
  virtual bool CanShowActivities() const = 0;
};

class IDateTimeProviderService : public virtual ICoreService {};

namespace Data {
class IDataService : public virtual ICoreService {};
}  // namespace Data

namespace TestPlugins {
// The plugins service: the outside SDKs of a build, and their analytics tracking.
class IPluginsService : public virtual ICoreService {
 public:
  virtual void TrackEvent(const std::string& eventName) = 0;
};
}  // namespace TestPlugins

namespace Store {
class IStoreService : public virtual ICoreService {};
}  // namespace Store

namespace States {
// The application's state machine of screens.
class IStateService : public virtual ICoreService {
 public:
  // Enters the first state once the framework has started.
  virtual void StartUp() = 0;
  // Leaves every state; `done` is called when that has finished.
  virtual void ShutDown(std::function<void()> done) = 0;
  // A back-button request.
  virtual void RequestBack() = 0;
};
}  // namespace States

namespace UI {
class IUIService : public virtual ICoreService {};
}  // namespace UI

namespace Localization {
class ILocalizationService : public virtual ICoreService {};
}  // namespace Localization

namespace Audio {
class IAudioService : public virtual ICoreService {};
}  // namespace Audio

namespace Advertisements {
class IAdvertsService : public virtual ICoreService {};
}  // namespace Advertisements

}  // namespace Pellago
