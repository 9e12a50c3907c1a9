// PluginsRemoteHandlerConfig, in a header named after it; framework_config_nodes.h tells how it fits with the rest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/config/config_node.h"

namespace Pellago {

class PluginsRemoteHandlerConfig : public ConfigNode {
 public:
  static constexpr std::string_view ConfigKey = "PluginsRemoteHandlerConfig";

  std::string coreDiffKey = "CORE_CONFIG_DIFF";

  std::string Key() const override { return std::string(ConfigKey); }
};

}  // namespace Pellago
