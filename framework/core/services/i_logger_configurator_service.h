// ILoggerConfiguratorService, in a header named after it; logger_configurator_service.h tells how it fits with the rest.
#pragma once

#include <memory>

#include "base/event.h"
#include "framework/core/services/core_service.h"
#include "framework/logging/logger_configurator_config_node.h"

namespace Pellago {
class Config;
}

namespace Pellago::FilteredLoggerConfigurator {

class ILoggerConfiguratorService : public virtual ICoreService {
 public:
  // The node in use; null before the service started.
  virtual std::shared_ptr<LoggerConfiguratorConfigNode> LoggerOutputConfig() const = 0;
};

}  // namespace Pellago::FilteredLoggerConfigurator
