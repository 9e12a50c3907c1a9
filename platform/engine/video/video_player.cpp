// VideoPlayer: a clock over a checked file, and one drawn frame.
#include "platform/engine/video/video_player.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/engine/time.h"

namespace engine {

// With playOnAwake set, errorReceived can be raised inside this call, so subscribe and set the
// texture and render mode beforehand.
void VideoPlayer::SetUrl(std::string value) {
  url_ = std::move(value);
  if (playOnAwake_) Play();
}

void VideoPlayer::Play() {
  // Cleared before the file is checked, so a failed start leaves the player stopped with time and
  // length 0, whatever played before.
  isPlaying_ = false;
  time_ = 0.0;
  length_ = 0.0;
  std::error_code error;
  const auto status = std::filesystem::status(url_, error);
  if (error || !std::filesystem::is_regular_file(status)) {
    errorReceived.Raise(*this, "Cannot read file " + url_ + ".");
    return;
  }
  const std::uintmax_t size = std::filesystem::file_size(url_, error);
  if (error || size == 0) {
    errorReceived.Raise(*this, "The file " + url_ + " holds no video.");
    return;
  }
  // 1,000,000 bytes last 4 s; 10,000 would last 0.04 s and are raised to 0.1.
  length_ = std::max(kMinimumLength, static_cast<double>(size) / static_cast<double>(kBytesPerSecond));
  isPlaying_ = true;
  ++playCount_;
  DrawFrame();
}

void VideoPlayer::Stop() {
  isPlaying_ = false;
  time_ = 0.0;
}

void VideoPlayer::Update() {
  if (!isPlaying_) return;
  time_ += Time::deltaTime();
  if (time_ < length_) return;
  // A handler may stop, restart or destroy the player; what it leaves is what holds.
  const int playsBefore = playCount_;
  if (isLooping_) {
    // Keeps the overshoot: at 4.1 s of a 4 s clip, playback goes on from 0.1 s. A step spanning
    // several lengths still raises the event once.
    time_ = std::fmod(time_, length_);
  } else {
    isPlaying_ = false;
    time_ = length_;
  }
  loopPointReached.Raise(*this);
  // A changed playCount_ means a handler called Play, which has drawn its frame already.
  if (playCount_ == playsBefore && isLooping_ && isPlaying_) DrawFrame();
}

void VideoPlayer::DrawFrame() {
  if (renderMode_ != VideoRenderMode::RenderTexture || !targetTexture_) return;
  std::span<Color32> pixels = targetTexture_->BeginWrite();
  std::fill(pixels.begin(), pixels.end(), kFrameColor);
}

}  // namespace engine
