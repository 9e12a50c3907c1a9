// The framework fixture with the SDK's outside world: the vendor SDK stand-ins installed
// fresh, the local configuration written by the test, and the facade forgotten between
// tests.
//
//   WriteLocalConfig({{"wait_for_deeplink", "TRUE"}});
//   GrantStoredConsent();
//   ASSERT_TRUE(StartCore());
//   Velkor::StartVelkor();
//
// Plugin and SDK answers come at once (on the main thread, at the next pump) unless a test
// chooses otherwise. The Core configuration holds the shipped consent arrangement: the
// privacy-policy view asks for PrivacyPolicy and Analytics by itself, so on a fresh install
// the Analytics consent stays Unknown until the test closes the popup.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/privacy/consent_service.h"
#include "../framework/privacy/framework_fixture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player_prefs.h"
#include "platform/engine/time.h"
#include "platform/vendor/attribution_sdk.h"
#include "platform/vendor/mediation_sdk.h"
#include "platform/vendor/social_sdk.h"
#include "sdk/analytics_tracker.h"
#include "sdk/velkor.h"

namespace sdk_test {

using android::plugins::AnswerMode;
using Pellago::Privacy::ConsentStatus;
using Pellago::Privacy::ConsentType;
using Strings = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

inline const char* kConsentNode = R"("consent": {
  "consentTypeViewConfigurations": [
    {"consentType": 3, "consentViewTypeName": "Pellago.Privacy.PrivacyPolicyView", "askForConsentAutomatically": true}
  ],
  "consentManagementViewTypeName": "",
  "consentStatusDataTypeName": "Pellago.Privacy.PreferencesConsentStatusData"
})";

// Every line of every severity reaches the engine log, where the tests read it.
inline const char* kLoggerNode = R"("loggerConfig": {
  "releaseBuildFilterSettings": {"outputType": "Pellago.FilteredLogger.EngineOutput", "typeFilter": 2147483647, "autogenerateCategories": true},
  "devBuildFilterSettings": {"outputType": "Pellago.FilteredLogger.EngineOutput", "typeFilter": 2147483647, "autogenerateCategories": true},
  "editorFilterSettings": {"outputType": "Pellago.FilteredLogger.EngineOutput", "typeFilter": 2147483647, "autogenerateCategories": true}
})";

// Cross-promotion as shipped: the framework registers it with everything else, so it starts
// with the SDK's services and needs its waterfall source.
inline const char* kCrossPromoNode = R"("CrossPromo": {"waterfallsSource": "Pellago.CrossPromo.EmptyWaterfallsSource"})";

// The keys every test configuration has unless it says otherwise.
inline const Pairs kRequiredKeys = {{"AppsFlyer_appId", "com.ostrevan.arena"},
                                    {"AppsFlyer_devKey", "TestDevKey-4711"},
                                    {"Facebook_appId", "100000000000042"},
                                    {"AppLovin_id", "TestMediationKey-0815"}};

inline std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

// An XML property list: a dictionary of the given members, each already written as XML
// ("<string>x</string>", "<true/>", ...).
inline std::string PlistXml(const Pairs& members) {
  std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                     "\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [key, value] : members) text += "  <key>" + XmlEscaped(key) + "</key>" + value + "\n";
  return text + "</dict>\n</plist>\n";
}

inline std::string Str(const std::string& text) { return "<string>" + XmlEscaped(text) + "</string>"; }

// A connectivity probe that answers as told: online or offline at once, or only when the test
// completes the pending answer (or never).
class ProbeDouble : public IConnectivityProbe {
 public:
  enum class Mode { Online, Offline, Pending };
  explicit ProbeDouble(Mode mode = Mode::Online) : mode(mode) {}
  base::Task<bool> Probe(const ConnectivityProbeSettings& settings) override {
    ++calls;
    addresses.push_back(settings.address);
    if (mode == Mode::Online) return base::Task<bool>::FromResult(true);
    if (mode == Mode::Offline) return base::Task<bool>::FromResult(false);
    pending.emplace_back();
    return pending.back().GetTask();
  }
  Mode mode;
  int calls = 0;
  Strings addresses;
  std::vector<base::TaskCompletionSource<bool>> pending;
};

