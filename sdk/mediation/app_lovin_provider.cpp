// The mediation provider.
//
// [SECTION] Start and consent
// [SECTION] Interstitials
// [SECTION] Rewarded videos
// [SECTION] Banner
// [SECTION] Impression revenue
#include "sdk/mediation/app_lovin_provider.h"

#include <cmath>
#include <exception>
#include <utility>

#include "framework/adapters/i_firebase_remote_config_service.h"
#include "framework/adapters/i_firebase_service.h"
#include "framework/core/culture_info.h"
#include "framework/core/services/core.h"
#include "framework/logging/log.h"
#include "framework/privacy/i_consent_service.h"
#include "platform/android/android_java.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/vendor/attribution_sdk.h"
#include "platform/vendor/mediation_sdk.h"
#include "platform/vendor/social_sdk.h"
#include "sdk/mediation/i_ads_facade.h"

namespace {

using vendor::MediationAdInfo;
using vendor::MediationCallbacks;
using vendor::MediationErrorInfo;
using vendor::MediationReward;
using vendor::MediationSdk;

}  // namespace

// Subscribes the handler to one SDK event and queues the matching unsubscribe for OnDestroy. The
// queued lambda holds a reference to `event`, so only an event that outlives the provider may be
// passed.
template <class... Args, class Handler>
void AppLovinProvider::Listen(base::Event<Args...>& event, Handler handler) {
  // The SDK's events are class-wide; the handler finds the provider through its handle, so
  // a callback raised while the provider is being destroyed finds nothing.
  const base::Subscription id = event.Subscribe([self = engine::Ref<AppLovinProvider>(this), handler](Args... args) {
    if (AppLovinProvider* provider = self.Get()) handler(*provider, args...);
  });
  unsubscribe_.push_back([&event, id] { event.Unsubscribe(id); });
}

void AppLovinProvider::OnDestroy() {
  // The list is emptied before it is run, so each subscription is removed once even if OnDestroy
  // were entered again.
  for (auto& unsubscribe : std::exchange(unsubscribe_, {})) unsubscribe();
}

bool AppLovinProvider::SdkInitialized() const { return MediationSdk::IsInitialized(); }

// Only warns: the callers go on with their load or show whatever the status is. A missing consent
// service counts as Unknown and therefore warns too.
void AppLovinProvider::WarnWithoutAdvertisingConsent() const {
  using Pellago::Privacy::ConsentStatus;
  using Pellago::Privacy::ConsentType;
  auto consentService = Pellago::Core::GetService<Pellago::Privacy::IConsentService>();
  const ConsentStatus status =
      consentService ? consentService->GetConsentStatus(ConsentType::AdvertisingIdentifier) : ConsentStatus::Unknown;
  if (status != ConsentStatus::Granted) engine::Debug::LogWarning("Advertising identifier consent not granted!");
}

void AppLovinProvider::DropLate(const char* what) const {
  Pellago::Log::InfoFormat("AppLovinProvider :: '{0}' came for no show that is still open; dropped.", what);
}

// Seconds to wait after a run of failed loads, doubling with every second failure: 1 gives about
// 1.41, 2 gives 2, 4 gives 4 and 10 gives 32.
float AppLovinProvider::RetryDelay(float failures) { return std::pow(2.0f, failures * 0.5f); }

engine::Routine AppLovinProvider::RetryAfter(float seconds, bool interstitial) {
  // Real time, so a paused or slowed game clock does not hold up the retry.
  co_await engine::WaitSecondsRealtime{seconds};
  if (interstitial)
    CacheInterstitial();
  else
    LoadRewardedAd();
}

//--------------------------------------------------------------------------------------------
// [SECTION] Start and consent
//--------------------------------------------------------------------------------------------

