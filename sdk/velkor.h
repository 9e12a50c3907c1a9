// Velkor: the publisher SDK's single entry point inside the game.
//
//   Velkor::StartVelkor();                        // once the framework is up
//   std::string interval = Velkor::GetParameter("BannerRefreshTime");
//   Velkor::InitializationStartEvent.Subscribe([] { ... });
//
// StartVelkor creates the facade on a scene object "Velkor" that survives scene loads, with
// its components on child objects named after them (the mechanisms, the analytics tracker,
// the device queries), reads the local configuration "Android/AndroidConfiguration" (a
// property list whose root is a dictionary), remembers the first-session and no-ads flags,
// and runs its provider gate (CheckAndInitProviders) at the end of start-up, when the
// framework is initialised, on every consent change and when the social SDK has started:
//
//   consent      the Analytics consent must be answered (granted or denied); until then
//                nothing of the ad chain starts
//   attribution  then the attribution provider starts (AppsFlyerProvider)
//   social SDK   its initialisation is requested on the first pass
//   mediation    scheduled once the attribution provider exists; it waits for the remote
//                configuration with "initialize_after_remote_config", one frame, in the
//                first session with "wait_for_deeplink" the deep-link wait (6 s by default),
//                and with "wait_for_deeplink" the attribution outcome; then InitAds creates
//                the mediation provider, once, and hands it to the mechanisms.
//
// Progress() tells how far the gate has come and what holds it.
//
// Parameters: GetParameter answers the remote value when it is not empty, else the local
// one. Local values are used in their text form: a string unchanged, a number in decimal, a
// boolean "True"/"False" (so flags are stored as strings), a date in ISO 8601 (UTC), data in
// base64; an array or a dictionary reads as the empty text.
//
// A configuration that is missing, is no property list or has no dictionary root gives one
// error line and an empty configuration; each missing required key ("AppsFlyer_appId",
// "AppsFlyer_devKey", "Facebook_appId") one error line naming it. Start-up goes on either
// way: the SDKs are then given the empty text. Key values are never logged.
//
// Once the facade's object is destroyed the facade is gone for the run: it is not created
// again and every query answers false or the empty text.
//
// Threads: main thread only. Consent and remote-configuration events raised on a plugin
// thread are taken to the main thread before the facade acts on them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/event.h"
#include "base/task.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/ref.h"
#include "platform/plist/property_list.h"
#include "sdk/apps_flyer_provider.h"
#include "sdk/mediation/i_ads_provider.h"

namespace Pellago::Privacy {
class IConsentService;
}
namespace Pellago::Firebase {
class IFirebaseRemoteConfigService;
}

class AnalyticsTracker;
class AppLovinProvider;
class DeviceRegionMechanism;
class IAdsProvider;
class InterstitialMechanism;
class RewardedMechanism;
class WhitelistMechanism;

class Velkor : public engine::Behaviour {
 public:
  // The two-letter tag of the mediation provider.
  static constexpr const char* providerTag = "AL";
  static constexpr const char* UndefinedConsentMessage = "Consent is undefined! Configure the Consent Config Node.";
  // The mediation provider's type: the name of its child object and component.
  static constexpr const char* mediationProvider = "AppLovinProvider";
  static constexpr const char* ConfigurationResource = "Android/AndroidConfiguration";
  static constexpr float DefaultDeeplinkWaitSeconds = 6.0f;
  // How long the start waits for the remote configuration with "initialize_after_remote_config"
  // before it goes on without it (seconds of real time).
  static constexpr float RemoteConfigWaitSeconds = 10.0f;

  static inline base::Event<> InitializationStartEvent;
  static inline base::Event<const ConversionDataMap&> ReceivedConversionData;
  static inline base::Event<> BackFromBackgroundEvent;
  static inline base::Event<> FbInitComplete;
  // The ad events; what each means is the ad API's.
  static inline base::Event<> VideoSuccessEvent;
  static inline base::Event<> VideoFailEvent;
  static inline base::Event<> VideoCancelEvent;
  static inline base::Event<> VideoDisplayEvent;
  static inline base::Event<> VideoClickEvent;
  static inline base::Event<> InterstitialCloseEvent;
  static inline base::Event<> InterstitialDisplayEvent;
  static inline base::Event<> InterstitialClickEvent;
  static inline base::Event<> InterstitialFailEvent;
  static inline base::Event<> BannerDisplayEvent;
  // The ten ad events with their names, in the order above.
  struct NamedAdEvent {
    const char* name;
    base::Event<>* event;
  };
  static std::span<const NamedAdEvent> AdEvents();

