// LoggerConfiguratorConfigNode: the framework's logger settings, one configuration node of
// the configuration document, and the output configuration it stands for.
//
// The node holds filter settings for three kinds of build (release, development, the
// authoring tool) and the category filters, kept in groups for the configuration editor.
// As an output configuration it answers with the settings of the running build kind, its
// categories are the predefined group's, then the custom ones, then every group's in
// order, and it always switches the built-in engine output off: a loaded node replaces
// the built-in configuration with its own output kind and filters.
//
// The fields are plain data that the configuration's JSON reader fills (they are
// registered with the type registry by RegisterLoggingTypes). The owner of the node raises
// UpdatedExternally after changing its content; the loader then has the logger re-read it.
// Threads: change the fields on one thread, and raise UpdatedExternally after the change;
// the logger reads them only when the node is added.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/event.h"
#include "framework/logging/category_config.h"
#include "framework/logging/logger_output_config.h"
#include "framework/logging/severity.h"
#include "framework/logging/build_filter_settings.h"
#include "framework/logging/category_group.h"

namespace Pellago::FilteredLoggerConfigurator {

// Which of the node's filter settings apply.
enum class BuildKind { Release, Development, Editor };

// The running build kind: Release when compiled with NDEBUG, else Development, unless the
// host program (or a test) set it.
BuildKind CurrentBuildKind();
void SetCurrentBuildKind(BuildKind kind);

class LoggerConfiguratorConfigNode : public FilteredLogger::ILoggerOutputConfig {
 public:
  static constexpr std::string_view kDefaultNodeName = "Logger Config Node";
  // The node's key in the framework's configuration document.
  static constexpr std::string_view ConfigKey = "loggerConfig";

  LoggerConfiguratorConfigNode();
  LoggerConfiguratorConfigNode(const LoggerConfiguratorConfigNode&) = delete;
  LoggerConfiguratorConfigNode& operator=(const LoggerConfiguratorConfigNode&) = delete;

  // A new node lets only warnings and errors through in a release build.
  BuildFilterSettings releaseBuildFilterSettings;
  BuildFilterSettings devBuildFilterSettings;
  BuildFilterSettings editorFilterSettings;
  CategoryGroup predefinedCategories;
  std::vector<FilteredLogger::Config::CategoryConfig> customCategories;
  std::vector<CategoryGroup> groupedCategories;

  // Raised by the node's owner after its content changed.
  base::Event<> UpdatedExternally;

  // The settings of the running build kind.
  const BuildFilterSettings& CurrentBuildSettings() const;
  // The predefined group's categories, then customCategories, then every group's. Built
  // from the current content on every call, so that a node whose content changed is
  // re-read in full.
  std::vector<FilteredLogger::Config::CategoryConfig> allCategories() const;

  std::optional<std::vector<FilteredLogger::Config::CategoryConfig>> Categories() const override {
    return allCategories();
  }
  FilteredLogger::Severity TypeFilter() const override { return CurrentBuildSettings().typeFilter; }
  std::string OutputProviderType() const override { return CurrentBuildSettings().outputType; }
  bool DisableBuiltInOutput() const override { return true; }
};

}  // namespace Pellago::FilteredLoggerConfigurator
