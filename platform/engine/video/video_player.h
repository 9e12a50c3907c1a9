// VideoPlayer: plays a local video file into a render texture.
//
//   auto* player = host->AddComponent<engine::VideoPlayer>();
//   player->SetSource(engine::VideoSource::Url);
//   player->SetRenderMode(engine::VideoRenderMode::RenderTexture);
//   player->SetTargetTexture(texture);
//   player->SetAudioOutputMode(engine::VideoAudioOutputMode::None);
//   player->loopPointReached.Subscribe([](engine::VideoPlayer&) { ... });
//   player->SetUrl("/data/Temp/clip.mp4");   // playback starts here
//
// Nothing is decoded. A file is playable when it exists and is not empty; its length is
// its size at kBytesPerSecond (a phone-sized stream), at least kMinimumLength. Starting
// playback draws one fixed frame into the target texture. Playback advances by the engine's
// scaled frame time in Update, so a test on a manual clock decides when the end comes: at
// the end loopPointReached is raised, then a looping player starts over and another stops.
// A file that cannot be played raises errorReceived with the reason and plays nothing.
//
// Threads: main thread only, like every component.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/event.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/graphics/color32.h"
#include "platform/engine/graphics/render_texture.h"

namespace engine {

enum class VideoSource { VideoClip, Url };
enum class VideoRenderMode { CameraFarPlane, CameraNearPlane, RenderTexture, MaterialOverride, APIOnly };
enum class VideoAudioOutputMode { None, AudioSource, Direct, APIOnly };

class VideoPlayer : public Behaviour {
 public:
  static constexpr std::uint64_t kBytesPerSecond = 250'000;
  static constexpr double kMinimumLength = 0.1;
  // The frame every playback shows.
  static constexpr Color32 kFrameColor{32, 96, 160, 255};

  VideoSource source() const { return source_; }
  void SetSource(VideoSource value) { source_ = value; }
  VideoRenderMode renderMode() const { return renderMode_; }
  void SetRenderMode(VideoRenderMode value) { renderMode_ = value; }
  VideoAudioOutputMode audioOutputMode() const { return audioOutputMode_; }
  void SetAudioOutputMode(VideoAudioOutputMode value) { audioOutputMode_ = value; }
  const std::shared_ptr<RenderTexture>& targetTexture() const { return targetTexture_; }
  void SetTargetTexture(std::shared_ptr<RenderTexture> value) { targetTexture_ = std::move(value); }
  bool isLooping() const { return isLooping_; }
  void SetLooping(bool value) { isLooping_ = value; }
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool value) { playOnAwake_ = value; }

  const std::string& url() const { return url_; }
  // Sets the address; with playOnAwake (the default) playback of it starts at once.
  void SetUrl(std::string value);

  // Starts the current address from its beginning.
  void Play();
  void Stop();
  bool isPlaying() const { return isPlaying_; }
  // Seconds into the clip, and its length (0 before a playable file was opened).
  double time() const { return time_; }
  double length() const { return length_; }
  // How often playback of a file started.
  int playCount() const { return playCount_; }

  base::Event<VideoPlayer&> loopPointReached;
  base::Event<VideoPlayer&, const std::string&> errorReceived;

 protected:
  void Update() override;
  void OnDestroy() override { Stop(); }

 private:
  void DrawFrame();

  VideoSource source_ = VideoSource::VideoClip;
  VideoRenderMode renderMode_ = VideoRenderMode::CameraFarPlane;
  VideoAudioOutputMode audioOutputMode_ = VideoAudioOutputMode::Direct;
  std::shared_ptr<RenderTexture> targetTexture_;
  bool isLooping_ = false;
  bool playOnAwake_ = true;
  std::string url_;
  bool isPlaying_ = false;
  double time_ = 0.0;
  double length_ = 0.0;
  int playCount_ = 0;
};

}  // namespace engine
