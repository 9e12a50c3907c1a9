/*
 * Describes the logging types to the type registry under the names by which configurations and the
 * logger look them up. Interfaces are registered before the classes that implement them, and field
 * classes before the node that holds them. The strings are separate from the C++ identifiers, so
 * renaming a member does not rename its registered field.
 */
#include "framework/logging/register_types.h"

#include "base/settings_declarations.h"
#include "base/type_registry.h"
#include "framework/logging/category_config.h"
#include "framework/logging/logger_configurator_config_node.h"
#include "framework/logging/logger_configurator_output_loader.h"
#include "framework/logging/logger_output.h"
#include "framework/logging/logger_output_config.h"
#include "framework/logging/logger_output_config_loader.h"
#include "framework/logging/severity.h"

namespace Pellago::FilteredLogger {

void RegisterLoggingTypes() {
  base::TypeRegistry& registry = base::TypeRegistry::Instance();
  // The module mark makes a repeat call return before anything is registered twice. It covers both
  // modules below, the configurator's included.
  if (!registry.MarkModuleRegistered("Pellago.FilteredLogger")) return;

  constexpr const char* kModule = "Pellago.FilteredLogger";
  // Flags combine by bits: Warning and Error together are 2 | 4 = 6, and All is 1 | 2 | 4 = 7. A
  // new severity needs a bit of its own and a larger All.
  registry.Enum<Severity>("Pellago.FilteredLogger.Severity",
                          {{"None", 0}, {"Info", 1}, {"Warning", 2}, {"Error", 4}, {"All", 7}},
                          /*isFlags=*/true, kModule);

  registry.Class<ILoggerOutput>("Pellago.FilteredLogger.ILoggerOutput", kModule).AsInterface();
  // Registered under the same constants that name the built-in output kinds for configurations, so
  // the two cannot drift apart.
  registry.Class<EngineOutput>(std::string(kEngineOutputTypeName), kModule).Interface<ILoggerOutput>();
  registry.Class<ConsoleOutput>(std::string(kConsoleOutputTypeName), kModule).Interface<ILoggerOutput>();

  registry.Class<ILoggerOutputConfig>("Pellago.FilteredLogger.ILoggerOutputConfig", kModule).AsInterface();
  registry.Class<DefaultOutputConfig>("Pellago.FilteredLogger.DefaultOutputConfig", kModule)
      .Interface<ILoggerOutputConfig>();
  registry.Class<ILoggerOutputConfigLoader>("Pellago.FilteredLogger.ILoggerOutputConfigLoader", kModule).AsInterface();

  registry.Class<Config::CategoryConfig>("Pellago.FilteredLogger.Config.CategoryConfig", kModule)
      .Field("category", &Config::CategoryConfig::category)
      .Field("logTypeFilter", &Config::CategoryConfig::logTypeFilter)
      .Field("minimumPriority", &Config::CategoryConfig::minimumPriority)
      .Field("readOnlyCategory", &Config::CategoryConfig::readOnlyCategory);

  using namespace Pellago::FilteredLoggerConfigurator;
  constexpr const char* kConfiguratorModule = "Pellago.FilteredLoggerConfigurator";
  // The attribute on outputType repeats the name ILoggerOutput is registered under above; the two
  // strings have to stay equal.
  registry.Class<BuildFilterSettings>("Pellago.FilteredLoggerConfigurator.BuildFilterSettings", kConfiguratorModule)
      .Field("outputType", &BuildFilterSettings::outputType)
      .Declare(base::TypeNameFieldAttribute{"Pellago.FilteredLogger.ILoggerOutput"})
      .Field("typeFilter", &BuildFilterSettings::typeFilter)
      .Field("autogenerateCategories", &BuildFilterSettings::autogenerateCategories);
  registry.Class<CategoryGroup>("Pellago.FilteredLoggerConfigurator.CategoryGroup", kConfiguratorModule)
      .Field("disableNameChanges", &CategoryGroup::disableNameChanges)
      .Field("disableCategoriesChanges", &CategoryGroup::disableCategoriesChanges)
      .Field("name", &CategoryGroup::name)
      .Field("categories", &CategoryGroup::categories);
  // ConfigKey ties the class to the document's "loggerConfig" entry. UpdatedExternally is an
  // event, not content, and is not registered as a field.
  registry
      .Class<LoggerConfiguratorConfigNode>("Pellago.FilteredLoggerConfigurator.LoggerConfiguratorConfigNode",
                                           kConfiguratorModule)
      .Interface<ILoggerOutputConfig>()
      .Declare(base::ConfigNodeKeyAttribute{std::string(LoggerConfiguratorConfigNode::ConfigKey)})
      .Field("releaseBuildFilterSettings", &LoggerConfiguratorConfigNode::releaseBuildFilterSettings)
      .Field("devBuildFilterSettings", &LoggerConfiguratorConfigNode::devBuildFilterSettings)
      .Field("editorFilterSettings", &LoggerConfiguratorConfigNode::editorFilterSettings)
      .Field("predefinedCategories", &LoggerConfiguratorConfigNode::predefinedCategories)
      .Field("customCategories", &LoggerConfiguratorConfigNode::customCategories)
      .Field("groupedCategories", &LoggerConfiguratorConfigNode::groupedCategories);
  registry
      .Class<LoggerConfiguratorOutputLoader>("Pellago.FilteredLoggerConfigurator.LoggerConfiguratorOutputLoader",
                                             kConfiguratorModule)
      .Interface<ILoggerOutputConfigLoader>();
}

}  // namespace Pellago::FilteredLogger