void AppLovinProvider::Initialize(bool autoInterstitialCaching) {
  engine::Debug::Log("START Init AppLovin");
  ++initializeCount_;
  engine::GameObject* trackerObject = engine::GameObject::Create("AdImpressionTracker", transform());
  AdImpressionTracker* tracker = trackerObject->AddComponent<AdImpressionTracker>();
  impressionTracker = tracker;
  // The stored total is read before the SDK starts, so no paid impression can be added to a total
  // that a later read would replace.
  tracker->Initialize();
  this->autoInterstitialCaching = autoInterstitialCaching;

  // The unit ids have to be known before InitializeSdk: the callbacks compare incoming ids with
  // them, and the first loads use them.
  IAdsFacade& facade = IAdsFacade::Current();
  const std::string sdkKey = facade.GetLocalParameter("AppLovin_id");
  videoId = facade.GetLocalParameter("applovin_video_id");
  interstitialId = facade.GetLocalParameter("applovin_interstitial_id");
  bannerId = facade.GetLocalParameter("applovin_banner_id");

  // Sends the current choice to the SDK ahead of its start, so it does not begin without one.
  ChangeConsent(consent);
  MediationSdk::SetUserId(vendor::AttributionSdk::GetDeviceId());

  // Subscribed for the first initialisation only; OnSdkInitializedEvent removes it.
  const base::Subscription id =
      MediationCallbacks::SdkInitialized.Subscribe([self = engine::Ref<AppLovinProvider>(this)](
                                                       const vendor::MediationSdkConfiguration& configuration) {
        if (AppLovinProvider* provider = self.Get()) provider->OnSdkInitializedEvent(configuration);
      });
  // The subscription stays in place until OnDestroy; if the event is raised again before then,
  // `sdkStarted_` makes the handler return at once.
  unsubscribe_.push_back([id] { MediationCallbacks::SdkInitialized.Unsubscribe(id); });
  MediationSdk::SetSdkKey(sdkKey);
  MediationSdk::InitializeSdk();
  engine::Debug::Log("END Init AppLivin");
}

// One flag drives two opposite settings of the mediation SDK: true sends "has consent" as true and
// "do not sell" as false, and false sends the reverse.
void AppLovinProvider::ChangeConsent(bool changeConsent) {
  if (changeConsent) {
    // The social network's ad network hears the same choice: no limited data use.
    try {
      android::AndroidJavaObject options("java.util.ArrayList");
      android::AndroidJavaClass settings(vendor::SocialSdk::AdNetworkSettingsClass);
      settings.CallStatic("setDataProcessingOptions", options, 0, 0);
    } catch (const android::AndroidJavaException& error) {
      // A Java failure is logged and goes no further, so the choice still reaches the mediation
      // SDK below.
      Pellago::Log::WarningFormat("AppLovinProvider :: the ad network's data-processing options were not sent: {0}",
                                  error.what());
    }
  }
  consent = changeConsent;
  MediationSdk::SetHasUserConsent(consent);
  MediationSdk::SetDoNotSell(!consent);
}

void AppLovinProvider::OnSdkInitializedEvent(const vendor::MediationSdkConfiguration& /*configuration*/) {
  // Only the first initialisation starts the loading (the event is class-wide, and another
  // start of the SDK would raise it again).
  if (sdkStarted_) return;
  // Set before the listeners are attached. Running the rest twice would subscribe every handler
  // again and count each paid impression double.
  sdkStarted_ = true;
  // Revenue is taken from four ad formats without comparing unit ids, unlike the handlers attached
  // by the two Initialize methods below.
  for (vendor::MediationAdCallbacks* events :
       {&MediationCallbacks::Interstitial(), &MediationCallbacks::Rewarded(), &MediationCallbacks::Banner(),
        &MediationCallbacks::RewardedInterstitial()})
    Listen(events->RevenuePaid, [](AppLovinProvider& p, const std::string& adUnitId, const MediationAdInfo& info) {
      p.ImpressionSuccessEvent(adUnitId, info);
    });
  InitializeRewardedAds();
  InitializeInterstitialAds();
}

