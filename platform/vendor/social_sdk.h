// Stand-in for the social network's SDK: initialisation with a completion callback, the
// advertiser-tracking and data-processing flags, and purchase logging.
//
//   vendor::SocialSdk::Init({.appId = id, ..., .onInitComplete = [] { ... }});
//   if (vendor::SocialSdk::IsInitialized()) vendor::SocialSdk::SetAdvertiserTrackingEnabled(true);
//
// Init completes later: the SDK becomes initialised and calls onInitComplete on the main
// thread, at a pump of its queue, never inside Init. When depends on the answer mode (see
// AnswerMode): posted at once, posted from a thread of the SDK's own, held until
// ReleaseHeld, or never (the SDK stays uninitialised). Without a running engine the
// completion is dropped.
//
// Scripting as for the other vendor stand-ins: Install() puts a fresh one in place and
// returns it (a default one answers until then and after Reset()); every call is recorded in
// order with its arguments.
//
// The social network's ad network is a Java library of its own, reached through the engine's
// Java bridge: Install() also defines its settings class (AdNetworkSettingsClass) in the Java
// runtime, whose static setDataProcessingOptions(java.util.List options, int country, int
// state) is recorded here as "AdNetwork.setDataProcessingOptions". Define it again with
// DefineAdNetworkClass after the runtime was reset.
//
// Threads: every member may be called from any thread; callbacks run on the main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/vendor/attribution_sdk.h"

namespace vendor {

class SocialSdk {
 public:
  struct InitSettings {
    std::string appId;
    std::optional<std::string> clientToken;
    bool cookie = true;
    bool logging = true;
    bool status = true;
    bool xfbml = false;
    bool frictionlessRequests = true;
    std::optional<std::string> authResponse;
    std::string locale = "en_US";
    std::function<void(bool)> onHideGame;  // the SDK's own UI hides or shows the game's
    std::function<void()> onInitComplete;
  };
  struct Purchase {
    float amount = 0;
    std::string currency;
    std::map<std::string, std::string> parameters;
  };

  // The SDK's calls.
  static void Init(InitSettings settings);
  static bool IsInitialized();
  static void SetAdvertiserTrackingEnabled(bool enabled);
  static void SetDataProcessingOptions(const std::vector<std::string>& options);
  static void SetDataProcessingOptions(const std::vector<std::string>& options, int country, int state);
  static void LogPurchase(float amount, const std::string& currency, const std::map<std::string, std::string>& parameters);

  // The ad network's settings class in the Java runtime.
  static constexpr const char* AdNetworkSettingsClass = "com.socialsdk.ads.AdNetworkSettings";
  static void DefineAdNetworkClass();

  // Scripting.
  static std::shared_ptr<SocialSdk> Install();
  static std::shared_ptr<SocialSdk> Current();
  static void Reset();

  void SetAnswerMode(AnswerMode mode);
  int ReleaseHeld() { return scheduler_.ReleaseHeld(); }
  void WaitForAnswers() { scheduler_.Join(); }

  std::vector<SdkCall> Calls() const;
  std::vector<std::string> CallNames() const;
  // The settings of each Init call, without their callbacks.
  std::vector<InitSettings> InitCalls() const;
  std::vector<bool> AdvertiserTrackingCalls() const;
  std::vector<std::vector<std::string>> DataProcessingOptionsCalls() const;
  std::vector<Purchase> Purchases() const;

  SocialSdk() : scheduler_("social SDK") {}

 private:
  struct State {
    mutable std::mutex mutex;
    std::vector<SdkCall> calls;
    std::vector<InitSettings> inits;
    std::vector<bool> advertiserTracking;
    std::vector<std::vector<std::string>> dataProcessingOptions;
    std::vector<Purchase> purchases;
    bool initialized = false;
    AnswerMode mode = AnswerMode::Immediately;
  };
  void Record(std::string name, std::vector<std::string> arguments);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  android::plugins::AnswerScheduler scheduler_;
};

}  // namespace vendor
