/*
 * Drives a video player through simulated frames and checks when it plays, draws, loops and
 * reports errors. The fixture writes files of filler bytes into a temporary folder, and a file's
 * size determines the clip's length. Setting the address starts playback, Tick moves time on, and
 * two subscribed callbacks collect loop points and error texts for the tests to read.
 */
#include "platform/engine/video/video_player.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/engine_test.h"

namespace engine::testing {
namespace {

class VideoPlayerTest : public EngineTest {
 protected:
  VideoPlayerTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "arena-video-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the string must be writable and becomes
    // the folder only after the call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    host = GameObject::Create("Square");
    player = host->AddComponent<VideoPlayer>();
    player->SetRenderMode(VideoRenderMode::RenderTexture);
    player->SetTargetTexture(texture);
    player->loopPointReached.Subscribe([this](VideoPlayer&) { ++loops; });
    player->errorReceived.Subscribe([this](VideoPlayer&, const std::string& why) { errors.push_back(why); });
  }
  ~VideoPlayerTest() override {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // A clip of `seconds` at the player's stream rate.
  std::string Clip(double seconds, const std::string& name = "clip.mp4") {
    const auto path = folder / name;
    // The temporary stream closes at the end of this statement, so the whole file is written
    // before its path is returned.
    std::ofstream(path) << std::string(static_cast<std::size_t>(seconds * VideoPlayer::kBytesPerSecond), 'v');
    return path.string();
  }

  std::filesystem::path folder;
  GameObject* host = nullptr;
  VideoPlayer* player = nullptr;
  std::shared_ptr<RenderTexture> texture = std::make_shared<RenderTexture>(4, 4);
  int loops = 0;
  std::vector<std::string> errors;
};

TEST_F(VideoPlayerTest, PlaysFromTheAddressDrawsItsFrameAndStopsAtTheEnd) {
  player->SetUrl(Clip(1.0));
  EXPECT_TRUE(player->isPlaying());
  EXPECT_DOUBLE_EQ(player->length(), 1.0);
  EXPECT_EQ(texture->GetPixel(2, 2), VideoPlayer::kFrameColor);
  Tick(0.5);
  Tick(0.4);
  EXPECT_EQ(loops, 0);
  // 0.5 + 0.4 = 0.9 s falls short of the 1.0 s clip; this step makes 1.1 s and passes the end.
  Tick(0.2);
  EXPECT_EQ(loops, 1);
  EXPECT_FALSE(player->isPlaying());
  Tick(1.0);
  EXPECT_EQ(loops, 1) << "a stopped player reports nothing more";
}

TEST_F(VideoPlayerTest, ALoopingPlayerReportsEveryLoopPoint) {
  player->SetLooping(true);
  player->SetUrl(Clip(0.5));
  // Ten steps of 0.25 s make 2.5 s, five passes of a 0.5 s clip, all within one counted play.
  for (int i = 0; i < 10; ++i) Tick(0.25);
  EXPECT_EQ(loops, 5);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->playCount(), 1);
}

TEST_F(VideoPlayerTest, MissingAndEmptyFilesAreErrorsAndPlayNothing) {
  player->SetUrl((folder / "missing.mp4").string());
  const std::string empty = (folder / "empty.mp4").string();
  std::ofstream(empty).close();
  player->SetUrl(empty);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("missing.mp4"), std::string::npos);
  EXPECT_NE(errors[1].find("empty.mp4"), std::string::npos);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->playCount(), 0);
  EXPECT_EQ(texture->GetPixel(0, 0), Color32(0, 0, 0, 0)) << "no frame without a video";
  Tick(5.0);
  EXPECT_EQ(loops, 0);
}

}  // namespace
}  // namespace engine::testing
