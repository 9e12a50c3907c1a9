/*
 * Checks the static Application settings: which folders Configure creates, how paths are stored,
 * how opened URLs are recorded, and what Reset restores. Each test fills an ApplicationSettings
 * with paths inside a temporary folder, passes it to Configure and reads the result back through
 * the static getters, the file system and the recorded log. Because that state belongs to the
 * whole process, the fixture calls Reset after every test, so that no configuration leaks into the
 * next one.
 */
#include "platform/engine/application.h"

#include <gtest/gtest.h>

#include "support/log_recorder.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

using testing::LogRecorder;
using testing::TempFolder;

class ApplicationTest : public ::testing::Test {
 protected:
  void TearDown() override { Application::Reset(); }
  // A member, so it is already recording when the test body starts and sees every line logged
  // there.
  LogRecorder log;
  TempFolder folder;
};

TEST_F(ApplicationTest, ConfigureCreatesTheApplicationsOwnFolders) {
  ApplicationSettings settings;
  settings.dataPath = (folder / "package.apk").string();
  settings.persistentDataPath = (folder / "data/files").string();
  // Neither "data" nor "cache" exists yet, so Configure has to create missing parents as well.
  settings.temporaryCachePath = (folder / "data/cache/deeper").string();
  // A URL into the package, not a folder path, so there is nothing to create for it.
  settings.streamingAssetsPath = "jar:file://" + settings.dataPath + "!/assets";
  settings.identifier = "com.ostrevan.test";
  settings.productName = "Arena Test";
  ASSERT_TRUE(Application::Configure(settings));

  EXPECT_TRUE(std::filesystem::is_directory(folder / "data/files"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "data/cache/deeper"));
  // The package's locations are taken as given.
  EXPECT_FALSE(std::filesystem::exists(folder / "package.apk"));
  EXPECT_EQ(Application::dataPath(), settings.dataPath);
  EXPECT_EQ(Application::persistentDataPath(), settings.persistentDataPath);
  EXPECT_EQ(Application::temporaryCachePath(), settings.temporaryCachePath);
  EXPECT_EQ(Application::streamingAssetsPath(), settings.streamingAssetsPath);
  // The settings leave the version alone, so this is the default value.
  EXPECT_EQ(Application::version(), "0.2.6");
  EXPECT_EQ(Application::identifier(), "com.ostrevan.test");
  EXPECT_EQ(Application::productName(), "Arena Test");
  EXPECT_EQ(Application::platform(), RuntimePlatform::Android);
  EXPECT_TRUE(Application::isMobilePlatform());
  EXPECT_TRUE(log.Entries().empty());

  // Configuring again over existing folders is fine.
  EXPECT_TRUE(Application::Configure(settings));
}

TEST_F(ApplicationTest, RelativeFoldersOfTheApplicationAreKeptAsAbsolutePaths) {
  // A host started with "--data build/arena-data" must not hand relative folders to code that
  // writes files: downloads refuse relative destinations.
  const std::filesystem::path before = std::filesystem::current_path();
  // Relative paths resolve against the working directory, which is moved into the temporary folder
  // so that nothing is created elsewhere.
  std::filesystem::current_path(folder.Path());
  ApplicationSettings settings;
  settings.persistentDataPath = "data/./files";
  settings.temporaryCachePath = "cache";
  // Kept in a variable so the working directory is restored before the fatal check, which could
  // otherwise leave the test early with the process in the wrong folder.
  const bool configured = Application::Configure(settings);
  std::filesystem::current_path(before);
  ASSERT_TRUE(configured);
  // The "." step is gone, and the path still points into the temporary folder although the working
  // directory has changed back. It was therefore made absolute during Configure.
  EXPECT_EQ(Application::persistentDataPath(), (folder.Path() / "data/files").string());
  EXPECT_EQ(Application::temporaryCachePath(), (folder.Path() / "cache").string());
  EXPECT_TRUE(std::filesystem::is_directory(folder / "data/files"));
}

TEST_F(ApplicationTest, FolderThatCannotBeCreatedIsReported) {
  // A plain file already stands at the path, so no folder can be made there.
  testing::WriteFile(folder / "occupied", "a file");
  ApplicationSettings settings;
  settings.persistentDataPath = (folder / "occupied").string();
  settings.temporaryCachePath = (folder / "cache").string();
  EXPECT_FALSE(Application::Configure(settings));
  // The first failure does not stop Configure: the cache folder is still created.
  EXPECT_TRUE(std::filesystem::is_directory(folder / "cache"));
  std::vector<LogEntry> errors = log.OfType(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  // A find result of 0 means that the message starts with this text; whatever follows it is left
  // open.
  EXPECT_EQ(errors[0].text.find("Application: could not create the persistent data folder '" +
                                settings.persistentDataPath + "'"),
            0u)
      << errors[0].text;
}

TEST_F(ApplicationTest, OpenURLIsRecordedAndLogged) {
  Application::OpenURL("https://tracker.example/click?id=1");
  Application::OpenURL("market://details?id=com.ostrevan.other");
  EXPECT_EQ(Application::OpenedURLs(),
            (std::vector<std::string>{"https://tracker.example/click?id=1", "market://details?id=com.ostrevan.other"}));
  std::vector<LogEntry> lines = log.OfType(LogType::Log);
  // One log line per URL, checked fatally because the next line reads the second.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "Opening URL: market://details?id=com.ostrevan.other");

  Application::ClearOpenedURLs();
  EXPECT_TRUE(Application::OpenedURLs().empty());
}

TEST_F(ApplicationTest, ResetForgetsConfigurationPlayStateAndURLs) {
  ApplicationSettings settings;
  settings.persistentDataPath = (folder / "p").string();
  settings.identifier = "com.ostrevan.changed";
  Application::Configure(settings);
  Application::SetIsPlaying(true);
  Application::OpenURL("https://a.example");
  EXPECT_TRUE(Application::isPlaying());

  Application::Reset();
  EXPECT_FALSE(Application::isPlaying());
  EXPECT_EQ(Application::persistentDataPath(), "");
  // Reset brings back the built-in identifier, not an empty one, whereas the path above becomes
  // empty.
  EXPECT_EQ(Application::identifier(), "com.ostrevan.arena");
  EXPECT_TRUE(Application::OpenedURLs().empty());
}

}  // namespace
}  // namespace engine
