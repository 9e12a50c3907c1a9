/*
 * Builds the one engine a fuzz process uses and turns its log entries and unhandled exceptions
 * into counts. The first call to Instance makes the temporary content folder, hooks the log and
 * starts the engine on it; targets then write input files there and advance frames. The counts are
 * process-wide and only grow, so a target compares values taken before and after a step.
 */
#include "fuzz_support.h"

#include <stdlib.h>  // mkdtemp

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "base/unhandled_exception.h"
#include "platform/engine/clock.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"

namespace fuzz {

namespace {

std::atomic<std::size_t> g_warnings{0};
std::atomic<std::size_t> g_errors{0};
std::atomic<std::size_t> g_unhandled{0};
std::string g_lastProblem;  // written on the main thread only: the targets log nowhere else

}  // namespace

void Fail(std::string_view what) {
  // The precision argument bounds the print, since a string_view need not end in a null character.
  std::fprintf(stderr, "fuzz: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

FuzzEngine& FuzzEngine::Instance() {
  // Never destroyed: the engine's teardown reaches statics of the libraries (the preference
  // store's slot) that may be gone by the time a static of ours would be destroyed. Only the
  // content folder is removed at exit.
  static FuzzEngine* instance = [] {
    auto* made = new FuzzEngine();
    // Runs on normal exit only: abort skips exit handlers, so a failed check leaves the folder
    // behind. The error_code overload keeps a failed removal from throwing during exit.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(instance->content_, ec);
    });
    return made;
  }();
  return *instance;
}

FuzzEngine::FuzzEngine() {
  // mkdtemp replaces the six X characters in place, so the string holds the real folder name
  // afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "arena-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  content_ = pattern;
  engine::Debug::SetStandardErrorEnabled(false);
  // Subscribed before the engine is made, so entries logged during its construction are counted
  // too.
  engine::Debug::entryLogged.Subscribe([](const engine::LogEntry& entry) {
    if (entry.type == engine::LogType::Warning) ++g_warnings;
    if (entry.type == engine::LogType::Error || entry.type == engine::LogType::Exception) ++g_errors;
    if (entry.type != engine::LogType::Log) g_lastProblem = entry.text;
  });
  clock_ = std::make_shared<engine::ManualClock>();
  engine_ = std::make_unique<engine::Engine>(engine::EngineSettings{.contentFolder = content_.string(), .clock = clock_});
  base::SetUnhandledExceptionHandler([](std::string_view, std::exception_ptr) { ++g_unhandled; });
}

void FuzzEngine::WriteContent(std::string_view resourcePath, std::string_view extension, std::string_view bytes) {
  // Joined as text, so "Graphs/Fuzz" and ".json" give "Graphs/Fuzz.json" under the content folder.
  const std::filesystem::path file = content_ / (std::string(resourcePath) + std::string(extension));
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write the content file " + file.string());
}

void FuzzEngine::Tick(int frames) {
  for (int i = 0; i < frames; ++i) engine_->Tick(1.0 / 60.0);
}

std::size_t FuzzEngine::Warnings() const { return g_warnings; }
std::size_t FuzzEngine::Errors() const { return g_errors; }
std::size_t FuzzEngine::UnhandledExceptions() const { return g_unhandled; }
std::string FuzzEngine::LastProblem() const { return g_lastProblem; }

}  // namespace fuzz
