// CategoryGroup, in a header named after it; logger_configurator_config_node.h tells how it fits with the rest.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/event.h"
#include "framework/logging/category_config.h"
#include "framework/logging/logger_output_config.h"
#include "framework/logging/severity.h"

namespace Pellago::FilteredLoggerConfigurator {

struct CategoryGroup {
  // Both flags only steer the configuration editor.
  bool disableNameChanges = true;
  bool disableCategoriesChanges = false;
  std::string name;
  std::vector<FilteredLogger::Config::CategoryConfig> categories;
};

}  // namespace Pellago::FilteredLoggerConfigurator
