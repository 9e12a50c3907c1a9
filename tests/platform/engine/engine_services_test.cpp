// The engine brings its services up with it and takes them down with it: a second engine
// on the same folders sees what the first one stored.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "base/main_thread_queue.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/player_prefs.h"
#include "platform/engine/resources.h"
#include "support/log_recorder.h"
#include "support/temp_folder.h"

namespace engine::testing {
namespace {

// Each call makes a new ManualClock, so two engines built from the same folder share stored files
// but no clock.
EngineSettings SettingsIn(const TempFolder& folder) {
  return EngineSettings{.contentFolder = (folder / "content").string(),
                        .persistentFolder = (folder / "persistent").string(),
                        .cacheFolder = (folder / "cache").string(),
                        .clock = std::make_shared<ManualClock>()};
}

TEST(EngineServicesTest, StartUpConfiguresTheServicesAndShutDownReleasesThem) {
  TempFolder folder;
  WriteFile(folder / "content" / "Greeting.txt", "hello");
  {
    // The block bounds the engine's life: its destructor runs at the closing brace, before the
    // static services are asked again below.
    Engine engine(SettingsIn(folder));
    EXPECT_TRUE(Application::isPlaying());
    EXPECT_EQ(Application::persistentDataPath(), (folder / "persistent").string());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "cache"));
    EXPECT_EQ(Application::streamingAssetsPath(), (folder / "content" / "StreamingAssets").string());
    EXPECT_EQ(Application::version(), "0.2.6");
    EXPECT_EQ(Resources::LoadText("Greeting"), "hello");
    PlayerPrefs::SetInt("launches", 1);
  }
  EXPECT_FALSE(Application::isPlaying());
  EXPECT_FALSE(Resources::LoadText("Greeting").has_value());
  // No save is called in this test, so the file must come from SetInt itself or from the engine's
  // shutdown.
  EXPECT_TRUE(std::filesystem::exists(folder / "persistent" / kPlayerPrefsFileName));

  // The first engine is gone by now, so the value read next can only have come through the files
  // in the shared folder.
  Engine again(SettingsIn(folder));
  EXPECT_EQ(PlayerPrefs::GetInt("launches"), 1) << "the store lives in the persistent folder";
}

TEST(EngineServicesTest, UnhandledExceptionsReachTheEngineLogWhileTheEngineLives) {
  // Declared outside the block so that it outlives the engine and can still be read after
  // shutdown.
  LogRecorder log;
  {
    Engine engine(EngineSettings{.clock = std::make_shared<ManualClock>()});
    // Post only queues the work. Tick runs it and must keep the exception in, since one that left
    // Tick would end the test as a failure.
    engine.mainThreadQueue().Post([] { throw std::runtime_error("posted work failed"); });
    engine.Tick(0.0);
  }
  auto errors = log.OfType(LogType::Exception);
  // An ASSERT, because the next line indexes the first entry.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find("posted work failed"), std::string::npos) << errors[0].text;
}

}  // namespace
}  // namespace engine::testing
