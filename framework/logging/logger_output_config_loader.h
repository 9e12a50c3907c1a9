// ILoggerOutputConfigLoader: a source of output configurations.
//
// The logger creates one instance of every registered concrete loader class when it is
// constructed (see LoggerOutputInitializer), loads each once and listens to its change
// event for the rest of its life. A loader raises LoggerOutputConfigChangedFrom(new, old)
// when the configuration it supplies changes: the logger removes `old` (when present) and
// adds `new` (when present) in one step, so no log call sees the state in between. The
// event may be raised from any thread.
#pragma once

#include <memory>

#include "base/event.h"
#include "framework/logging/logger_output_config.h"

namespace Pellago::FilteredLogger {

class ILoggerOutputConfigLoader {
 public:
  virtual ~ILoggerOutputConfigLoader() = default;
  // The configuration to add, or null when this loader has none.
  virtual std::shared_ptr<ILoggerOutputConfig> Load() = 0;
  // Whether lines filtered by this loader's configuration need the caller's categories.
  virtual bool AutogenerateCategories() const = 0;

  // (newConfig, oldConfig); either may be null.
  base::Event<std::shared_ptr<ILoggerOutputConfig>, std::shared_ptr<ILoggerOutputConfig>> LoggerOutputConfigChangedFrom;
};

}  // namespace Pellago::FilteredLogger
