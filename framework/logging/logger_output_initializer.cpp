/*
 * Connects configuration loaders to one logger: FindLoaders creates them from the registry,
 * LoadOutputsConfigs subscribes and adds their first configurations, and OnConfigChanged passes
 * later changes on. The handlers capture this, so the destructor unsubscribes them.
 */
#include "framework/logging/logger_output_initializer.h"

#include <utility>

#include "base/type_registry.h"

namespace Pellago::FilteredLogger {

LoggerOutputInitializer::LoggerOutputInitializer(Logger& logger, Logger::Loaders loaders)
    : logger_(logger), loaders_(std::move(loaders)) {
  // Null entries are dropped here because the loops below dereference each loader unchecked.
  std::erase(loaders_, nullptr);
}

LoggerOutputInitializer::~LoggerOutputInitializer() {
  for (const auto& loader : loaders_) loader->LoggerOutputConfigChangedFrom.UnsubscribeAll(this);
}

Logger::Loaders LoggerOutputInitializer::FindLoaders() {
  const base::TypeRegistry& registry = base::TypeRegistry::Instance();
  Logger::Loaders loaders;
  const base::ClassInfo* loaderInterface = registry.FindClass<ILoggerOutputConfigLoader>();
  // Without the interface registered there is nothing to search, so RegisterLoggingTypes must have
  // run first.
  if (loaderInterface == nullptr) return loaders;
  for (const base::ClassInfo* loaderClass : registry.InheritingClasses(*loaderInterface)) {
    if (!loaderClass->CanCreate()) continue;
    if (auto loader = registry.CreateAs<ILoggerOutputConfigLoader>(*loaderClass)) loaders.push_back(std::move(loader));
  }
  return loaders;
}

void LoggerOutputInitializer::LoadOutputsConfigs() {
  bool autogenerate = false;
  for (const auto& loader : loaders_) {
    loader->LoggerOutputConfigChangedFrom.Subscribe(
        this, [this](std::shared_ptr<ILoggerOutputConfig> newConfig, std::shared_ptr<ILoggerOutputConfig> oldConfig) {
          OnConfigChanged(newConfig, oldConfig);
        });
    if (std::shared_ptr<ILoggerOutputConfig> config = loader->Load()) {
      logger_.AddConfig(std::move(config));
      autogenerate = autogenerate || loader->AutogenerateCategories();
    }
  }
  // With no loaders this is true; with a single loader that returned null it is false, since that
  // loader was not asked.
  logger_.SetAutogenerateCategories(loaders_.empty() || autogenerate);
}

void LoggerOutputInitializer::OnConfigChanged(const std::shared_ptr<ILoggerOutputConfig>& newConfig,
                                              const std::shared_ptr<ILoggerOutputConfig>& oldConfig) {
  bool autogenerate = false;
  // Recomputed over the loaders, not just the one that changed, because the logger holds a single
  // flag; asking stops at the first that says true.
  for (const auto& loader : loaders_) autogenerate = autogenerate || loader->AutogenerateCategories();
  logger_.ReplaceConfig(oldConfig, newConfig, autogenerate);
}

}  // namespace Pellago::FilteredLogger
