// ILoggerOutputConfig: what one output configuration lets through and where it sends it;
// DefaultOutputConfig: the built-in configuration that sends everything to the engine log.
//
// The logger reads a configuration when it is added (AddConfig) and keeps what it read, so
// a configuration whose content changes takes effect when it is removed and added again
// (which is what a loader's LoggerOutputConfigChangedFrom event does). Configurations are
// identified by object: adding the same object twice is refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/logging/category_config.h"
#include "framework/logging/logger_output.h"
#include "framework/logging/severity.h"

namespace Pellago::FilteredLogger {

class ILoggerOutputConfig {
 public:
  virtual ~ILoggerOutputConfig() = default;
  // The category filters; nullopt when the configuration has none.
  virtual std::optional<std::vector<Config::CategoryConfig>> Categories() const = 0;
  virtual Severity TypeFilter() const = 0;
  // The full type name of the output kind that receives the lines.
  virtual std::string OutputProviderType() const = 0;
  // While a configuration that says true is loaded, the built-in configuration is off.
  virtual bool DisableBuiltInOutput() const = 0;
};

}  // namespace Pellago::FilteredLogger

// Declared in headers of their own, after what they build on here.
#include "framework/logging/default_output_config.h"
