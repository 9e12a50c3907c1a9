// DefaultOutputConfig, in a header named after it; logger_output_config.h tells how it fits with the rest.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/logging/category_config.h"
#include "framework/logging/logger_output.h"
#include "framework/logging/logger_output_config.h"
#include "framework/logging/severity.h"

namespace Pellago::FilteredLogger {

class DefaultOutputConfig : public ILoggerOutputConfig {
 public:
  std::optional<std::vector<Config::CategoryConfig>> Categories() const override { return std::nullopt; }
  Severity TypeFilter() const override { return kAllSeverityBits; }
  std::string OutputProviderType() const override { return std::string(kEngineOutputTypeName); }
  bool DisableBuiltInOutput() const override { return false; }
};

}  // namespace Pellago::FilteredLogger