class SdkTest : public framework_test::FrameworkTest {
 protected:
  SdkTest() {
    ConfigurePlugins();
    attribution = vendor::AttributionSdk::Install();
    social = vendor::SocialSdk::Install();
    InstallMediation();
    Velkor::ResetForTests();
    AnalyticsTracker::SetConnectivityProbe(nullptr);
    AnalyticsTracker::SetProbeSettings({});
    std::filesystem::create_directories(root / "content" / "Android");
    WriteConfig(std::string(kConsentNode) + ",\n" + kLoggerNode + ",\n" + kCrossPromoNode);
    WriteLocalConfig({});
  }
  ~SdkTest() override {
    attribution->WaitForAnswers();
    social->WaitForAnswers();
    mediation->WaitForCallbacks();
    plugins.WaitForAnswers();
    StopCore();
    engine.reset();
    Velkor::ResetForTests();
    AnalyticsTracker::SetConnectivityProbe(nullptr);
    vendor::AttributionSdk::Reset();
    vendor::SocialSdk::Reset();
    mediation.reset();
    vendor::MediationSdk::Reset();
  }

  // The local configuration: the required keys (unless `withRequired` is false) and
  // `values` as strings.
  void WriteLocalConfig(const Pairs& values, bool withRequired = true) {
    Pairs members;
    if (withRequired)
      for (const auto& [key, value] : kRequiredKeys) members.emplace_back(key, Str(value));
    for (const auto& [key, value] : values) members.emplace_back(key, Str(value));
    WriteLocalConfigText(PlistXml(members));
  }
  void WriteLocalConfigText(const std::string& text) {
    std::ofstream(root / "content" / "Android" / "AndroidConfiguration.plist", std::ios::binary) << text;
  }

  void ConfigurePlugins() {
    plugins.advertisingId->SetMode(AnswerMode::Immediately);
    plugins.analytics->SetMode(AnswerMode::Immediately);
    plugins.remoteConfig->SetInitializeMode(AnswerMode::Immediately);
    plugins.remoteConfig->SetFetchMode(AnswerMode::Immediately);
  }

  // The application ends and starts again: a new process over the same data, so fresh
  // plugins and SDKs, and no facade.
  void RestartApplication() {
    attribution->WaitForAnswers();
    social->WaitForAnswers();
    Restart();
    plugins.WaitForAnswers();
    android::JavaRuntime::Instance().Reset();
    plugins = android::plugins::InstallNativePlugins(android::JavaRuntime::Instance());
    ConfigurePlugins();
    Velkor::ResetForTests();
    attribution = vendor::AttributionSdk::Install();
    social = vendor::SocialSdk::Install();
    InstallMediation();
  }

  // A fresh mediation SDK stand-in that answers on the main thread, at the next pump.
  void InstallMediation() {
    if (mediation) mediation->WaitForCallbacks();
    mediation = vendor::MediationSdk::Install();
    mediation->SetAnswerMode(AnswerMode::Immediately);
  }

  // A new install: a new process and no preferences left from the last one.
  void NewInstall() {
    RestartApplication();
    engine::PlayerPrefs::DeleteAll();
  }

  // The stored answers of an earlier run: no popup, both consents granted.
  void GrantStoredConsent() {
    engine::PlayerPrefs::SetInt("consent_status_PrivacyPolicy", 1);
    engine::PlayerPrefs::SetInt("consent_status_Analytics", 1);
  }

  // Framework up, then the SDK, as the game's start action does.
  void StartAll() {
    ASSERT_TRUE(StartCore());
    Velkor::StartVelkor();
    ASSERT_NE(Velkor::Instance(), nullptr);
  }

  std::shared_ptr<Pellago::Privacy::ConsentService> Consent() {
    return Pellago::Core::GetService<Pellago::Privacy::ConsentService>();
  }

  // What the consent service does when a view comes back with an answer: store it and
  // raise the change.
  void Answer(ConsentType type, ConsentStatus status) {
    Consent()->SetConsentStatus(type, status);
    Consent()->ConsentStatusChanged(type, status);
  }

  static engine::GameObject* Child(const std::string& name) { return engine::GameObject::Find(name); }

  // Runs frames of `step` seconds until `done` or `seconds` of game time have passed.
  template <class Predicate>
  bool TickUntil(Predicate done, double seconds, double step = 0.05) {
    for (double t = 0; t < seconds && !done(); t += step) Tick(step);
    return done();
  }

  std::shared_ptr<vendor::AttributionSdk> attribution;
  std::shared_ptr<vendor::SocialSdk> social;
  std::shared_ptr<vendor::MediationSdk> mediation;
};

}  // namespace sdk_test
