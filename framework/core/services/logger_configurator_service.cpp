#include "framework/core/services/logger_configurator_service.h"

#include "base/main_thread_queue.h"
#include "framework/core/config/config.h"
#include "framework/core/config/config_tools.h"
#include "framework/core/services/core.h"
#include "framework/logging/logger_configurator_output_loader.h"

namespace Pellago::FilteredLoggerConfigurator {

LoggerConfiguratorService::~LoggerConfiguratorService() { Release(); }

void LoggerConfiguratorService::InitializeService() {
  std::shared_ptr<Config> config = Core::Config();
  if (!config) config = ConfigTools::LoadConfig();
  node_ = config->GetConfigNode<LoggerConfiguratorConfigNode>();
  config_ = config;
  // A patched node tells its followers; the logger's loader is one of them.
  patched_ = config->ObjectPatched.Subscribe([this](base::ObjectRef object) {
    if (node_ && object.object != nullptr && object.classInfo != nullptr &&
        object.classInfo->Type() == typeid(LoggerConfiguratorConfigNode) &&
        static_cast<LoggerConfiguratorConfigNode*>(object.object) == node_.get()) {
      node_->UpdatedExternally.Raise();
    }
  });
  LoggerConfiguratorOutputLoader::SetNode(node_);
}

void LoggerConfiguratorService::DeinitializeService() { Release(); }

void LoggerConfiguratorService::Release() {
  if (std::shared_ptr<Config> config = config_.lock()) config->ObjectPatched.Unsubscribe(patched_);
  config_.reset();
  // The loader keeps the node: it filters until the process ends.
  node_.reset();
}

void LoggerConfiguratorService::InstallNodeSource() {
  LoggerConfiguratorOutputLoader::SetNodeSource([]() -> std::shared_ptr<LoggerConfiguratorConfigNode> {
    // The configuration is the main thread's; a first log line from a worker waits for the
    // framework's start to hand the node over.
    if (!base::IsMainThread()) return nullptr;
    try {
      std::shared_ptr<Config> config = ConfigTools::LoadConfig();
      return config ? config->GetConfigNode<LoggerConfiguratorConfigNode>() : nullptr;
    } catch (...) {
      // A damaged document fails the framework's own load, which reports it.
      return nullptr;
    }
  });
}

}  // namespace Pellago::FilteredLoggerConfigurator
