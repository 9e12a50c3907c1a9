// Shared pieces of the fuzz targets: a check that stops the run with the failing input's
// story, a live engine on a manual clock with a content folder of its own, and a count of the
// engine log's warnings and errors.
//
// Each target is one process that handles one input at a time on its main thread, so the
// engine made here lives for the whole run and is the engine every reader sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Engine;
class ManualClock;
}  // namespace engine

namespace fuzz {

// Prints `what`, then aborts, which libFuzzer reports as a crash and keeps the input.
[[noreturn]] void Fail(std::string_view what);

#define FUZZ_CHECK(condition, what) \
  do {                              \
    if (!(condition)) ::fuzz::Fail(std::string("check failed: " #condition ": ") + (what)); \
  } while (false)

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// An engine on a manual clock whose content folder is a fresh temporary folder, with the log's
// standard-error output off (the entries are still counted) and unhandled exceptions counted
// instead of printed.
class FuzzEngine {
 public:
  // The run's engine, made on first use and kept until the process ends.
  static FuzzEngine& Instance();

  engine::Engine& Engine() { return *engine_; }
  const std::filesystem::path& ContentFolder() const { return content_; }

  // Writes `bytes` to the content file "<resource path><extension>" (replacing it).
  void WriteContent(std::string_view resourcePath, std::string_view extension, std::string_view bytes);
  // Runs `frames` frames of 1/60 s.
  void Tick(int frames = 1);

  // Warnings and errors logged, and unhandled exceptions reported, since the start.
  std::size_t Warnings() const;
  std::size_t Errors() const;
  std::size_t UnhandledExceptions() const;
  // The text of the last warning or error, for a check's message.
  std::string LastProblem() const;

 private:
  FuzzEngine();
  std::filesystem::path content_;
  std::shared_ptr<engine::ManualClock> clock_;
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace fuzz
