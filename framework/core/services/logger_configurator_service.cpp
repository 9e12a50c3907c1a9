#include "framework/core/services/logger_configurator_service.h"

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
  if (node_ && LoggerConfiguratorOutputLoader::Node() == node_) LoggerConfiguratorOutputLoader::SetNode(nullptr);
  node_.reset();
}

}  // namespace Pellago::FilteredLoggerConfigurator
