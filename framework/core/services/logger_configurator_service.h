// LoggerConfiguratorService: the framework service that exposes the logger's configuration
// node (key "loggerConfig") read through the configuration.
//
// The node's filter holds for the logger's whole life: from its first use to the end of the
// process. InstallNodeSource (run by Core::InstallStartupHook, so by the host program before
// anything logs) lets the logger's default loader read the node from the configuration at
// the logger's first use. Starting the service reads the node from Core's configuration
// (loading the configuration when Core has none) and hands it to the loader when it is not
// already the one in use, so a configuration loaded anew brings its node along. A patch
// applied with Config::Update that touches the node makes the node raise
// UpdatedExternally, and the logger re-reads it. Stopping the service leaves the node with
// the logger: lines after a stop are filtered as before it.
//
// Threads: main thread only.
#pragma once

#include <memory>

#include "base/event.h"
#include "framework/core/services/core_service.h"
#include "framework/logging/logger_configurator_config_node.h"
#include "framework/core/services/i_logger_configurator_service.h"

namespace Pellago {
class Config;
}

namespace Pellago::FilteredLoggerConfigurator {

class LoggerConfiguratorService : public CoreService, public virtual ILoggerConfiguratorService {
 public:
  LoggerConfiguratorService() = default;
  ~LoggerConfiguratorService() override;

  std::shared_ptr<LoggerConfiguratorConfigNode> LoggerOutputConfig() const override { return node_; }

  // Installs the configuration as the logger loader's node source (see above). The source
  // reads only on the engine's main thread; elsewhere it gives nothing.
  static void InstallNodeSource();

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  void Release();

  std::shared_ptr<LoggerConfiguratorConfigNode> node_;
  std::weak_ptr<Config> config_;
  base::Subscription patched_;
};

}  // namespace Pellago::FilteredLoggerConfigurator