//--------------------------------------------------------------------------------------------
// [SECTION] Interstitials
//--------------------------------------------------------------------------------------------

void AppLovinProvider::InitializeInterstitialAds() {
  vendor::MediationAdCallbacks& events = MediationCallbacks::Interstitial();
  // Adapts a member function without arguments to events of different signatures: `auto&&...`
  // takes whatever follows the unit id and drops it. Callbacks for another interstitial unit are
  // ignored.
  auto mine = [](void (AppLovinProvider::*handler)()) {
    return [handler](AppLovinProvider& p, const std::string& adUnitId, auto&&...) {
      if (adUnitId == p.interstitialId) (p.*handler)();
    };
  };
  Listen(events.Loaded, mine(&AppLovinProvider::OnInterstitialLoaded));
  Listen(events.LoadFailed, mine(&AppLovinProvider::OnInterstitialLoadFailed));
  Listen(events.DisplayFailed, mine(&AppLovinProvider::OnInterstitialDisplayFailed));
  Listen(events.Hidden, mine(&AppLovinProvider::OnInterstitialHidden));
  Listen(events.Displayed, mine(&AppLovinProvider::OnInterstitialDisplayed));
  Listen(events.Clicked, mine(&AppLovinProvider::OnInterstitialClicked));
  // Comes after the listeners, so the result of this first load cannot be missed.
  if (autoInterstitialCaching) CacheInterstitial();
}

// Before the SDK is initialised the request is dropped, not queued; with automatic caching on,
// OnSdkInitializedEvent leads to the first load instead.
void AppLovinProvider::CacheInterstitial() {
  WarnWithoutAdvertisingConsent();
  if (SdkInitialized()) LoadInterstitial();
}

void AppLovinProvider::LoadInterstitial() {
  MediationSdk::LoadInterstitial(interstitialId);
  GetInterstitialRequestEvent();
}

// Loads only when automatic caching is off, since InitializeInterstitialAds starts the loading
// when it is on.
void AppLovinProvider::StartCachingInterstitial() {
  WarnWithoutAdvertisingConsent();
  if (!autoInterstitialCaching) CacheInterstitial();
}

// The placement plays no part in the answer, because readiness belongs to the ad unit.
bool AppLovinProvider::IsInterstitialReady(const std::string& /*placement*/) {
  WarnWithoutAdvertisingConsent();
  return SdkInitialized() && MediationSdk::IsInterstitialReady(interstitialId);
}

// Returns without raising an event when nothing can be shown, whereas ShowVideo reports a failure
// in that case.
void AppLovinProvider::ShowAdWithLocation(const std::string& placement) {
  WarnWithoutAdvertisingConsent();
  if (!SdkInitialized() || !MediationSdk::IsInterstitialReady(interstitialId)) return;
  lastInterstitialPlacement = placement;
  // Opens a new show record before the SDK is called, so a callback raised from within
  // ShowInterstitial already finds an active show and is not dropped.
  interstitialShow_ = {true, false, false, interstitialShow_.number + 1};
  MediationSdk::ShowInterstitial(interstitialId, placement);
  isAdShow = true;
}

// A successful load ends the run of failures, so the next failure waits about 1.41 seconds again.
void AppLovinProvider::OnInterstitialLoaded() {
  retryInterstitialAttempt = 0;
  InterstitialCachedSuccessfulEvent();
}

void AppLovinProvider::OnInterstitialLoadFailed() {
  InterstitialCachedFailEvent();
  retryInterstitialAttempt += 1;
  StartCoroutine(RetryAfter(RetryDelay(retryInterstitialAttempt), true));
}

// Accepts one displayed callback per show and reports the placement remembered by
// ShowAdWithLocation, since the wrapper has dropped the callback's own data.
void AppLovinProvider::OnInterstitialDisplayed() {
  if (!interstitialShow_.active || interstitialShow_.displayed) return DropLate("interstitial displayed");
  interstitialShow_.displayed = true;
  InterstitialDisplayEvent(lastInterstitialPlacement);
}

