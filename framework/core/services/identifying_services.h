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
#include "framework/core/services/i_remote_config_handler.h"
#include "framework/core/services/i_activity_service.h"
#include "framework/core/services/i_date_time_provider_service.h"
#include "framework/core/services/i_data_service.h"
#include "framework/core/services/i_plugins_service.h"
#include "framework/core/services/i_store_service.h"
#include "framework/core/services/i_state_service.h"
#include "framework/core/services/i_localization_service.h"
#include "framework/core/services/i_audio_service.h"
#include "framework/core/services/i_adverts_service.h"
#include "framework/core/services/i_ui_service.h"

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

}  // namespace Pellago
