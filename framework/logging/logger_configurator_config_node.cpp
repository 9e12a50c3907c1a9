/*
 * Chooses the filter settings that match the process-wide build kind, and flattens the node's
 * category lists into one vector. The kind starts from the compile-time choice and can be replaced
 * at run time, so the same node can answer differently between two calls.
 */
#include "framework/logging/logger_configurator_config_node.h"

#include <atomic>

namespace Pellago::FilteredLoggerConfigurator {
namespace {

constexpr BuildKind kCompiledBuildKind =
#ifdef NDEBUG
    BuildKind::Release;
#else
    BuildKind::Development;
#endif

std::atomic<BuildKind> g_buildKind{kCompiledBuildKind};

}  // namespace

BuildKind CurrentBuildKind() { return g_buildKind.load(std::memory_order_relaxed); }

void SetCurrentBuildKind(BuildKind kind) { g_buildKind.store(kind, std::memory_order_relaxed); }

LoggerConfiguratorConfigNode::LoggerConfiguratorConfigNode() {
  // Severities are flags, registered as 1, 2 and 4 for Info, Warning and Error: this mask is 6 and
  // leaves Info out.
  releaseBuildFilterSettings.typeFilter = FilteredLogger::Severity::Warning | FilteredLogger::Severity::Error;
}

const BuildFilterSettings& LoggerConfiguratorConfigNode::CurrentBuildSettings() const {
  switch (CurrentBuildKind()) {
    case BuildKind::Release:
      return releaseBuildFilterSettings;
    case BuildKind::Editor:
      return editorFilterSettings;
    case BuildKind::Development:
      break;
  }
  // Also reached for a value outside the enum, so a reference is returned on every path.
  return devBuildFilterSettings;
}

std::vector<FilteredLogger::Config::CategoryConfig> LoggerConfiguratorConfigNode::allCategories() const {
  std::vector<FilteredLogger::Config::CategoryConfig> all = predefinedCategories.categories;
  all.insert(all.end(), customCategories.begin(), customCategories.end());
  for (const CategoryGroup& group : groupedCategories) all.insert(all.end(), group.categories.begin(), group.categories.end());
  return all;
}

}  // namespace Pellago::FilteredLoggerConfigurator
