// Fixture for the service framework: a fresh type registry with the framework's types, a
// live engine on a manual clock, a content folder holding the test's configuration
// document, a persistent folder, and a Core that starts from scratch in every test.
// Test services record their starts and stops in one shared journal.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/register_types.h"
#include "base/type_registry.h"
#include "framework/core/config/config_tools.h"
#include "framework/core/json/register_types.h"
#include "framework/core/register_types.h"
#include "framework/core/services/core.h"
#include "framework/core/services/core_initializer.h"
#include "framework/core/services/core_service.h"
#include "framework/core/services/service_declarations.h"
#include "framework/core/thread_utility.h"
#include "framework/logging/logger_configurator_config_node.h"
#include "framework/logging/logger_configurator_output_loader.h"
#include "framework/logging/register_types.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/player_prefs.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene_manager.h"
#include "support/log_recorder.h"
#include "support/temp_folder.h"

namespace services_test {

using Journal = std::vector<std::string>;

inline Journal& TheJournal() {
  static Journal journal;
  return journal;
}

// A synchronous service; N tells the classes apart.
template <int N>
class SyncService : public Pellago::CoreService {
 public:
  static inline int constructed = 0;
  static inline std::string name;
  SyncService() { ++constructed; }

 protected:
  void InitializeService() override { TheJournal().push_back("init " + name); }
  void DeinitializeService() override { TheJournal().push_back("deinit " + name); }
};

// An asynchronous service that completes when the test says so (or at once when told to).
template <int N>
class AsyncService : public Pellago::AsyncCoreService {
 public:
  static inline std::string name;
  static inline AsyncService* last = nullptr;
  static inline bool completeAtOnce = true;
  static inline bool result = true;
  static inline bool journalEvents = false;
  AsyncService() {
    last = this;
    if (!journalEvents) return;
    WillInitialize.Subscribe([] { TheJournal().push_back(name + " WillInitialize"); });
    InitializationSucceeded.Subscribe([] { TheJournal().push_back(name + " InitializationSucceeded"); });
    InitializationFailed.Subscribe([] { TheJournal().push_back(name + " InitializationFailed"); });
    WillDeinitialize.Subscribe([] { TheJournal().push_back(name + " WillDeinitialize"); });
    Deinitialized.Subscribe([] { TheJournal().push_back(name + " Deinitialized"); });
  }
  ~AsyncService() override {
    if (last == this) last = nullptr;
  }

  void CompleteStart(bool succeeded) {
    auto callback = std::move(startCallback_);
    callback(succeeded);
  }
  void CompleteStop() {
    auto callback = std::move(stopCallback_);
    callback();
  }
  bool StartPending() const { return static_cast<bool>(startCallback_); }
  bool StopPending() const { return static_cast<bool>(stopCallback_); }

 protected:
  void InitializeService(std::function<void(bool)> callback) override {
    TheJournal().push_back("init " + name);
    if (completeAtOnce) {
      callback(result);
    } else {
      startCallback_ = std::move(callback);
    }
  }
  void DeinitializeService(std::function<void()> callback) override {
    TheJournal().push_back("deinit " + name);
    if (completeAtOnce) {
      callback();
    } else {
      stopCallback_ = std::move(callback);
    }
  }