  // Starts the SDK; nothing when the facade was destroyed, the application is not running
  // as a game, or the facade exists.
  static void StartVelkor();
  // The facade, started on first use; nullptr once it was destroyed.
  static Velkor* Instance();
  // The facade when it exists, without starting it (for reports); nullptr otherwise.
  static Velkor* Existing() { return wasDestroyed ? nullptr : instance.Get(); }
  // Ad initialisation has started.
  static bool InitializationComplete() { return initializationComplete; }

  // The local value in its text form; reading it starts the SDK as Instance() does. The
  // empty text once the facade was destroyed, without a configuration or for a missing key.
  static std::string GetLocalParameter(const std::string& key);
  // The remote value; the empty text without the remote-configuration service, before it
  // loaded, for a missing key, or once the facade was destroyed.
  static std::string GetRemoteParameter(const std::string& key);
  // The remote value when it is not empty, else the local one.
  static std::string GetParameter(const std::string& key);
  static std::string GetAppId();
  // The device's country in two letters (see device_region_mechanism.h); starts the SDK as
  // Instance() does; the empty text once the facade was destroyed.
  static std::string GetDeviceRegion();
  // Asks the consent service for PrivacyPolicy and Analytics together; completes when the
  // view has finished, faulted when the request fails or there is no consent service.
  static base::Task<> ShowConsent();

  // The ad API (velkor_ads.cpp). Each call is forwarded to the mechanism that decides it;
  // the facade adds the no-ads rule, the consent warning, the banner hand-off around
  // full-screen adverts and the analytics tracking. These never start the SDK: without a
  // facade, or once it was destroyed, queries answer false and the other calls do nothing.
  static bool IsInterstitialReady(const std::string& placement);
  // Nothing at all under no-ads. A ready interstitial first sends the banner out of the way.
  static void ShowInterstitial(const std::string& placement);
  // With "manual_interstitial_caching": loads an interstitial (not under no-ads).
  static void StartCachingInterstitial();
  static bool IsRewardedReady(const std::string& placement, bool withCP);
  // Rewarded adverts are shown under no-ads too.
  static void ShowRewarded(const std::string& placement);
  static bool IsRewardedShowed();
  static void ShowBanner();
  // A hide by the game (the banner does not come back after full-screen adverts).
  static void HideBanner();
  // Switches interstitials and banners off for this run, and with `pernament` for good (the
  // preference "Velkor_NO_ADS"). Starts the SDK when needed.
  static void DisableAds(bool pernament);
  // The first switch into review mode of a run asks for the advertising-identifier consent,
  // unless "Velkor_SHOW_IDFA_POPUP" is "FALSE" (in any case) or it was denied.
  static void SetReviewMode(bool reviewMode);
  static void TrackNoRewardedVideo(const std::string& placement);
  // Opens the device's Wi-Fi settings through the current activity; a failure of the Java
  // bridge reaches the caller (android::AndroidJavaException, std::logic_error).
  static void ShowWifiSettings();
  // Logs UndefinedConsentMessage as a warning while the PrivacyPolicy or the
  // AdvertisingIdentifier consent is unknown.
  static void CheckIfConsentDefined();

  // How far the provider gate has come.
  struct GateProgress {
    bool consentAnswered = false;      // the Analytics consent is granted or denied
    bool attributionStarted = false;   // the attribution provider exists
    bool socialSdkRequested = false;   // its initialisation was asked for
    bool socialSdkInitialized = false;
    bool mediationScheduled = false;   // adsInitialized
    bool mediationStarted = false;     // InitAds created the provider
    std::string heldBy;                // what the mediation start waits for; empty once started
  };
  GateProgress Progress() const;

