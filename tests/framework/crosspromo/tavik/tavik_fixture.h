// The queue-server client against the reference server on 127.0.0.1: a fresh framework
// (consent statuses in preferences, the identifier from its plugin stand-in, the frame
// host for the waits), the server with the shipped catalogue, and unit controllers that
// record what they are given.
//
//   Configure(R"("queryForBanners": false)");   // members of "CrossPromo.Tavik"
//   ASSERT_TRUE(StartCore());
//   SetIdentifierConsent(ConsentStatus::Granted);
//   auto source = StartSource();
//   RunQuery(*source);
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/services/core.h"
#include "framework/crosspromo/i_ad_unit_controller.h"
#include "framework/crosspromo/tavik/tavik_waterfall_source.h"
#include "framework/privacy/advertising_id_service.h"
#include "queue_server.h"
#include "../../privacy/framework_fixture.h"

namespace tavik_test {

using namespace std::chrono_literals;
using Pellago::CrossPromo::AdUnit;
using Pellago::CrossPromo::IAd;
using Pellago::CrossPromo::IAdUnitController;
using Pellago::CrossPromo::WaterfallEntry;
using Pellago::Privacy::ConsentStatus;

inline constexpr const char* kAppId = "com.ostrevan.arena.test";
inline constexpr const char* kUserIdfa = "38400000-8cf0-11bd-b23e-10b96e40000d";
inline constexpr const char* kZeroIdfa = "00000000-0000-0000-0000-000000000000";

// A controller that keeps every waterfall it is given (any thread).
class RecordingController : public IAdUnitController {
 public:
  bool IsAvailable() const override {
    std::lock_guard lock(mutex_);
    return !calls_.empty();
  }
  void Initialize() override {}
  void Deinitialize() override {}
  std::shared_ptr<IAd> GetAdForPlacement(const std::string&) override { return nullptr; }
  void SetWaterfallsData(const std::vector<WaterfallEntry>& entries) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(entries);
  }
  bool IsAdAvailableForPlacement(const std::string&) override { return IsAvailable(); }
  void AdvanceQueue(const std::string&) override {}

  std::vector<std::vector<WaterfallEntry>> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::vector<WaterfallEntry>> calls_;
};

// Every line reaches the engine log, info lines included.
inline constexpr const char* kLoggerEverything = R"("loggerConfig": {
  "releaseBuildFilterSettings": {"outputType": "Pellago.FilteredLogger.EngineOutput", "typeFilter": 2147483647},
  "devBuildFilterSettings": {"outputType": "Pellago.FilteredLogger.EngineOutput", "typeFilter": 2147483647},
  "editorFilterSettings": {"outputType": "Pellago.FilteredLogger.EngineOutput", "typeFilter": 2147483647}})";

class TavikTest : public framework_test::FrameworkTest {
 protected:
  TavikTest() : server(ServerOptions()) {
    server.Start();
    plugins.advertisingId->SetMode(android::plugins::AnswerMode::Immediately);
    plugins.advertisingId->SetAnswer({kUserIdfa, false, ""});
    for (AdUnit unit : {AdUnit::EmbeddedSquare, AdUnit::Banner, AdUnit::Interstitial, AdUnit::Rewarded}) {
      controllers[unit] = std::make_shared<RecordingController>();
    }
  }
  ~TavikTest() override {
    for (auto& source : sources) source->Deinitialize();
    server.Stop();
  }

  static queue_server::Options ServerOptions() {
    queue_server::Options options;
    options.catalogue = std::string(ARENA_CONTENT_DIR) + "/CrossPromo/catalogue.json";
    return options;
  }

