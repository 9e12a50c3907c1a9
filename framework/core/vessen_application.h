// Pellago::Vessen::Application: the application's folders and flags, read from the engine
// once, before the first scene loads, so that any thread may read them afterwards.
//
// The engine (or the host program) calls CacheRuntimeValues once on the main thread; later
// reads never call the engine. Before that call every folder reads empty.
//
// Threads: CacheRuntimeValues on the main thread; the reads from any thread.
#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace Pellago::Vessen {

class Application {
 public:
  Application() = delete;

  // Reads the four folders and IsBatchMode from the engine and keeps them.
  static void CacheRuntimeValues();
  // What the host program does once its engine is up, before loading the first scene:
  // caches the values now and records the main thread (ThreadUtility::SetMainThreadId)
  // when the first scene has loaded. Main thread only.
  static void AttachToEngine(engine::Engine& engine);

  // The application-data folder (on a phone, the installed package file).
  static std::string DataPath();
  static std::string PersistentDataPath();
  static std::string TemporaryCachePath();
  // The streaming-assets location (on a phone, a place inside the package).
  static std::string StreamingAssetsPath();
  // The engine runs without graphics.
  static bool IsBatchMode();

  static constexpr bool ApplicationIsPlaying = true;
  static constexpr bool IsDevelopmentBuild = false;

  // Back to the uncached state (tests only).
  static void ResetForTests();
};

}  // namespace Pellago::Vessen
