/*
 * Keeps engine paths and the batch flag as an immutable set behind a shared pointer.
 * CacheRuntimeValues fills a new set and swaps it in; getters take the current pointer and copy
 * one value out of it. The mutex guards only the pointer, so engine calls and string copies happen
 * outside the lock.
 */
#include "framework/core/vessen_application.h"

#include <memory>
#include <mutex>

#include "framework/core/thread_utility.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"

namespace Pellago::Vessen {

namespace {

struct Values {
  std::string dataPath;
  std::string persistentDataPath;
  std::string temporaryCachePath;
  std::string streamingAssetsPath;
  bool batchMode = false;
};

// Published whole, so a reader on another thread sees one consistent set.
std::mutex g_mutex;
// Starts as an empty set, not null, so getters can dereference it before anything is cached.
std::shared_ptr<const Values> g_values = std::make_shared<const Values>();

// The returned pointer keeps its set alive even if Publish replaces it meanwhile. Two separate
// getter calls may still see different sets.
std::shared_ptr<const Values> Current() {
  std::lock_guard lock(g_mutex);
  return g_values;
}

void Publish(std::shared_ptr<const Values> values) {
  std::lock_guard lock(g_mutex);
  g_values = std::move(values);
}

}  // namespace

void Application::CacheRuntimeValues() {
  // Filled completely before Publish; after that it is reachable only as const.
  auto values = std::make_shared<Values>();
  values->dataPath = engine::Application::dataPath();
  values->persistentDataPath = engine::Application::persistentDataPath();
  values->temporaryCachePath = engine::Application::temporaryCachePath();
  values->streamingAssetsPath = engine::Application::streamingAssetsPath();
  values->batchMode = engine::Application::isBatchMode();
  Publish(std::move(values));
}

void Application::AttachToEngine(engine::Engine& engine) {
  CacheRuntimeValues();
  // The engine's events outlive no engine; the subscription goes with it.
  engine.FirstSceneLoaded.Subscribe([] { Utility::ThreadUtility::SetMainThreadId(); });
}

std::string Application::DataPath() { return Current()->dataPath; }
std::string Application::PersistentDataPath() { return Current()->persistentDataPath; }
std::string Application::TemporaryCachePath() { return Current()->temporaryCachePath; }
std::string Application::StreamingAssetsPath() { return Current()->streamingAssetsPath; }
bool Application::IsBatchMode() { return Current()->batchMode; }

void Application::ResetForTests() { Publish(std::make_shared<const Values>()); }

}  // namespace Pellago::Vessen
