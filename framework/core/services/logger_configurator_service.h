// LoggerConfiguratorService: the framework service that reads the logger's configuration
// node (key "loggerConfig") through the configuration and hands it to the logger's default
// loader, which from then on filters every log line by it.
//
// Starting it (the framework does so first among the services that log) reads the node
// from Core's configuration (loading the configuration when Core has none) and installs it
// with LoggerConfiguratorOutputLoader::SetNode, so the logger swaps its configuration at
// once. A patch applied with Config::Update that touches the node makes the node raise
// UpdatedExternally, and the logger re-reads it. Stopping the service takes the node back
// out, so the logger falls back to its built-in output.
//
// Threads: main thread only.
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

class LoggerConfiguratorService : public CoreService, public virtual ILoggerConfiguratorService {
 public:
  LoggerConfiguratorService() = default;
  ~LoggerConfiguratorService() override;

  std::shared_ptr<LoggerConfiguratorConfigNode> LoggerOutputConfig() const override { return node_; }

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
