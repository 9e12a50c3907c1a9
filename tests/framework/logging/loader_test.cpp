/*
 * Checks how a logger gets its output configurations from loaders and keeps following them
 * afterwards. A scripted loader covers the general contract: loading at construction, change
 * events and unsubscribing. The remaining tests use the configurator's loader, which supplies a
 * configuration node shared by the whole process, set directly or fetched from a source function,
 * with filter settings chosen by the current build kind. Results are observed by logging and then
 * reading the stores of two test outputs and the engine log, which receives messages when no
 * configuration replaces the built-in output. Because node, source and build kind are static
 * state, the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/type_registry.h"
#include "framework/logging/logger.h"
#include "framework/logging/logger_configurator_config_node.h"
#include "framework/logging/logger_configurator_output_loader.h"
#include "framework/logging/logger_output_initializer.h"
#include "logging_test_support.h"

using namespace logging_test;
using Pellago::FilteredLogger::ILoggerOutputConfig;
using Pellago::FilteredLogger::ILoggerOutputConfigLoader;
using Pellago::FilteredLogger::kAllSeverityBits;
using Pellago::FilteredLogger::Logger;
using Pellago::FilteredLoggerConfigurator::BuildKind;
using Pellago::FilteredLoggerConfigurator::CategoryGroup;
using Pellago::FilteredLoggerConfigurator::LoggerConfiguratorConfigNode;
using Pellago::FilteredLoggerConfigurator::LoggerConfiguratorOutputLoader;

namespace {

// Node, node source and build kind outlive a single test, so whatever a test sets here would leak
// into the next one without this fixture.
class LoaderTest : public LoggingFixture {
 protected:
  // The build kind is read before the test body can change it, and the node is cleared so that a
  // logger built in a test starts with nothing configured.
  LoaderTest() : buildKindWas_(Pellago::FilteredLoggerConfigurator::CurrentBuildKind()) {
    LoggerConfiguratorOutputLoader::SetNode(nullptr);
  }
  // The body's locals are gone by now, and a source installed there may refer to them by
  // reference, so the source is dropped before the node is cleared.
  ~LoaderTest() override {
    LoggerConfiguratorOutputLoader::SetNodeSource(nullptr);
    LoggerConfiguratorOutputLoader::SetNode(nullptr);
    Pellago::FilteredLoggerConfigurator::SetCurrentBuildKind(buildKindWas_);
  }

  // A null config makes a loader that supplies nothing; autogenerate is its wish for categories,
  // which may or may not count depending on the config.
  static std::shared_ptr<ScriptedLoader> Loader(std::shared_ptr<ILoggerOutputConfig> config, bool autogenerate) {
    auto loader = std::make_shared<ScriptedLoader>();
    loader->config = std::move(config);
    loader->autogenerate = autogenerate;
    return loader;
  }

  BuildKind buildKindWas_;
};

// ---------------------------------------------------------------------------------------
// Loading at construction and change events
// ---------------------------------------------------------------------------------------

TEST_F(LoaderTest, LoadsEveryLoaderInOrderAndCombinesTheirCategoryWishes) {
  // The wishes are combined with OR over the loaders that loaded. In the third row the first
  // loader wants categories but supplied nothing, and the second loaded but does not want them, so
  // the result is false.
  struct Case {
    bool firstLoads, firstWants, secondLoads, secondWants, expected;
  };
  // Only loaders that supplied a configuration have a say.
  const Case cases[] = {
      {true, false, true, false, false}, {true, false, true, true, true}, {false, true, true, false, false},
      {false, true, false, true, false},
  };
  for (const Case& c : cases) {
    auto first = Loader(c.firstLoads ? MakeConfig(OutputA::TypeName()) : nullptr, c.firstWants);
    // The final false keeps the built-in output in place beside this configuration, unlike the
    // first loader's.
    auto second = Loader(c.secondLoads ? MakeConfig(OutputB::TypeName(), std::nullopt, kAllSeverityBits, false) : nullptr,
                         c.secondWants);
    auto logger = MakeLogger({first, second});
    EXPECT_EQ(first->loads, 1);
    EXPECT_EQ(second->loads, 1);
    EXPECT_EQ(logger->AutogenerateCategories(), c.expected);
    // The last term is the built-in entry, which stays unless the first loader's configuration
    // displaces it. Rows one and two give 1 + 1 + 0 = 2, row three 0 + 1 + 1 = 2, and row four 0 +
    // 0 + 1 = 1.
    std::size_t expectedEntries = (c.firstLoads ? 1 : 0) + (c.secondLoads ? 1 : 0) + (c.firstLoads ? 0 : 1);
    EXPECT_EQ(logger->OutputConfigurations().size(), expectedEntries);
  }
}

// Walks one logger through replace, remove and add by raising the loader's event by hand. The
// stores accumulate over the whole test, so the later expectations still contain the earlier
// messages.
TEST_F(LoaderTest, ChangeEventReplacesTheOldConfigurationInOneStep) {
  auto initial = MakeConfig(OutputA::TypeName());
  auto loader = Loader(initial, false);
  auto other = Loader(nullptr, false);
  auto logger = MakeLogger({loader, other});
  logger->Log("before", 0, Severity::Info);

  // The replacement accepts errors alone, so the info message below shows that the new filter is
  // in force along with the new output.
  auto replacement = MakeConfig(OutputB::TypeName(), std::nullopt, Severity::Error);
  // This loader still has no configuration. At construction that would have silenced its wish, but
  // after a change it counts.
  other->autogenerate = true;  // the OR runs over every loader after a change
  // The new configuration comes first and the old one second. The old one must be the object the
  // logger already holds, since it is the one to be taken out.
  loader->LoggerOutputConfigChangedFrom.Raise(replacement, initial);
  logger->Log("info", 0, Severity::Info);
  logger->Log("error", 0, Severity::Error);

  EXPECT_EQ(OutputA::Store().Texts(), (std::vector<std::string>{"before"}));
  EXPECT_EQ(OutputB::Store().Texts(), (std::vector<std::string>{"error"}));
  EXPECT_TRUE(engineLog_.Entries().empty()) << "the built-in output never came back in between";
  EXPECT_TRUE(logger->AutogenerateCategories());

  // (none, old) removes; (new, none) adds.
  loader->LoggerOutputConfigChangedFrom.Raise(nullptr, replacement);
  // With the last configuration removed, the logger falls back to the built-in output instead of
  // going silent.
  logger->Log("built-in", 0, Severity::Info);
  EXPECT_EQ(engineLog_.Texts(), (std::vector<std::string>{"built-in"}));
  loader->LoggerOutputConfigChangedFrom.Raise(initial, nullptr);
  logger->Log("again", 0, Severity::Info);
  EXPECT_EQ(OutputA::Store().Texts(), (std::vector<std::string>{"before", "again"}));
}

// The loader outlives the logger here because the test holds its own pointer. A subscription left
// behind would let the next change event call into a destroyed logger.
TEST_F(LoaderTest, LoggerStopsListeningWhenDestroyed) {
  auto loader = Loader(MakeConfig(OutputA::TypeName()), false);
  MakeLogger({loader}).reset();
  EXPECT_FALSE(loader->LoggerOutputConfigChangedFrom.HasSubscribers());
}

// The configurator's loader is already registered, so adding the scripted class makes two. They
// are expected in that order, which the casts by index rely on.
TEST_F(LoaderTest, FindsEveryRegisteredConcreteLoaderClass) {
  registry_.Get().Class<ScriptedLoader>("LoggingTests.ScriptedLoader", "LoggingTests")
      .Interface<ILoggerOutputConfigLoader>();
  auto loaders = Pellago::FilteredLogger::LoggerOutputInitializer::FindLoaders();
  // Has to be fatal, because the next lines index both elements.
  ASSERT_EQ(loaders.size(), 2u);
  EXPECT_NE(dynamic_cast<LoggerConfiguratorOutputLoader*>(loaders[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<ScriptedLoader*>(loaders[1].get()), nullptr);

  // The parameterless logger uses them: nothing configured yet, so no loader supplied a
  // configuration and categories stay off.
  Logger logger;
  EXPECT_FALSE(logger.AutogenerateCategories());
  // The single entry is the built-in output, as in the row above where neither loader supplies
  // anything.
  EXPECT_EQ(logger.OutputConfigurations().size(), 1u);
}

// ---------------------------------------------------------------------------------------
// The logger configuration node and its loader
// ---------------------------------------------------------------------------------------

TEST_F(LoaderTest, NewNodeFiltersReleaseBuildsToWarningsAndErrors) {
  // Everything checked here is a default of an untouched node. Other tests depend on these values,
  // such as the release filter that drops info messages and the wish for categories being on.
  LoggerConfiguratorConfigNode node;
  EXPECT_EQ(node.releaseBuildFilterSettings.typeFilter, Severity::Warning | Severity::Error);
  EXPECT_EQ(node.devBuildFilterSettings.typeFilter, kAllSeverityBits);
  EXPECT_EQ(node.editorFilterSettings.typeFilter, kAllSeverityBits);
  EXPECT_EQ(node.releaseBuildFilterSettings.outputType, "Pellago.FilteredLogger.EngineOutput");
  EXPECT_TRUE(node.releaseBuildFilterSettings.autogenerateCategories);
  EXPECT_TRUE(node.DisableBuiltInOutput());
  EXPECT_TRUE(node.predefinedCategories.disableNameChanges);

  // Pointers into the node let the loop compare addresses: CurrentBuildSettings must return the
  // node's own settings for the kind, not an equal copy or those of another kind.
  const std::pair<BuildKind, Pellago::FilteredLoggerConfigurator::BuildFilterSettings*> kinds[] = {
      {BuildKind::Release, &node.releaseBuildFilterSettings},
      {BuildKind::Development, &node.devBuildFilterSettings},
      {BuildKind::Editor, &node.editorFilterSettings},
  };
  for (const auto& [kind, settings] : kinds) {
    Pellago::FilteredLoggerConfigurator::SetCurrentBuildKind(kind);
    EXPECT_EQ(&node.CurrentBuildSettings(), settings);
  }
}

// Groups are flattened in their own order, and the categories within them keep theirs. The two
// groups differ in their second flag, yet the categories of both appear.
TEST_F(LoaderTest, NodeCategoriesArePredefinedThenCustomThenGrouped) {
  LoggerConfiguratorConfigNode node;
  node.predefinedCategories.categories = {CategoryConfig{"Pellago"}};
  node.customCategories = {CategoryConfig{"Game"}, CategoryConfig{"Velkor"}};
  node.groupedCategories = {CategoryGroup{true, false, "first", {CategoryConfig{"Pellago.CrossPromo"}}},
                            CategoryGroup{true, true, "second", {CategoryConfig{"Pellago.Privacy"}, CategoryConfig{"X"}}}};
  std::vector<std::string> names;
  const std::optional<std::vector<CategoryConfig>> categories = node.Categories();
  // Fatal, since the optional is dereferenced in the loop below.
  ASSERT_TRUE(categories.has_value());
  for (const auto& category : *categories) names.push_back(category.category);
  EXPECT_EQ(names, (std::vector<std::string>{"Pellago", "Game", "Velkor", "Pellago.CrossPromo", "Pellago.Privacy", "X"}));
}

// The node keeps its default release filter and changes just the output, so the info message is
// dropped and the other two reach OutputA. Build kind and node are set before the logger is built,
// because it loads in its constructor.
TEST_F(LoaderTest, LoadedReleaseNodeReplacesTheEngineOutput) {
  Pellago::FilteredLoggerConfigurator::SetCurrentBuildKind(BuildKind::Release);
  auto node = std::make_shared<LoggerConfiguratorConfigNode>();
  node->releaseBuildFilterSettings.outputType = OutputA::TypeName();
  LoggerConfiguratorOutputLoader::SetNode(node);
  auto loader = std::make_shared<LoggerConfiguratorOutputLoader>();
  auto logger = MakeLogger({loader});
  EXPECT_TRUE(logger->AutogenerateCategories());
  logger->Log("info", 0, Severity::Info);
  logger->Log("warning", 0, Severity::Warning);
  logger->Log("error", 0, Severity::Error);
  EXPECT_EQ(OutputA::Store().Texts(), (std::vector<std::string>{"warning", "error"}));
  EXPECT_TRUE(engineLog_.Entries().empty());
}

TEST_F(LoaderTest, ExternallyUpdatedNodeIsReadAgain) {
  Pellago::FilteredLoggerConfigurator::SetCurrentBuildKind(BuildKind::Development);
  auto node = std::make_shared<LoggerConfiguratorConfigNode>();
  node->devBuildFilterSettings.outputType = OutputA::TypeName();
  // Severity::None would suppress the message if this category were applied. It does not match the
  // caller, so the build's own filter decides and the message gets through.
  node->customCategories = {CategoryConfig{"Elsewhere", Severity::None}};
  LoggerConfiguratorOutputLoader::SetNode(node);
  auto loader = std::make_shared<LoggerConfiguratorOutputLoader>();
  auto logger = MakeLogger({loader});
  logger->Log("no category matches", 0, Severity::Info);  // this test body is not "Elsewhere"
  EXPECT_EQ(OutputA::Store().Count(), 1u);

  // New content: another output kind and a category that names this caller.
  node->devBuildFilterSettings.outputType = OutputB::TypeName();
  // The name is that of the class gtest generates for this test, which is a category of the code
  // calling Log below. Its Error filter then wins over the build filter, which would let info
  // pass.
  node->customCategories = {CategoryConfig{"LoaderTest_ExternallyUpdatedNodeIsReadAgain_Test", Severity::Error}};
  // The fields are plain data, so this event is what tells the loader about the edits. It has to
  // come after both of them.
  node->UpdatedExternally.Raise();
  logger->Log("info", 0, Severity::Info);
  logger->Log("error", 0, Severity::Error);
  EXPECT_EQ(OutputB::Store().Texts(), (std::vector<std::string>{"error"}));
  // Still the one message from before the update: the old output was replaced, not joined by the
  // new one.
  EXPECT_EQ(OutputA::Store().Count(), 1u);
  EXPECT_TRUE(engineLog_.Entries().empty());
}

// The logger is built while there is no node and must still pick one up later, and give it up
// again, without being rebuilt.
TEST_F(LoaderTest, SettingTheNodeLaterReachesALoggerThatLoadedNothing) {
  Pellago::FilteredLoggerConfigurator::SetCurrentBuildKind(BuildKind::Development);
  auto loader = std::make_shared<LoggerConfiguratorOutputLoader>();
  auto logger = MakeLogger({loader});
  EXPECT_FALSE(logger->AutogenerateCategories());
  EXPECT_FALSE(loader->AutogenerateCategories());

  auto node = std::make_shared<LoggerConfiguratorConfigNode>();
  node->devBuildFilterSettings.outputType = OutputA::TypeName();
  // Nothing is raised on the node itself; setting it is enough to reach the loader that is already
  // in use.
  LoggerConfiguratorOutputLoader::SetNode(node);
  EXPECT_EQ(LoggerConfiguratorOutputLoader::Node(), node);
  EXPECT_TRUE(logger->AutogenerateCategories());
  logger->Log("after", 0, Severity::Info);
  EXPECT_EQ(OutputA::Store().Texts(), (std::vector<std::string>{"after"}));

  // Clearing the node removes its configuration from the living logger, so the built-in output
  // takes over again.
  LoggerConfiguratorOutputLoader::SetNode(nullptr);
  logger->Log("built-in", 0, Severity::Info);
  EXPECT_EQ(engineLog_.Texts(), (std::vector<std::string>{"built-in"}));
  EXPECT_FALSE(node->UpdatedExternally.HasSubscribers()) << "the loader let go of the old node";
}

// A source that returns null is not remembered as a final answer: the next load asks again. Once a
// node has been obtained it is shared, so the first logger gains it through the second one's load.
TEST_F(LoaderTest, AFirstLoadTakesTheNodeFromTheSourceAndEveryLoggerFollowsIt) {
  Pellago::FilteredLoggerConfigurator::SetCurrentBuildKind(BuildKind::Development);
  auto node = std::make_shared<LoggerConfiguratorConfigNode>();
  node->devBuildFilterSettings.outputType = OutputA::TypeName();
  node->devBuildFilterSettings.typeFilter = Severity::Warning;
  int asked = 0;
  std::shared_ptr<LoggerConfiguratorConfigNode> answer;  // nothing to read at first
  // Captures by reference, so assigning answer later changes what the source returns without
  // installing it again.
  LoggerConfiguratorOutputLoader::SetNodeSource([&] {
    ++asked;
    return answer;
  });
  // Counting starts after the installation, which can itself trigger a call; the checks below use
  // differences from this value.
  const int before = asked;  // the process's own logger may have asked already

  auto early = MakeLogger({std::make_shared<LoggerConfiguratorOutputLoader>()});
  EXPECT_EQ(asked, before + 1) << "the first load asks the source";
  EXPECT_EQ(LoggerConfiguratorOutputLoader::Node(), nullptr);
  early->Log("built-in", 0, Severity::Info);
  EXPECT_EQ(engineLog_.Texts(), (std::vector<std::string>{"built-in"}));

  // The source can read now: the next first use takes the node, and the early logger follows.
  answer = node;
  auto later = MakeLogger({std::make_shared<LoggerConfiguratorOutputLoader>()});
  EXPECT_EQ(asked, before + 2);
  EXPECT_EQ(LoggerConfiguratorOutputLoader::Node(), node);
  // Both loggers write to the same store. The node's Warning filter drops the two info messages,
  // leaving one warning from each logger.
  for (Logger* logger : {early.get(), later.get()}) {
    logger->Log("info", 0, Severity::Info);
    logger->Log("warning", 0, Severity::Warning);
  }
  EXPECT_EQ(OutputA::Store().Texts(), (std::vector<std::string>{"warning", "warning"}));
  EXPECT_EQ(engineLog_.Texts(), (std::vector<std::string>{"built-in"}));

  // With a node in place, loaders take it without asking again.
  EXPECT_EQ(LoggerConfiguratorOutputLoader().Load(), node);
  EXPECT_EQ(asked, before + 2);
}

// In contrast to the test above, the source can answer from the start, so no further load is
// needed: installing it fetches the node and passes it to the logger that already exists.
TEST_F(LoaderTest, InstallingASourceGivesALoggerThatLoadedNothingTheNodeAtOnce) {
  Pellago::FilteredLoggerConfigurator::SetCurrentBuildKind(BuildKind::Development);
  auto logger = MakeLogger({std::make_shared<LoggerConfiguratorOutputLoader>()});
  auto node = std::make_shared<LoggerConfiguratorConfigNode>();
  node->devBuildFilterSettings.outputType = OutputA::TypeName();
  LoggerConfiguratorOutputLoader::SetNodeSource([node] { return node; });
  EXPECT_EQ(LoggerConfiguratorOutputLoader::Node(), node);
  logger->Log("filtered by the node", 0, Severity::Info);
  EXPECT_EQ(OutputA::Store().Texts(), (std::vector<std::string>{"filtered by the node"}));
  EXPECT_TRUE(engineLog_.Entries().empty());
}

TEST_F(LoaderTest, InsideTheAuthoringToolTheLoaderSuppliesNothing) {
  // A node is set on purpose, so the null result comes from the Editor build kind and not from a
  // lack of configuration.
  Pellago::FilteredLoggerConfigurator::SetCurrentBuildKind(BuildKind::Editor);
  LoggerConfiguratorOutputLoader::SetNode(std::make_shared<LoggerConfiguratorConfigNode>());
  LoggerConfiguratorOutputLoader loader;
  EXPECT_EQ(loader.Load(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------

TEST_F(LoaderTest, RegistrationDescribesTheNodeForTheConfigurationReader) {
  const base::TypeRegistry& registry = registry_.Get();
  const base::ClassInfo* node = registry.FindClass("Pellago.FilteredLoggerConfigurator.LoggerConfiguratorConfigNode");
  ASSERT_NE(node, nullptr);
  std::vector<std::string> fields;
  for (const auto& field : node->Fields()) fields.push_back(field.name);
  EXPECT_EQ(fields, (std::vector<std::string>{"releaseBuildFilterSettings", "devBuildFilterSettings", "editorFilterSettings",
                                              "predefinedCategories", "customCategories", "groupedCategories"}));
  EXPECT_TRUE(node->IsAssignableTo<ILoggerOutputConfig>());

  const base::ClassInfo* category = registry.FindClass("Pellago.FilteredLogger.Config.CategoryConfig");
  ASSERT_NE(category, nullptr);
  // The vector is reused, so the node's field names have to go first.
  fields.clear();
  for (const auto& field : category->Fields()) fields.push_back(field.name);
  EXPECT_EQ(fields, (std::vector<std::string>{"category", "logTypeFilter", "minimumPriority", "readOnlyCategory"}));

  const base::EnumInfo* severity = registry.FindEnum<Severity>();
  ASSERT_NE(severity, nullptr);
  EXPECT_TRUE(severity->IsFlags());
  // 6 is 2 | 4, two flags in one value, so the text lists two names joined by a comma.
  EXPECT_EQ(severity->ToText(6), "Warning, Error");

  // Output kinds are created by their configured names.
  const base::ClassInfo* console = registry.FindClass("Pellago.FilteredLogger.ConsoleOutput");
  ASSERT_NE(console, nullptr);
  // Finding the class is not enough: a configured output is stored as a name, so the registry must
  // also be able to create an instance from it.
  EXPECT_NE(registry.CreateAs<Pellago::FilteredLogger::ILoggerOutput>(*console), nullptr);
}

}  // namespace
