// LoggerOutputInitializer: finds the configuration loaders, loads their configurations
// into the logger and keeps following their change events.
//
// The loaders are one instance of every concrete class registered in the type registry as
// implementing ILoggerOutputConfigLoader (created through its argumentless constructor),
// in registration order; the logger can also be handed its loaders directly.
#pragma once

#include "framework/logging/logger.h"

namespace Pellago::FilteredLogger {

class LoggerOutputInitializer {
 public:
  LoggerOutputInitializer(Logger& logger, Logger::Loaders loaders);
  ~LoggerOutputInitializer();
  LoggerOutputInitializer(const LoggerOutputInitializer&) = delete;
  LoggerOutputInitializer& operator=(const LoggerOutputInitializer&) = delete;

  // One instance of every registered concrete loader class.
  static Logger::Loaders FindLoaders();

  // Subscribes to every loader's change event and adds what each Load() returns. The
  // logger's AutogenerateCategories becomes true without loaders, else whether any loader
  // whose Load() returned a configuration wants categories.
  void LoadOutputsConfigs();

  const Logger::Loaders& Loaders() const { return loaders_; }

 private:
  void OnConfigChanged(const std::shared_ptr<ILoggerOutputConfig>& newConfig,
                       const std::shared_ptr<ILoggerOutputConfig>& oldConfig);

  Logger& logger_;
  Logger::Loaders loaders_;
};

}  // namespace Pellago::FilteredLogger
