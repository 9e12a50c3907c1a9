// BuildFilterSettings, in a header named after it; logger_configurator_config_node.h tells how it fits with the rest.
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

struct BuildFilterSettings {
  // The output kind, by its full type name.
  std::string outputType = std::string(FilteredLogger::kEngineOutputTypeName);
  FilteredLogger::Severity typeFilter = FilteredLogger::kAllSeverityBits;
  bool autogenerateCategories = true;
};

}  // namespace Pellago::FilteredLoggerConfigurator