void AppLovinProvider::OnInterstitialClicked() {
  if (!interstitialShow_.active) return DropLate("interstitial clicked");
  InterstitialClickedEvent();
}

// The show is closed before AdFailEvent is raised, so code reacting to the event no longer sees an
// open ad. A hidden callback that still follows is dropped.
void AppLovinProvider::OnInterstitialDisplayFailed() {
  if (!interstitialShow_.active) return DropLate("interstitial display failed");
  interstitialShow_.active = false;
  isAdShow = false;
  AdFailEvent();
  CacheInterstitial();
}

// Clearing `active` first means that a repeated hidden callback for the same show is dropped and
// EndOfAdEvent is raised once.
void AppLovinProvider::OnInterstitialHidden() {
  if (!interstitialShow_.active) return DropLate("interstitial hidden");
  interstitialShow_.active = false;
  isAdShow = false;
  EndOfAdEvent();
  CacheInterstitial();
}

//--------------------------------------------------------------------------------------------
// [SECTION] Rewarded videos
//--------------------------------------------------------------------------------------------

void AppLovinProvider::InitializeRewardedAds() {
  vendor::MediationAdCallbacks& events = MediationCallbacks::Rewarded();
  auto mine = [](void (AppLovinProvider::*handler)()) {
    return [handler](AppLovinProvider& p, const std::string& adUnitId, auto&&...) {
      if (adUnitId == p.videoId) (p.*handler)();
    };
  };
  Listen(events.Loaded, mine(&AppLovinProvider::OnRewardedLoaded));
  Listen(events.LoadFailed, mine(&AppLovinProvider::OnRewardedLoadFailed));
  Listen(events.DisplayFailed, mine(&AppLovinProvider::OnRewardedDisplayFailed));
  Listen(events.Displayed, mine(&AppLovinProvider::OnRewardedDisplayed));
  Listen(events.Clicked, mine(&AppLovinProvider::OnRewardedClicked));
  Listen(events.Hidden, mine(&AppLovinProvider::OnRewardedHidden));
  Listen(events.RewardReceived, mine(&AppLovinProvider::OnRewardReceived));
  // Unlike the interstitial, the first video is loaded whatever the automatic caching setting
  // says.
  LoadRewardedAd();
}

void AppLovinProvider::LoadRewardedAd() {
  GetVideoRequestEvent();
  MediationSdk::LoadRewardedAd(videoId);
}

void AppLovinProvider::CacheVideo(const std::string& /*variant*/) {
  WarnWithoutAdvertisingConsent();
  LoadRewardedAd();
}

bool AppLovinProvider::IsVideoAvailable(const std::string& /*placement*/) {
  WarnWithoutAdvertisingConsent();
  return SdkInitialized() && MediationSdk::IsRewardedAdReady(videoId);
}

void AppLovinProvider::ShowVideo(const std::string& placement) {
  WarnWithoutAdvertisingConsent();
  // A video still waiting for a late reward ends now, so that its outcome is not lost to
  // the new one.
  if (videoShow_.active && videoShow_.closing) EndVideo();
  // A video waiting in its grace time was ended just above, so `active` here means one that has
  // not been hidden yet; a second video is refused while it runs.
  if (!SdkInitialized() || !MediationSdk::IsRewardedAdReady(videoId) || videoShow_.active) {
    // The failure is reported at the end of the frame, so ShowVideo has returned to its caller
    // before VideoFailEvent is raised.
    StartCoroutine(FailVideoAtEndOfFrame());
    return;
  }
  lastVideoPlacement = placement;
  isVideoShowed = true;
  // A reward the SDK reported for an earlier video never counts for this one.
  wasRewarded = false;
  // The number rises by one with each show, which lets WaitBeforeEndVideo tell its own video from
  // a newer one. As with interstitials, the record is opened before the SDK call.
  videoShow_ = {true, false, false, videoShow_.number + 1};
  MediationSdk::ShowRewardedAd(videoId, placement);
}