  // The components the facade made (nullptr before they exist).
  AnalyticsTracker* Tracker() const;
  AppsFlyerProvider* AppsFlyer() const { return appsFlyer.Get(); }
  IAdsProvider* AdsProvider() const;
  InterstitialMechanism* Interstitials() const;
  RewardedMechanism* Rewarded() const;
  WhitelistMechanism* Whitelist() const;
  DeviceRegionMechanism* DeviceRegion() const;
  bool IsFirstSession() const { return isFirstSession; }
  bool NoAds() const { return noAds; }
  bool ReviewPopupShowed() const { return reviewPopupShowed; }
  // The local configuration as read; empty when there is none.
  const plist::Value::Dictionary& Configuration() const { return configuration; }

  // Forgets the facade of an earlier engine, so that a new one can start. Tests only.
  static void ResetForTests();

 protected:
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  enum class Hold { None, RemoteConfig, EndOfFrame, DeeplinkWait, ConversionData };

  // Runs `work` with the live facade on the main thread: at once when called there, else at
  // the next pump. The framework's services may raise their events on a plugin thread.
  static void WithFacadeOnMainThread(std::function<void(Velkor&)> work);

  // Start-up.
  void LoadConfiguration();
  template <class T>
  T* CreateChild(const char* name);
  void InitWhitelist();
  void InitDeviceRegion();
  void InitTesterGUI();
  void InitBannerMechanism();
  void InitAppsFlyer();

  // The framework and its services.
  void OnCoreInitialization();
  void OnCoreDeinitialization();
  void OnFirebaseRemoteConfigInitializedSuccessfulEvent();
  void SubscribeConsent();

  // The gate.
  void CheckAndInitProviders();
  bool CheckIfIdfaReady() const;
  void OnFbInitComplete();
  void SetCCPA();
  void FollowRemoteConfigLoads(const std::shared_ptr<Pellago::Firebase::IFirebaseRemoteConfigService>& remote);
  void StopFollowingRemoteConfig();
  void WaitForFetchSuccessfulConfig();
  void WaitForFetchFailConfig();
  void ReleaseRemoteConfigWait();
  engine::Routine RemoteConfigWaitTimeout();
  engine::Routine WaitBeforeInitAdsProvider();
  bool ShouldWaitBeforeIS(float& waitTime) const;
  void InitAds();
  void CreateProviderObject();
  void SetAdEvents();
  void OnReceivedConversionData();
  void OnBackFromBackgroundEvent();
  void TesterGUIFetched(bool succeeded);
  static base::Task<> ShowIdfaPopupInReview();
  void UnsubscribeAll();

  // Local values by key: the text form, and whether the key is there.
  std::optional<std::string> LocalValue(const std::string& key) const;
  // A required key, read directly (its absence was reported when the file was read).
  std::string RequiredLocalValue(const std::string& key) const;
  bool LocalFlag(const std::string& key) const;

  static inline bool wasDestroyed = false;
  static inline engine::Ref<Velkor> instance;
  static inline bool initializationComplete = false;

  bool isPaused = false;
  plist::Value::Dictionary configuration;
  AdsProviderRef adsProvider;
  engine::Ref<AppsFlyerProvider> appsFlyer;
  engine::Ref<AnalyticsTracker> analyticsTracker;
  engine::Ref<WhitelistMechanism> whitelistMechanism;
  engine::Ref<DeviceRegionMechanism> deviceRegionMechanism;
  bool isFirstSession = false;
  bool noAds = false;
  bool shouldWaitForAttPopup = false;  // never set on this platform
  bool adsInitialized = false;
  engine::Ref<InterstitialMechanism> interstitialMechanism;
  engine::Ref<RewardedMechanism> rewardedMechanism;
  bool isFbCcpaSet = false;
  bool reviewPopupShowed = false;
  bool isFbInitStarted = false;

  Hold hold_ = Hold::None;
  float deeplinkWait_ = 0.0f;
  // Subscriptions to remove: on other objects' events, with how to remove each.
  struct Subscribed {
    std::function<void()> unsubscribe;
  };
  std::vector<Subscribed> consentSubscriptions_;
  std::vector<Subscribed> subscriptions_;
  std::optional<Subscribed> remoteConfigInitialized_;
  std::vector<Subscribed> remoteConfigWait_;
  std::weak_ptr<Pellago::Firebase::IFirebaseRemoteConfigService> followedRemoteConfig_;
  bool remoteConfigFinished_ = false;  // a load succeeded or failed since the framework start
  std::vector<Subscribed> testerGuiWait_;
  std::optional<Subscribed> conversionWait_;
};