 private:
  std::function<void(bool)> startCallback_;
  std::function<void()> stopCallback_;
};

class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() {
    Pellago::Core::ResetForTests();
    Pellago::Exceptions::SetThrowExceptions(true);
    Pellago::FilteredLoggerConfigurator::SetCurrentBuildKind(Pellago::FilteredLoggerConfigurator::BuildKind::Development);
    base::RegisterBaseTypes();
    Pellago::FilteredLogger::RegisterLoggingTypes();
    Pellago::RegisterCoreTypes();
    Pellago::RegisterJsonTypes();
    Pellago::Utility::ThreadUtility::ResetForTests();
    Pellago::Utility::ThreadUtility::SetMainThreadId();
    clock = std::make_shared<engine::ManualClock>();
    // The engine sets up the resources root, the application's folders (streaming assets
    // under the content folder) and the preference store in the persistent folder.
    engine = std::make_unique<engine::Engine>(
        engine::EngineSettings{Content().string(), Persistent().string(), (folder / "cache").string(), clock});
    TheJournal().clear();
    subscriptions.push_back({&Pellago::Core::WillInitialize, Pellago::Core::WillInitialize.Subscribe([] {
                               TheJournal().push_back("Core.WillInitialize");
                             })});
    subscriptions.push_back({&Pellago::Core::InitializationSucceeded,
                             Pellago::Core::InitializationSucceeded.Subscribe(
                                 [] { TheJournal().push_back("Core.InitializationSucceeded"); })});
    subscriptions.push_back({&Pellago::Core::InitializationFailed, Pellago::Core::InitializationFailed.Subscribe([] {
                               TheJournal().push_back("Core.InitializationFailed");
                             })});
    subscriptions.push_back({&Pellago::Core::WillDeinitialize, Pellago::Core::WillDeinitialize.Subscribe([] {
                               TheJournal().push_back("Core.WillDeinitialize");
                             })});
    subscriptions.push_back({&Pellago::Core::Deinitialized, Pellago::Core::Deinitialized.Subscribe([] {
                               TheJournal().push_back("Core.Deinitialized");
                             })});
  }

  ~ServicesTest() override {
    for (auto& [event, id] : subscriptions) event->Unsubscribe(id);
    if (Pellago::Core::Initializer().IsInitialized()) Pellago::Core::ShutDown(true);
    Pellago::Core::ResetForTests();
    Pellago::FilteredLoggerConfigurator::LoggerConfiguratorOutputLoader::SetNode(nullptr);
    Pellago::Exceptions::SetThrowExceptions(true);
    engine.reset();
    Pellago::Utility::ThreadUtility::ResetForTests();
  }

  std::filesystem::path Content() const { return folder / "content"; }
  std::filesystem::path Persistent() const { return folder / "persistent"; }

  // Writes the configuration document the next load reads.
  void WriteConfig(std::string_view json) { engine::testing::WriteFile(Content() / "Core" / "config.json", json); }

  // A document that starts nothing by itself and names `servicesConfig` entries.
  static std::string ManualConfig(std::string_view servicesConfig = "", std::string_view extraFacade = "",
                                  std::string_view extraNodes = "") {
    std::string text = R"({"servicesFacade": {"initializeCoreAutomatically": false, "servicesConfig": {)";
    text += servicesConfig;
    text += "}";
    text += extraFacade;
    text += "}";
    text += extraNodes;
    text += "}";
    return text;
  }

  // Starts Core and gives the callback's result so far (nothing when it was not called
  // yet); a later completion lands in `startResult`.
  std::optional<bool> Start() {
    startResult.reset();
    Pellago::Core::Initialize([this](bool value) { startResult = value; });
    return startResult;
  }

  // The journal entries that are service starts and stops or Core events.
  static Journal Entries() { return TheJournal(); }

  template <class T>
  base::ClassBuilder<T> Register(std::string name) {
    return base::TypeRegistry::Instance().Class<T>(std::move(name), "Tests");
  }
  template <int N>
  base::ClassBuilder<SyncService<N>> RegisterSync(std::string name) {
    SyncService<N>::name = name;
    SyncService<N>::constructed = 0;
    return Register<SyncService<N>>(name).template Base<Pellago::CoreService>();
  }
  template <int N>
  base::ClassBuilder<AsyncService<N>> RegisterAsync(std::string name, bool completeAtOnce = true, bool result = true) {
    AsyncService<N>::name = name;
    AsyncService<N>::completeAtOnce = completeAtOnce;
    AsyncService<N>::result = result;
    AsyncService<N>::journalEvents = false;
    return Register<AsyncService<N>>(name).template Base<Pellago::AsyncCoreService>();
  }

  std::optional<bool> startResult;
  base::ScopedTypeRegistry registry;
  engine::testing::TempFolder folder;
  engine::testing::LogRecorder log;
  std::shared_ptr<engine::ManualClock> clock;
  std::unique_ptr<engine::Engine> engine;
  std::vector<std::pair<base::Event<>*, base::Subscription>> subscriptions;
};

}  // namespace services_test