  // The framework's document with consent statuses kept in preferences, the application's
  // metadata, and "CrossPromo.Tavik" pointing at the server plus `tavikMembers`.
  void Configure(const std::string& tavikMembers = "", const std::string& moreNodes = "") {
    std::string tavik = R"("CrossPromo.Tavik": {"serviceUrl": ")" + server.BaseUrl() +
                        R"(", "bannerHtmlContainer": ")" + server.BaseUrl() + R"(banner.html")";
    if (!tavikMembers.empty()) tavik += ", " + tavikMembers;
    tavik += "}";
    std::string nodes = std::string(kLoggerEverything) + R"(, "consent": {"consentTypeViewConfigurations": [], "consentManagementViewTypeName": "",
        "consentStatusDataTypeName": "Pellago.Privacy.PreferencesConsentStatusData"},
      "core_applicationMetadata": {}, )" + tavik;
    if (!moreNodes.empty()) nodes += ", " + moreNodes;
    WriteConfig(nodes);
  }

  // Settles the AdvertisingIdentifier consent the way the device does: the identifier
  // service asks the platform, whose limit-ad-tracking flag decides.
  void SetIdentifierConsent(ConsentStatus status) {
    ASSERT_NE(status, ConsentStatus::Unknown);
    plugins.advertisingId->SetAnswer({kUserIdfa, status == ConsentStatus::Denied, ""});
    auto identifiers = Pellago::Core::GetService<Pellago::Privacy::IAdvertisingIdService>();
    ASSERT_TRUE(identifiers);
    Await(identifiers->GetAdvertisingIdInfoAsync());
    ASSERT_EQ(identifiers->GetCachedConsentStatus(), status);
  }

  Pellago::CrossPromo::GetAdControllerFunction Controllers() {
    return [this](AdUnit unit) -> std::shared_ptr<IAdUnitController> { return controllers.at(unit); };
  }

  std::shared_ptr<Pellago::CrossPromo::Tavik::TavikWaterfallSource> StartSource() {
    auto source = std::make_shared<Pellago::CrossPromo::Tavik::TavikWaterfallSource>();
    sources.push_back(source);
    source->Initialize(Controllers());
    return source;
  }

  // Runs frames, `step` seconds of engine time apart, until the source's query has ended;
  // false when it has not after 10 seconds of real time (the answers come over a socket).
  bool RunQuery(const Pellago::CrossPromo::Tavik::TavikWaterfallSource& source, double step = 0.0) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
      if (source.QueryCompletion().IsCompleted()) {
        Tick(0.0);  // a completion may have handed the next step over
        if (source.QueryCompletion().IsCompleted()) return true;
      }
      Tick(step);
      std::this_thread::yield();
    }
    return false;
  }

  // The client's own lines of one kind ("[tavik] ...").
  std::vector<std::string> TavikLines(engine::LogType type) const {
    std::vector<std::string> out;
    for (const std::string& line : logs.Texts(type))
      if (line.starts_with("[tavik]")) out.push_back(line);
    return out;
  }
  std::string AllLogs() const {
    std::string out;
    for (const std::string& line : logs.Texts()) out += "\n  " + line;
    return out;
  }

  // Runs frames without moving engine time until `text` has been logged (at most ~10 s).
  bool PumpUntilLogged(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (logs.Count(text) == 0) {
      if (std::chrono::steady_clock::now() > until) return false;
      Tick(0.0);
      std::this_thread::yield();
    }
    return true;
  }

  std::vector<WaterfallEntry> Entries(AdUnit unit) const {
    auto calls = controllers.at(unit)->Calls();
    return calls.empty() ? std::vector<WaterfallEntry>{} : calls.back();
  }
  std::size_t SetCount(AdUnit unit) const { return controllers.at(unit)->Calls().size(); }

  std::vector<queue_server::RecordedRequest> QueueRequests() const {
    std::vector<queue_server::RecordedRequest> out;
    for (auto& request : server.Received())
      if (request.path == "/api/queue") out.push_back(request);
    return out;
  }

  std::string QueueUrl() const { return server.BaseUrl() + "api/queue"; }

  queue_server::QueueServer server;
  std::map<AdUnit, std::shared_ptr<RecordingController>> controllers;
  std::vector<std::shared_ptr<Pellago::CrossPromo::Tavik::TavikWaterfallSource>> sources;
};

}  // namespace tavik_test
