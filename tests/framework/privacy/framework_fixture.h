// A fresh engine, Java runtime with the native plugin stand-ins, preference store and
// framework per test, with the configuration document written by the test.
//
//   WriteConfig(R"("consent": {...}, "core_applicationMetadata": {...})");
//   ASSERT_TRUE(StartCore());
//
// The configuration holds the framework's own nodes (not started automatically) followed
// by the test's nodes. Plugin answers come on plugin threads unless a test chooses other
// modes; the fixture waits for them before it takes the framework down.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/task.h"
#include "framework/core/config/config_tools.h"
#include "framework/core/services/core.h"
#include "framework/core/thread_utility.h"
#include "framework/privacy/native_proxy_utility.h"
#include "framework/privacy/system_locale_provider.h"
#include "platform/android/java_runtime.h"
#include "platform/android/plugins/native_plugins.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/player_prefs.h"
#include "platform/engine/preference_store.h"
#include "platform/engine/resources.h"
#include "support/log_recorder.h"

namespace framework_test {

class FrameworkTest : public ::testing::Test {
 protected:
  FrameworkTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "arena-framework-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    std::filesystem::create_directories(root / "content" / "Core");
    std::filesystem::create_directories(root / "persistent");
    android::JavaRuntime::Instance().Reset();
    plugins = android::plugins::InstallNativePlugins(android::JavaRuntime::Instance());
    Pellago::Core::ResetForTests();
    Pellago::ConfigTools::ClearCache();
    Pellago::NativeProxyUtility::Clear();
    Pellago::Privacy::SystemLocaleProvider::Reset();
    Pellago::Utility::ThreadUtility::ResetForTests();
    StartEngine();
  }

  ~FrameworkTest() override {
    plugins.WaitForAnswers();
    StopCore();
    Pellago::Core::ResetForTests();
    Pellago::ConfigTools::ClearCache();
    Pellago::NativeProxyUtility::Clear();
    Pellago::Privacy::SystemLocaleProvider::Reset();
    engine.reset();
    Pellago::Utility::ThreadUtility::ResetForTests();
    android::JavaRuntime::Instance().Reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  // The engine opens the preference store in the persistent folder, so a new engine over
  // the same folder is the next run of the application.
  void StartEngine() {
    clock = std::make_shared<engine::ManualClock>();
    engine::EngineSettings settings;
    settings.contentFolder = (root / "content").string();
    settings.persistentFolder = (root / "persistent").string();
    settings.cacheFolder = (root / "cache").string();
    settings.clock = clock;
    settings.application.identifier = "com.ostrevan.arena.test";
    engine = std::make_unique<engine::Engine>(settings);
    Pellago::Utility::ThreadUtility::SetMainThreadId();
  }

  // The application ends and starts again: framework and engine anew, same data.
  void Restart() {
    plugins.WaitForAnswers();
    StopCore();
    Pellago::Core::ResetForTests();
    Pellago::ConfigTools::ClearCache();
    Pellago::NativeProxyUtility::Clear();
    engine.reset();
    StartEngine();
  }

  // The framework's nodes, then `nodes` (JSON members, comma-separated, no braces);
  // `servicesConfig` holds the members of "servicesFacade/servicesConfig".
  void WriteConfig(const std::string& nodes, const std::string& servicesConfig = "") {
    std::string text = R"({
      "servicesFacade": {"initializeCoreAutomatically": false, "servicesConfig": {)" + servicesConfig + R"(}},
      "diagnostics": {"throwExceptions": "true"})";
    if (!nodes.empty()) text += ",\n" + nodes;
    text += "\n}";
    std::ofstream(root / "content" / "Core" / "config.json") << text;
    Pellago::ConfigTools::ClearCache();
  }

  // Starts the framework (unless the document started it on first use) and waits for its
  // callback, pumping frames.
  bool StartCore() {
    // The first use of Core starts it when the document says so.
    if (Pellago::Core::IsInitialized()) return true;
    auto done = std::make_shared<std::optional<bool>>();
    Pellago::Core::Initialize([done](bool result) { *done = result; });
    for (int i = 0; i < 100 && !done->has_value(); ++i) Tick();
    return done->value_or(false);
  }

  void StopCore() {
    if (!Pellago::Core::IsInitialized()) return;
    bool stopped = false;
    Pellago::Core::Deinitialize([&] { stopped = true; });
    for (int i = 0; i < 10 && !stopped; ++i) Tick();
  }

  void Tick(double seconds = 0.1) { engine->Tick(seconds); }
  void Ticks(int frames) {
    for (int i = 0; i < frames; ++i) Tick();
  }

  template <class T>
  decltype(auto) Await(const base::Task<T>& task) {
    return base::WaitWhilePumping(task, std::chrono::seconds(10));
  }

  std::filesystem::path root;
  android::plugins::NativePlugins plugins;
  std::shared_ptr<engine::ManualClock> clock;
  std::unique_ptr<engine::Engine> engine;
  engine::testing::LogRecorder logs;
};

}  // namespace framework_test
