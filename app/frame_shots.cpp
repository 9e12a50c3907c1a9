/*
 * Turns rendered frames into PNG files, on request or from inside the engine's frame loop. Both
 * paths end in Write, which makes the folder and counts the files that succeed.
 */
#include "frame_shots.h"

#include <cstdio>
#include <system_error>

#include "platform/engine/engine.h"
#include "png_file.h"

namespace app {

FrameShots::FrameShots(std::unique_ptr<engine::render::FrameRenderer> renderer, std::string why,
                       std::filesystem::path folder)
    : renderer_(std::move(renderer)), why_(std::move(why)), folder_(std::move(folder)) {}

FrameShots::~FrameShots() = default;

bool FrameShots::Write(const engine::Texture& frame, const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  // A bare file name has no parent, and creating an empty path would fail; `ec` then stays clear.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    error = "could not create " + file.parent_path().string() + ": " + ec.message();
    return false;
  }
  if (!WritePngFile(frame, file, error)) return false;
  ++written_;
  return true;
}

bool FrameShots::WriteNow(const std::filesystem::path& file, std::string& error) {
  if (renderer_ == nullptr) {
    error = "nothing is drawn: " + why_;
    return false;
  }
  return Write(renderer_->RenderNow(), file, error);
}

TapScript::ShotHandler FrameShots::Handler() {
  // The handler keeps `this`, so it must not be called after this object is gone.
  return [this](const std::string& name, std::string& error) -> std::optional<std::string> {
    const std::filesystem::path file = folder_ / (name + ".png");
    if (!WriteNow(file, error)) return std::nullopt;
    return file.string();
  };
}

void FrameShots::EveryNthFrame(engine::Engine& engine, long long n) {
  // Also keeps a zero `n` away from the remainder below.
  if (renderer_ == nullptr || n <= 0) return;
  // Frames count from 0 here and from 1 in file names: with `n` 3, frames 2 and 5 become
  // frame-000003.png and frame-000006.png. Both callbacks outlive this call and the second uses
  // `this`, so call Stop before destroying the object.
  engine.SetRenderStep(renderer_->Step([n](int frame) { return (frame + 1) % n == 0; },
                                       [this](int frame) {
                                         char name[32];
                                         std::snprintf(name, sizeof name, "frame-%06d.png", frame + 1);
                                         std::string error;
                                         if (!Write(*renderer_->frame(), folder_ / name, error)) {
                                           // Every failure is counted, but only the first three
                                           // are printed.
                                           if (++failures_ <= 3) std::fprintf(stderr, "arena: --shots: %s\n", error.c_str());
                                         }
                                       }));
}

void FrameShots::Stop(engine::Engine& engine) { engine.SetRenderStep({}); }

}  // namespace app
