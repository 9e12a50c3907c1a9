// AppLovinProvider: the adapter to the ad-mediation SDK behind IAdsProvider.
//
// The facade creates exactly one, on its child object "AppLovinProvider", once its start-up
// gate has opened, sets its consent and starts it (Initialize). The provider then:
//   - starts the SDK with the local key "AppLovin_id" and the ad-unit ids
//     "applovin_video_id", "applovin_interstitial_id", "applovin_banner_id", the user id
//     being the attribution SDK's device id, and hands it the privacy choices (consent,
//     and do-not-sell as its opposite);
//   - once the SDK is initialised keeps one rewarded video loaded and, with automatic
//     caching, one interstitial; a failed load is retried after 2^(n/2) seconds of real time
//     for the n-th failure in a row (1.414 s, 2 s, 2.828 s, 4 s, ...), a success resets n;
//   - turns the SDK's callbacks into the contract's events; a rewarded video ends half a
//     second (real time) after its close with VideoSuccessEvent when the SDK reported the
//     reward before or within that half-second, else VideoCaneceledEvent;
//   - shows the bottom banner on request;
//   - reports each paid impression to analytics ("ad_impression"), to the attribution SDK's
//     ad-revenue module, to the social SDK when the remote "FB_TRACKING_IMPRESSION" says so,
//     and to the lifetime-revenue tracker (AdImpressionTracker, on its child object).
//
// One outcome per show. The SDK's callbacks may come late, twice, or out of order (a reward
// after the close, "hidden" twice, a display failure after the display). Each show of an
// interstitial ends with exactly one EndOfAdEvent or AdFailEvent, and each show of a rewarded
// video with exactly one of VideoSuccessEvent, VideoCaneceledEvent and VideoFailEvent;
// anything the SDK reports for a show after its outcome is dropped with an info line, and a
// reward that comes after the outcome never counts for the next video.
//
// Threads: main thread only. The SDK's callbacks arrive through its bridge, which raises
// them on the main thread in the order the SDK sent them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/ref.h"
#include "platform/vendor/mediation_callbacks.h"
#include "sdk/mediation/ad_impression_tracker.h"
#include "sdk/mediation/i_ads_provider.h"

class AppLovinProvider : public engine::Behaviour, public IAdsProvider {
 public:
  // The mediation name handed to the impression tracker.
  static constexpr const char* AdMediationName = "AppLovinMAX";
  // The attribution ad-revenue module's code of this mediation SDK.
  static constexpr std::int32_t AdRevenueMediationNetwork = 3;
  // How long a closed rewarded video waits for a late reward (seconds of real time).
  static constexpr float RewardGraceSeconds = 0.5f;

  void Initialize(bool autoInterstitialCaching) override;
  void SetConsent(bool hasConsent) override { consent = hasConsent; }
  void StartCachingInterstitial() override;
  bool IsInterstitialReady(const std::string& placement) override;
  void ShowAdWithLocation(const std::string& placement) override;
  bool IsVideoAvailable(const std::string& placement) override;
  bool IsVideoShowed() override { return isVideoShowed; }
  void ShowVideo(const std::string& placement) override;
  void ShowBanner() override;
  void HideBanner() override;

  // Applies a consent change at once.
  void ChangeConsent(bool changeConsent);
  // Loads a rewarded video; the argument is ignored.
  void CacheVideo(const std::string& variant = {});
  void CacheInterstitial();

  // The delay before the next load after `failures` failures in a row, in seconds.
  static float RetryDelay(float failures);

  // What the facade gave it and what it holds.
  bool Consent() const { return consent; }
  bool AutoInterstitialCaching() const { return autoInterstitialCaching; }
  AdImpressionTracker* ImpressionTracker() const { return impressionTracker.Get(); }
  float RetryAttempt() const { return retryAttempt; }
  float RetryInterstitialAttempt() const { return retryInterstitialAttempt; }
  bool IsAdShow() const { return isAdShow; }
  bool IsBannerCreated() const { return isBannerCreated; }
  // How often Initialize ran; the facade starts a provider once.
  int InitializeCount() const { return initializeCount_; }

 protected:
  void OnDestroy() override;

 private:
  // One show and how far it came: the outcome is reported once.
  struct ShowState {
    bool active = false;       // shown and no outcome yet
    bool closing = false;      // rewarded: closed, waiting for a late reward
    bool displayed = false;    // its display was reported
    std::uint64_t number = 0;  // counts shows, so a stale wait knows it is stale
  };

  void OnSdkInitializedEvent(const vendor::MediationSdkConfiguration& configuration);
  void InitializeRewardedAds();
  void InitializeInterstitialAds();
  void LoadInterstitial();
  void LoadRewardedAd();
  void ImpressionSuccessEvent(const std::string& adUnitId, const vendor::MediationAdInfo& adInfo);
  void WarnWithoutAdvertisingConsent() const;
  bool SdkInitialized() const;

  // Interstitial callbacks.
  void OnInterstitialLoaded();
  void OnInterstitialLoadFailed();
  void OnInterstitialDisplayed();
  void OnInterstitialDisplayFailed();
  void OnInterstitialClicked();
  void OnInterstitialHidden();
  // Rewarded callbacks.
  void OnRewardedLoaded();
  void OnRewardedLoadFailed();
  void OnRewardedDisplayed();
  void OnRewardedDisplayFailed();
  void OnRewardedClicked();
  void OnRewardedHidden();
  void OnRewardReceived();

  engine::Routine RetryAfter(float seconds, bool interstitial);
  engine::Routine FailVideoAtEndOfFrame();
  engine::Routine WaitBeforeEndVideo(std::uint64_t show);
  // Reports the closed video's outcome: success when it was rewarded, else cancel.
  void EndVideo();
  // Logs that a callback came for a show that has its outcome, or for none.
  void DropLate(const char* what) const;

  // Subscribes `handler` to `event`, to be removed when the provider goes.
  template <class... Args, class Handler>
  void Listen(base::Event<Args...>& event, Handler handler);

  std::string videoId;
  bool isVideoShowed = false;
  std::string interstitialId;
  std::string bannerId;
  bool isBannerCreated = false;
  bool wasRewarded = false;
  bool autoInterstitialCaching = true;
  std::string lastVideoPlacement;
  std::string lastInterstitialPlacement;
  bool consent = false;
  engine::Ref<AdImpressionTracker> impressionTracker;
  float retryAttempt = 0;
  float retryInterstitialAttempt = 0;
  bool isAdShow = false;

  int initializeCount_ = 0;
  bool sdkStarted_ = false;
  ShowState interstitialShow_;
  ShowState videoShow_;
  std::vector<std::function<void()>> unsubscribe_;
};
