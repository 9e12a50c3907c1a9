// ServicesFacadeConfigNode, in a header named after it; framework_config_nodes.h tells how it fits with the rest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/config/config_node.h"
#include "framework/core/config/services_config.h"

namespace Pellago {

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

}  // namespace Pellago
