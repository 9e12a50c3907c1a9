// The framework's own settings nodes: how the services facade starts (servicesFacade),
// which class stands for each identifying service interface (servicesFacade/servicesConfig),
// the failure policy switch (diagnostics) and the remote-configuration handler's key.
//
// Threads: main thread, like the configuration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/config/config_node.h"

namespace Pellago {

// Class names of the services that stand for the identifying interfaces; an empty name
// means the interface's default class.
class ServicesConfig {
 public:
  static constexpr std::string_view ConfigKey = "servicesFacade/servicesConfig";

  std::string assetsServiceType;
  std::string advertsServiceType;
  std::string audioServiceType;
  std::string dataServiceType;
  std::string localizationServiceType;
  std::string loggerConfiguratorServiceType;
  std::string pluginsServiceType;
  std::string stateServiceType;
  std::string storeServiceType;
  std::string dateTimeServiceType;
  std::string activityModuleType;
  std::string uiModuleType;
  std::string tolvaneHostServiceType;
  std::string inputServiceType;
};

class ServicesFacadeConfigNode : public ConfigNode {
 public:
  static constexpr std::string_view ConfigKey = "servicesFacade";

  bool initializeCoreAutomatically = false;
  std::string remoteConfigHandlerTypeName;
  bool waitForRemoteConfig = false;
  ServicesConfig servicesConfig;
  // Full class names of services whose failed start never fails the whole start-up.
  std::vector<std::string> ignoredInitializationFailureTypes;

  std::string Key() const override { return std::string(ConfigKey); }
};

class DiagnosticsConfig : public ConfigNode {
 public:
  static constexpr std::string_view ConfigKey = "diagnostics";

  // Whether Exceptions::Throw throws (see Exceptions::Configure for how the text is read).
  bool throwExceptions = true;

  std::string Key() const override { return std::string(ConfigKey); }
};

class PluginsRemoteHandlerConfig : public ConfigNode {
 public:
  static constexpr std::string_view ConfigKey = "PluginsRemoteHandlerConfig";

  std::string coreDiffKey = "CORE_CONFIG_DIFF";

  std::string Key() const override { return std::string(ConfigKey); }
};

}  // namespace Pellago
