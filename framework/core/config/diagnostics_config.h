// DiagnosticsConfig, in a header named after it; framework_config_nodes.h tells how it fits with the rest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/config/config_node.h"

namespace Pellago {

class DiagnosticsConfig : public ConfigNode {
 public:
  static constexpr std::string_view ConfigKey = "diagnostics";

  // Whether Exceptions::Throw throws (see Exceptions::Configure for how the text is read).
  bool throwExceptions = true;

  std::string Key() const override { return std::string(ConfigKey); }
};

}  // namespace Pellago
