// The host program's pictures: the renderer (when there is one) and the files it writes.
//
// Named shots (the tap script's `shot NAME`) and every N-th frame (--shots DIR --every N) go
// to one folder; --shot FILE writes the last frame anywhere. Files are PNG, written whole
// (png_file.h). Without a renderer every request is refused with the reason it has none.
// Main thread, while the engine runs.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "game/presentation/tap_script.h"
#include "platform/engine/render/frame_renderer.h"

namespace engine {
class Engine;
}

namespace app {

class FrameShots {
 public:
  // `renderer` may be null; `why` then says why there is none.
  FrameShots(std::unique_ptr<engine::render::FrameRenderer> renderer, std::string why, std::filesystem::path folder);
  ~FrameShots();
  FrameShots(const FrameShots&) = delete;
  FrameShots& operator=(const FrameShots&) = delete;

  bool canRender() const { return renderer_ != nullptr; }
  const std::string& whyNot() const { return why_; }
  engine::render::FrameRenderer* renderer() const { return renderer_.get(); }
  const std::filesystem::path& folder() const { return folder_; }

  // Draws the scene as the last frame left it and writes it to `file`.
  bool WriteNow(const std::filesystem::path& file, std::string& error);
  // The tap script's `shot NAME`: the folder's NAME.png.
  TapScript::ShotHandler Handler();
  // From now on, draws every `n`-th frame of `engine` in its frame loop and writes it to the
  // folder as frame-NNNNNN.png (the frame's number, counted from 1). Failures are counted;
  // the first few are printed to standard error.
  void EveryNthFrame(engine::Engine& engine, long long n);
  void Stop(engine::Engine& engine);

  int written() const { return written_; }
  int failures() const { return failures_; }

 private:
  bool Write(const engine::Texture& frame, const std::filesystem::path& file, std::string& error);

  std::unique_ptr<engine::render::FrameRenderer> renderer_;
  std::string why_;
  std::filesystem::path folder_;
  int written_ = 0;
  int failures_ = 0;
};

}  // namespace app