engine::Routine AppLovinProvider::FailVideoAtEndOfFrame() {
  co_await engine::EndOfFrame{};
  VideoFailEvent(lastVideoPlacement);
}

void AppLovinProvider::OnRewardedLoaded() {
  retryAttempt = 0;
  VideoCachedSuccessfulEvent();
}

// Videos count their failures separately from interstitials, so trouble with one format does not
// lengthen the other's delay.
void AppLovinProvider::OnRewardedLoadFailed() {
  VideoCachedFailEvent();
  retryAttempt += 1;
  StartCoroutine(RetryAfter(RetryDelay(retryAttempt), false));
}

void AppLovinProvider::OnRewardedDisplayed() {
  if (!videoShow_.active || videoShow_.displayed) return DropLate("rewarded displayed");
  videoShow_.displayed = true;
  VideoDisplayEvent(lastVideoPlacement);
}

void AppLovinProvider::OnRewardedClicked() {
  if (!videoShow_.active) return DropLate("rewarded clicked");
  VideoClickEvent();
}

// Only notes the reward; EndVideo decides the outcome. The callback may therefore come before the
// hidden callback or during the grace time after it.
void AppLovinProvider::OnRewardReceived() {
  if (!videoShow_.active) return DropLate("reward received");
  wasRewarded = true;
}

void AppLovinProvider::OnRewardedDisplayFailed() {
  // Once closed, only a reward can still change how the video ended.
  if (!videoShow_.active || videoShow_.closing) return DropLate("rewarded display failed");
  // Reports the failure directly instead of through EndVideo, so neither success nor cancellation
  // follows for this show. Any reward already noted is discarded.
  videoShow_.active = false;
  wasRewarded = false;
  VideoFailEvent(lastVideoPlacement);
  isVideoShowed = false;
  LoadRewardedAd();
}

void AppLovinProvider::OnRewardedHidden() {
  if (!videoShow_.active || videoShow_.closing) return DropLate("rewarded hidden");
  // `active` stays true through the grace time so that a late reward is still accepted, while
  // `closing` turns away a second hidden callback or a late display failure.
  videoShow_.closing = true;
  StartCoroutine(WaitBeforeEndVideo(videoShow_.number));
  isVideoShowed = false;
  // The next video starts loading at once, without waiting for the outcome of this one.
  LoadRewardedAd();
}

// Takes the show number by value because `videoShow_` may describe another video after the wait.
// If video 5 is closing and ShowVideo starts video 6, the timer of 5 finds 6 and does nothing. If
// 5 was ended but no new one could start, the number still matches and `active` being false stops
// a second outcome.
engine::Routine AppLovinProvider::WaitBeforeEndVideo(std::uint64_t show) {
  co_await engine::WaitSecondsRealtime{RewardGraceSeconds};
  // A new show may have ended this one already.
  if (videoShow_.number == show && videoShow_.active) EndVideo();
}

// Reached from the grace timer or from ShowVideo. The record is closed and the reward taken out
// before an event is raised, so a listener that asks for another video at once finds no show open
// and no old reward.
void AppLovinProvider::EndVideo() {
  videoShow_.active = false;
  videoShow_.closing = false;
  const bool rewarded = std::exchange(wasRewarded, false);
  if (rewarded)
    VideoSuccessEvent();
  else
    VideoCaneceledEvent();
}

//--------------------------------------------------------------------------------------------
// [SECTION] Banner
//--------------------------------------------------------------------------------------------

