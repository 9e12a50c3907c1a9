/*
 * Checks how ConfigTools finds, caches and patches the configuration document. A test writes a
 * document, and where needed a stored patch with its hash in PlayerPrefs, then loads and looks at
 * the tree, the log and what is left on disk. The hash known to the build decides whether the
 * document counts as unchanged and whether a stored patch belongs to it. The last two tests go on
 * to the typed nodes and a complete start-up with the shipped document.
 */
#include "framework/core/config/config_tools.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../services/services_test_support.h"
#include "framework/core/config/config_hash.h"
#include "framework/core/config/framework_config_nodes.h"
#include "framework/core/cryptography_utility.h"
#include "framework/core/exceptions.h"
#include "framework/logging/logger_configurator_config_node.h"

namespace config_test {
namespace {

using Pellago::ConfigTools;

std::string ShippedText() {
  return engine::testing::ReadFile(std::filesystem::path(ARENA_CONTENT_DIR) / "Core" / "config.json");
}

class ConfigToolsTest : public services_test::ServicesTest {
 protected:
  // Writes the patch file alone. For LoadConfig to merge it, PatchedConfigHashPrefKey must hold
  // the matching hash, which the tests set themselves.
  void WritePatch(std::string_view json) { engine::testing::WriteFile(ConfigTools::LastPatchPath(), json); }
};

TEST_F(ConfigToolsTest, TheBuildKnowsTheHashOfTheShippedDocument) {
  const std::string shipped = ShippedText();
  ASSERT_FALSE(shipped.empty());
  EXPECT_EQ(ConfigTools::HashValue(), Pellago::Utility::CryptographyUtility::MD5(shipped));
  // An MD5 digest has 16 bytes, which makes 32 hexadecimal digits.
  EXPECT_EQ(std::string(Pellago::Data::Config::ConfigHash::kHashValue).size(), 32u);

  WriteConfig(shipped);
  ConfigTools::LoadConfig(true);
  EXPECT_TRUE(ConfigTools::IsConfigFileUnchanged());
  EXPECT_TRUE(ConfigTools::IsHashValid());

  WriteConfig(shipped + "\n");
  // IsConfigFileUnchanged answers for the loaded document, so the longer file must be loaded past
  // the cache before asking again.
  ConfigTools::LoadConfig(true);
  EXPECT_FALSE(ConfigTools::IsConfigFileUnchanged()) << "one byte more is another document";
}

TEST_F(ConfigToolsTest, WithoutTheHashClassNoDocumentCountsAsUnchanged) {
  // The hash is looked up through the type registry. This scope hides the fixture's entries until
  // the test ends, so even the shipped text has nothing to match.
  base::ScopedTypeRegistry bare;  // nothing registered, ConfigHash included
  EXPECT_EQ(ConfigTools::HashValue(), "");
  WriteConfig(ShippedText());
  ConfigTools::CreateConfig(ShippedText());
  EXPECT_FALSE(ConfigTools::IsConfigFileUnchanged());
}

TEST_F(ConfigToolsTest, AMissingOrEmptyDocumentGivesAnEmptyConfiguration) {
  // The missing file has to come first, because the second pass leaves an empty one behind.
  // Forcing the reload keeps that pass from getting the cached result of the first, and clearing
  // the log makes the counts apply to one pass.
  for (bool writeEmpty : {false, true}) {
    SCOPED_TRACE(writeEmpty);
    if (writeEmpty) WriteConfig("");
    log.Clear();
    std::shared_ptr<Pellago::Config> config = ConfigTools::LoadConfig(true);
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->GetPropertyTree()->IsEmpty());
    EXPECT_EQ(log.Count("Local config not found"), 1u);
    EXPECT_EQ(log.Texts(engine::LogType::Warning), std::vector<std::string>{"Local config not found"});
  }
}

TEST_F(ConfigToolsTest, AMalformedDocumentIsReportedAndTheFailurePropagates) {
  // The text breaks off inside the word true. The load logs the problem, lets the exception
  // through and leaves nothing in the cache for a later call to pick up.
  WriteConfig(R"({"servicesFacade": {"initializeCoreAutomatically": tru)");
  EXPECT_ANY_THROW(ConfigTools::LoadConfig(true));
  EXPECT_EQ(log.Count("Corrupted config file. Check config.json."), 1u);
  EXPECT_EQ(ConfigTools::CachedConfig(), nullptr);
}

TEST_F(ConfigToolsTest, TheLoadedConfigurationIsCachedUntilAReloadIsForced) {
  WriteConfig(R"({"a": {"v": "1"}})");
  auto first = ConfigTools::LoadConfig();
  WriteConfig(R"({"a": {"v": "2"}})");
  // The file already holds 2, but without the reload argument the cached object comes back and the
  // disk content goes unnoticed.
  EXPECT_EQ(ConfigTools::LoadConfig(), first);
  auto reloaded = ConfigTools::LoadConfig(true);
  EXPECT_NE(reloaded, first);
  EXPECT_EQ(reloaded->GetPropertyTree()->GetPropertyValue("a/v"), "2");
  ConfigTools::ClearCache();
  EXPECT_EQ(ConfigTools::CachedConfig(), nullptr);
}

TEST_F(ConfigToolsTest, TheToolsVariantPrefersTheStreamingAssetsCopy) {
  WriteConfig(R"({"a": {"v": "resources"}})");
  // There is no streaming copy yet, so this variant falls back to the resource.
  EXPECT_EQ(ConfigTools::LoadConfigPreferringStreamingAssets(true)->GetPropertyTree()->GetPropertyValue("a/v"),
            "resources");
  engine::testing::WriteFile(Content() / "StreamingAssets" / "Core" / "config.json", R"({"a": {"v": "streaming"}})");
  EXPECT_EQ(ConfigTools::LoadConfigPreferringStreamingAssets(true)->GetPropertyTree()->GetPropertyValue("a/v"),
            "streaming");
  EXPECT_EQ(ConfigTools::LoadConfig(true)->GetPropertyTree()->GetPropertyValue("a/v"), "resources")
      << "the normal start-up reads the resource";
}

TEST_F(ConfigToolsTest, AStoredPatchForThisDocumentIsMerged) {
  WriteConfig(ShippedText());
  WritePatch(R"({"servicesFacade": {"waitForRemoteConfig": "true"}, "patched": {"v": "1"}})");
  // The hash matches, so the patch is taken as made for this document. It turns
  // waitForRemoteConfig, false in the shipped text, to true and leaves its neighbour
  // initializeCoreAutomatically alone. The patch file and its id survive the load.
  engine::PlayerPrefs::SetString(ConfigTools::PatchedConfigHashPrefKey, ConfigTools::HashValue());
  engine::PlayerPrefs::SetString(ConfigTools::LastPatchIdPrefKey, "17");
  auto config = ConfigTools::LoadConfig(true);
  EXPECT_EQ(config->GetPropertyTree()->GetPropertyValue("servicesFacade/waitForRemoteConfig"), "true");
  EXPECT_EQ(config->GetPropertyTree()->GetPropertyValue("servicesFacade/initializeCoreAutomatically"), "true");
  EXPECT_TRUE(config->ContainsPropertyTreeKey("patched"));
  EXPECT_EQ(engine::PlayerPrefs::GetString(ConfigTools::LastPatchIdPrefKey), "17");
  EXPECT_TRUE(std::filesystem::exists(ConfigTools::LastPatchPath()));
}

TEST_F(ConfigToolsTest, AStoredPatchForAnotherDocumentIsThrownAway) {
  WriteConfig(ShippedText());
  WritePatch(R"({"patched": {"v": "1"}})");
  engine::testing::WriteFile(ConfigTools::LastCounterPatchPath(), R"({"patched": null})");
  // A hash other than the document's makes the load drop the patch instead of merging it, along
  // with the counter patch and both stored preferences.
  engine::PlayerPrefs::SetString(ConfigTools::PatchedConfigHashPrefKey, "0123456789abcdef0123456789abcdef");
  engine::PlayerPrefs::SetString(ConfigTools::LastPatchIdPrefKey, "17");
  auto config = ConfigTools::LoadConfig(true);
  EXPECT_FALSE(config->ContainsPropertyTreeKey("patched"));
  // The default "x" would come back for a deleted key, so these two checks expect the keys to be
  // still there with their values reset.
  EXPECT_EQ(engine::PlayerPrefs::GetString(ConfigTools::PatchedConfigHashPrefKey, "x"), "");
  EXPECT_EQ(engine::PlayerPrefs::GetString(ConfigTools::LastPatchIdPrefKey, "x"), "");
  EXPECT_FALSE(std::filesystem::exists(ConfigTools::LastPatchPath()));
  EXPECT_FALSE(std::filesystem::exists(ConfigTools::LastCounterPatchPath()));
}

TEST_F(ConfigToolsTest, ADamagedStoredPatchDoesNotStopTheLoad) {
  WriteConfig(ShippedText());
  WritePatch(R"({"patched": )");
  // The matching hash is what lets the load get as far as parsing the damaged patch; with another
  // hash it would be discarded as foreign.
  engine::PlayerPrefs::SetString(ConfigTools::PatchedConfigHashPrefKey, ConfigTools::HashValue());
  std::shared_ptr<Pellago::Config> config;
  ASSERT_NO_THROW(config = ConfigTools::LoadConfig(true));
  EXPECT_TRUE(config->ContainsPropertyTreeKey("servicesFacade"));
  EXPECT_FALSE(log.Texts(engine::LogType::Error).empty());
}

TEST_F(ConfigToolsTest, TheShippedDocumentHasANodeForEveryService) {
  WriteConfig(ShippedText());
  auto config = ConfigTools::LoadConfig(true);
  // The dots belong to the member names, so CrossPromo and its dotted neighbour are two separate
  // nodes at the top level.
  for (const char* key : {"servicesFacade", "diagnostics", "loggerConfig", "PluginsRemoteHandlerConfig", "CoreAssets",
                          "consent", "core_applicationMetadata", "core.default_pp_screen", "ads", "advertising_id",
                          "CrossPromo", "CrossPromo.Tavik"}) {
    EXPECT_TRUE(config->ContainsPropertyTreeKey(key)) << key;
  }
  auto facade = config->GetConfigNode<Pellago::ServicesFacadeConfigNode>();
  ASSERT_NE(facade, nullptr);
  EXPECT_TRUE(facade->initializeCoreAutomatically);
  EXPECT_FALSE(facade->waitForRemoteConfig);
  EXPECT_TRUE(facade->ignoredInitializationFailureTypes.empty());
  auto diagnostics = config->GetConfigNode<Pellago::DiagnosticsConfig>();
  EXPECT_TRUE(diagnostics->throwExceptions);
  auto logger = config->GetConfigNode<Pellago::FilteredLoggerConfigurator::LoggerConfiguratorConfigNode>();
  ASSERT_NE(logger, nullptr);
  EXPECT_EQ(logger->releaseBuildFilterSettings.typeFilter, static_cast<Pellago::FilteredLogger::Severity>(6));
  EXPECT_EQ(logger->devBuildFilterSettings.typeFilter, Pellago::FilteredLogger::kAllSeverityBits);
  EXPECT_EQ(config->GetConfigNode<Pellago::PluginsRemoteHandlerConfig>()->coreDiffKey, "CORE_CONFIG_DIFF");
  EXPECT_TRUE(log.Texts(engine::LogType::Error).empty());
}

TEST_F(ConfigToolsTest, TheShippedDocumentStartsTheFrameworkOnTheFirstSceneLoad) {
  engine::Resources::SetRoot(ARENA_CONTENT_DIR);
  // The hook has to be installed before LoadScene, as the first scene load is what starts the
  // framework. The plain engine is the fixture's member, while engine:: names the namespace.
  Pellago::Core::InstallStartupHook(*engine);
  engine::SceneManager::RegisterScene("Game", [](engine::Scene&) {});
  engine::SceneManager::LoadScene("Game");
  EXPECT_TRUE(Pellago::Core::IsInitialized());
  EXPECT_TRUE(Pellago::ConfigTools::IsConfigFileUnchanged());
  EXPECT_NE(Pellago::Core::LoggerConfigurator(), nullptr);
  EXPECT_NE(Pellago::Core::TolvaneHost(), nullptr);
  EXPECT_EQ(Pellago::Core::Assets(), nullptr) << "not in this build";
  EXPECT_TRUE(Pellago::Exceptions::ThrowExceptions());
  // Comparing the whole journal also rules out a failure event or a second start.
  EXPECT_EQ(services_test::TheJournal(),
            (services_test::Journal{"Core.WillInitialize", "Core.InitializationSucceeded"}));
}

}  // namespace
}  // namespace config_test
