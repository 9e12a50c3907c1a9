// ServicesConfig, in a header named after it; framework_config_nodes.h tells how it fits with the rest.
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

}  // namespace Pellago