void AppLovinProvider::ShowBanner() {
  WarnWithoutAdvertisingConsent();
  if (!SdkInitialized()) return;
  BannerShowEvent();
  // Creation and subscription happen once; later calls only show the existing banner. Subscribing
  // on each call would report one click several times.
  if (!isBannerCreated) {
    vendor::MediationAdCallbacks& events = MediationCallbacks::Banner();
    Listen(events.Clicked, [](AppLovinProvider& p, const std::string& adUnitId, const MediationAdInfo&) {
      p.ClickOnBannerEvent(adUnitId);
    });
    // A banner that fails to load is retried by the SDK itself; nothing to do here.
    Listen(events.LoadFailed, [](AppLovinProvider&, const std::string&, const MediationErrorInfo&) {});
    MediationSdk::CreateBanner(bannerId, vendor::BannerPosition::BottomCenter);
    isBannerCreated = true;
  }
  MediationSdk::ShowBanner(bannerId);
}

void AppLovinProvider::HideBanner() {
  WarnWithoutAdvertisingConsent();
  if (!SdkInitialized()) return;
  // The banner is hidden, not destroyed, and `isBannerCreated` stays true, so ShowBanner can bring
  // it back without creating it again.
  MediationSdk::HideBanner(bannerId);
  BannerHideEvent();
}

//--------------------------------------------------------------------------------------------
// [SECTION] Impression revenue
//--------------------------------------------------------------------------------------------

void AppLovinProvider::ImpressionSuccessEvent(const std::string& adUnitId, const MediationAdInfo& adInfo) {
  // One paid impression goes to the lifetime total, analytics, the attribution SDK and the social
  // SDK, in that order. The early returns further down concern the social SDK alone, so a receiver
  // added after them would be skipped along with it.
  const ImpressionRecord record = {{"adUnitId", adUnitId},
                                   {"networkName", adInfo.networkName},
                                   {"creativeIdentifier", adInfo.creativeIdentifier},
                                   {"placement", adInfo.placement},
                                   {"revenue", adInfo.revenue}};
  // Only the exact text "TRUE" keeps the impression out of the lifetime total; "true" does not.
  // The other receivers are not affected by this parameter.
  if (IAdsFacade::Current().GetParameter("Velkor_DISABLE_SENDING_IMPRESSION_DATA_IS") != "TRUE")
    if (AdImpressionTracker* tracker = impressionTracker.Get())
      tracker->TrackImpression(&record, AdMediationName, adInfo.revenue);

  if (auto analytics = Pellago::Core::GetService<Pellago::Firebase::IFirebaseService>())
    analytics->LogEvent("ad_impression", {{"ad_platform", std::string("appLovinMAX")},
                                          {"ad_source", adInfo.networkName},
                                          {"ad_format", adInfo.placement},
                                          {"ad_unit_name", adUnitId},
                                          {"currency", std::string("USD")},
                                          {"value", adInfo.revenue}});

  vendor::AdRevenueModule::LogAdRevenue(adInfo.networkName, AdRevenueMediationNetwork, adInfo.revenue, "USD",
                                        {{"ad_format", adInfo.placement}, {"ad_unit_name", adUnitId}});

  auto remote = Pellago::Core::GetService<Pellago::Firebase::IFirebaseRemoteConfigService>();
  if (!remote || !remote->IsRemoteConfigLoaded()) return;
  // Held in a local map, so the iterator found next stays valid through the checks below.
  const std::map<std::string, std::string> values = remote->RemoteConfig();
  auto tracking = values.find("FB_TRACKING_IMPRESSION");
  if (tracking == values.end()) return;
  // Upper-cased first, so "true" and "True" switch this on as well, unlike the exact comparison
  // above. A missing key leaves it off.
  if (Pellago::Utility::CultureInfo::InvariantCulture().ToUpper(tracking->second) != "TRUE") return;
  if (!vendor::SocialSdk::IsInitialized()) return;
  vendor::SocialSdk::LogPurchase(static_cast<float>(adInfo.revenue), "USD",
                                 {{"ad_platform", "appLovinMAX"},
                                  {"ad_source", adInfo.networkName},
                                  {"ad_format", adInfo.placement},
                                  {"ad_unit_name", adUnitId}});
}
