/*
 * Fills the type registry with the service kinds, the identifying interfaces, the service classes
 * and the configuration nodes, each under a fixed name. Identifying interfaces take their
 * configuration key and default class from kIdentifyingServices. The fields of ServicesConfig are
 * tied back to the same table by a helper that matches a field's name to the end of a key, so
 * interface, key and field have to agree.
 */
#include "framework/core/services/register_service_types.h"

#include "base/settings_declarations.h"
#include "framework/core/config/config.h"
#include "framework/core/config/config_hash.h"
#include "framework/core/config/config_node.h"
#include "framework/core/config/framework_config_nodes.h"
#include "framework/core/json/deserialization_callback.h"
#include "framework/core/services/activity_service.h"
#include "framework/core/services/core_service.h"
#include "framework/core/services/identifying_services.h"
#include "framework/core/services/input_service.h"
#include "framework/core/services/logger_configurator_service.h"
#include "framework/core/services/service_declarations.h"
#include "framework/core/tolvane_host_service.h"

namespace Pellago {
namespace {

// A field of "servicesFacade/servicesConfig" names a class of the identifying interface whose
// key ends in the field's name.
base::TypeNameFieldAttribute ServiceTypeName(std::string_view field) {
  // The first match wins. For "inputServiceType" (16 characters) the matching key has 46: its last
  // 16 equal the field and the character at 46 - 16 - 1 = 29 is the slash, so the result is
  // "Pellago.Input.IInputService".
  for (const IdentifyingServiceInfo& info : kIdentifyingServices) {
    const std::string_view key = info.typeKey;
    // The size test comes first because the unsigned subtractions would wrap for a key no longer
    // than the field. The slash test demands a whole path segment: without it "ServiceType" would
    // match the first entry, whose key ends in "dataServiceType".
    if (key.size() > field.size() && key.substr(key.size() - field.size()) == field && key[key.size() - field.size() - 1] == '/')
      return {std::string(info.typeName)};
  }
  // A field that no key ends in is not an error; it is tied to the general service interface
  // instead.
  return {"Pellago.ICoreService"};
}

}  // namespace

void RegisterServiceTypes(base::TypeRegistry& registry, const char* moduleName) {
  // Service kinds.
  registry.Class<ICoreServiceBase>("Pellago.ICoreServiceBase", moduleName).AsInterface();
  // Each registration names only the direct parent, as the C++ classes do: AsyncCoreService leads
  // to ICoreService through IAsyncCoreService.
  registry.Class<ICoreService>("Pellago.ICoreService", moduleName).AsInterface().Interface<ICoreServiceBase>();
  registry.Class<IAsyncCoreService>("Pellago.IAsyncCoreService", moduleName).AsInterface().Interface<ICoreService>();
  registry.Class<CoreService>("Pellago.CoreService", moduleName).Interface<ICoreService>();
  registry.Class<AsyncCoreService>("Pellago.AsyncCoreService", moduleName).Interface<IAsyncCoreService>();
  // Not an ICoreService, since its start and stop take callbacks. The field
  // remoteConfigHandlerTypeName below refers to it by this name.
  registry.Class<IRemoteConfigHandler>("Pellago.IRemoteConfigHandler", moduleName).AsInterface();

  // Identifying interfaces whose services this application does not contain (or that other
  // modules implement): their keys and defaults are in place for the builds that do.
  RegisterIdentifyingService<Data::IDataService>(registry, "Pellago.Data.IDataService", moduleName);
  // The name has to be in kIdentifyingServices, or the lookup throws std::out_of_range and the
  // registrations after it do not run. Nothing compares the name with the template argument, so a
  // mixed-up pair would give an interface another one's key and default class.
  RegisterIdentifyingService<TestPlugins::IPluginsService>(registry, "Pellago.TestPlugins.IPluginsService", moduleName);
  // The key of this interface ends in "activityModuleType", and that of IUIService in
  // "uiModuleType", not in "ServiceType" like the others. The ServicesConfig fields follow those
  // spellings.
  RegisterIdentifyingService<IActivityService>(registry, "Pellago.IActivityService", moduleName);
  // Its table entry has an empty default class and no Core property, so a class comes into use
  // only when the configuration names one.
  RegisterIdentifyingService<IDateTimeProviderService>(registry, "Pellago.IDateTimeProviderService", moduleName);
  RegisterIdentifyingService<Store::IStoreService>(registry, "Pellago.Store.IStoreService", moduleName);
  RegisterIdentifyingService<States::IStateService>(registry, "Pellago.States.IStateService", moduleName);
  RegisterIdentifyingService<UI::IUIService>(registry, "Pellago.UI.IUIService", moduleName);
  RegisterIdentifyingService<Localization::ILocalizationService>(registry, "Pellago.Localization.ILocalizationService",
                                                                 moduleName);
  RegisterIdentifyingService<Input::IInputService>(registry, "Pellago.Input.IInputService", moduleName);
  RegisterIdentifyingService<Audio::IAudioService>(registry, "Pellago.Audio.IAudioService", moduleName);
  RegisterIdentifyingService<Advertisements::IAdvertsService>(registry, "Pellago.Advertisements.IAdvertsService",
                                                              moduleName);

  // The logger's configuration, read through the framework's configuration.
  using FilteredLoggerConfigurator::ILoggerConfiguratorService;
  using FilteredLoggerConfigurator::LoggerConfiguratorService;
  RegisterIdentifyingService<ILoggerConfiguratorService>(
      registry, "Pellago.FilteredLoggerConfigurator.ILoggerConfiguratorService", moduleName);
  // This name is also the default class in the interface's table entry, so the two strings have to
  // change together. The two former names differ in their last part, so one does not stand in for
  // the other.
  registry.Class<LoggerConfiguratorService>("Pellago.FilteredLoggerConfigurator.LoggerConfiguratorService", moduleName)
      .Base<CoreService>()
      .Interface<ILoggerConfiguratorService>()
      .FormerName("FilteredLoggerConfigurator.LoggerConfigurator")
      .Declare(FormerlyKnownAsAttribute{"FilteredLoggerConfigurator.LoggerConfiguratorService"});

  // The per-frame host.
  RegisterIdentifyingService<ITolvaneHostService>(registry, "Pellago.Vessen.ITolvaneHostService", moduleName);
  // Declared to start after the logger configurator, whose start hands the configured filter node
  // to the logger's loader.
  registry.Class<TolvaneHostService>("Pellago.Vessen.TolvaneHostService", moduleName)
      .Base<CoreService>()
      .Interface<ITolvaneHostService>()
      .FormerName("Pellago.Vessen.TolvaneHost")
      .Declare(InitializeAfterServicesAttribute::Of<ILoggerConfiguratorService>());

  // The input and activity services, started with the others.
  registry.Class<Input::InputService>("Pellago.Input.InputService", moduleName)
      .Base<CoreService>()
      .Interface<Input::IInputService>()
      .Declare(InitializeAfterServicesAttribute::Of<ILoggerConfiguratorService>());
  // Also declared to start after the state and UI services. The declaration names interfaces, not
  // classes, so it does not depend on which class the configuration chooses.
  registry.Class<ActivityService>("Pellago.ActivityService", moduleName)
      .Base<CoreService>()
      .Interface<IActivityService>()
      .Declare(InitializeAfterServicesAttribute::Of<ILoggerConfiguratorService, States::IStateService, UI::IUIService>());

  // Configuration.
  registry.Class<Config>("Pellago.Config", moduleName);
  registry.Class<IVersionedConfigNode>("Pellago.IVersionedConfigNode", moduleName).AsInterface();
  // Registered once here; the node classes below that name ConfigNode as their base do not list
  // these three fields again.
  registry.Class<ConfigNode>("Pellago.ConfigNode", moduleName)
      .Interface<IDeserializationCallback>()
      .Field("useThisConfig", &ConfigNode::useThisConfig)
      .Field("isUpToDateWithConfig", &ConfigNode::isUpToDateWithConfig)
      .Field("googleSheetsCache", &ConfigNode::googleSheetsCache);
  registry.Class<JsonConfigNode>("Pellago.JsonConfigNode", moduleName).Abstract();
  registry.Class<SerializedConfigNode>("Pellago.SerializedConfigNode", moduleName)
      .Abstract()
      .Base<ConfigNode>()
      .Field("serializedGenericData", &SerializedConfigNode::serializedGenericData);

  // Each Declare follows the field it describes and repeats its name for the lookup. The fourteen
  // fields pair one to one with the fourteen table entries, so a new identifying service needs
  // both. A misspelled name raises no error and only widens the field to ICoreService. The assets
  // field gets "Pellago.Assets.IAssetsService" from the table as plain text, without needing the
  // C++ interface here.
  registry.Class<ServicesConfig>("Pellago.ServicesConfig", moduleName)
      .Field("assetsServiceType", &ServicesConfig::assetsServiceType)
      .Declare(ServiceTypeName("assetsServiceType"))
      .Field("advertsServiceType", &ServicesConfig::advertsServiceType)
      .Declare(ServiceTypeName("advertsServiceType"))
      .Field("audioServiceType", &ServicesConfig::audioServiceType)
      .Declare(ServiceTypeName("audioServiceType"))
      .Field("dataServiceType", &ServicesConfig::dataServiceType)
      .Declare(ServiceTypeName("dataServiceType"))
      .Field("localizationServiceType", &ServicesConfig::localizationServiceType)
      .Declare(ServiceTypeName("localizationServiceType"))
      .Field("loggerConfiguratorServiceType", &ServicesConfig::loggerConfiguratorServiceType)
      .Declare(ServiceTypeName("loggerConfiguratorServiceType"))
      .Field("pluginsServiceType", &ServicesConfig::pluginsServiceType)
      .Declare(ServiceTypeName("pluginsServiceType"))
      .Field("stateServiceType", &ServicesConfig::stateServiceType)
      .Declare(ServiceTypeName("stateServiceType"))
      .Field("storeServiceType", &ServicesConfig::storeServiceType)
      .Declare(ServiceTypeName("storeServiceType"))
      .Field("dateTimeServiceType", &ServicesConfig::dateTimeServiceType)
      .Declare(ServiceTypeName("dateTimeServiceType"))
      .Field("activityModuleType", &ServicesConfig::activityModuleType)
      .Declare(ServiceTypeName("activityModuleType"))
      .Field("uiModuleType", &ServicesConfig::uiModuleType)
      .Declare(ServiceTypeName("uiModuleType"))
      .Field("tolvaneHostServiceType", &ServicesConfig::tolvaneHostServiceType)
      .Declare(ServiceTypeName("tolvaneHostServiceType"))
      .Field("inputServiceType", &ServicesConfig::inputServiceType)
      .Declare(ServiceTypeName("inputServiceType"));
  // Two fields hold type names but have no entry in the table, so their interfaces are written
  // out: the handler's own, and ICoreService for the ignored failures, which may concern any
  // service.
  registry.Class<ServicesFacadeConfigNode>("Pellago.ServicesFacadeConfigNode", moduleName)
      .Base<ConfigNode>()
      .Field("initializeCoreAutomatically", &ServicesFacadeConfigNode::initializeCoreAutomatically)
      .Field("remoteConfigHandlerTypeName", &ServicesFacadeConfigNode::remoteConfigHandlerTypeName)
      .Declare(base::TypeNameFieldAttribute{"Pellago.IRemoteConfigHandler"})
      .Field("waitForRemoteConfig", &ServicesFacadeConfigNode::waitForRemoteConfig)
      .Field("servicesConfig", &ServicesFacadeConfigNode::servicesConfig)
      .Field("ignoredInitializationFailureTypes", &ServicesFacadeConfigNode::ignoredInitializationFailureTypes)
      .Declare(base::TypeNameFieldAttribute{"Pellago.ICoreService"});
  // The registered field name is a string apart from the member pointer, so renaming the C++
  // member does not by itself change the registered name.
  registry.Class<DiagnosticsConfig>("Pellago.DiagnosticsConfig", moduleName)
      .Base<ConfigNode>()
      .Field("throwExceptions", &DiagnosticsConfig::throwExceptions);
  registry.Class<PluginsRemoteHandlerConfig>("Pellago.PluginsRemoteHandlerConfig", moduleName)
      .Base<ConfigNode>()
      .Field("coreDiffKey", &PluginsRemoteHandlerConfig::coreDiffKey);

  // The shipped document's build-time hash, looked up by name by the loader.
  registry.Class<Data::Config::ConfigHash>("Pellago.Data.Config.ConfigHash", moduleName)
      .Field("HashValue", &Data::Config::ConfigHash::HashValue);
}

}  // namespace Pellago
