// The SDK facade's ad API: what the game asks of adverts, review mode, the Wi-Fi settings and
// the device's country.
//
// Each ad call is forwarded to the mechanism that owns the decision. The facade adds four
// rules of its own:
//   consent warning  the readiness checks and the show calls (not the hide) warn while the
//                    PrivacyPolicy or the AdvertisingIdentifier consent is unknown, and go on;
//   no-ads           interstitials and banners are switched off (rewarded adverts are not);
//   banner hand-off  just before a ready full-screen advert is shown the banner mechanism is
//                    told, so the banner gets out of its way (it comes back on the outcome);
//   analytics        the event wiring of velkor.cpp tracks displays, fills and failures.
// A call is unavailable when there is no facade (these calls never start one), it was
// destroyed, or the mechanism it needs is missing: queries answer false, the rest does
// nothing.
#include <exception>

#include "framework/core/culture_info.h"
#include "framework/core/services/core.h"
#include "framework/logging/log.h"
#include "framework/privacy/i_consent_service.h"
#include "platform/android/android_java.h"
#include "platform/engine/debug.h"
#include "platform/engine/player_prefs.h"
#include "sdk/analytics_tracker.h"
#include "sdk/device_region_mechanism.h"
#include "sdk/mediation/banner_mechanism.h"
#include "sdk/mediation/interstitial_mechanism.h"
#include "sdk/mediation/rewarded_mechanism.h"
#include "sdk/velkor.h"
#include "sdk/whitelist_mechanism.h"

namespace {

using Pellago::Privacy::ConsentStatus;
using Pellago::Privacy::ConsentType;
using Pellago::Privacy::IConsentService;

std::shared_ptr<IConsentService> ConsentService() { return Pellago::Core::GetService<IConsentService>(); }

}  // namespace

std::span<const Velkor::NamedAdEvent> Velkor::AdEvents() {
  static const NamedAdEvent kEvents[] = {
      {"VideoSuccessEvent", &VideoSuccessEvent},
      {"VideoFailEvent", &VideoFailEvent},
      {"VideoCancelEvent", &VideoCancelEvent},
      {"VideoDisplayEvent", &VideoDisplayEvent},
      {"VideoClickEvent", &VideoClickEvent},
      {"InterstitialCloseEvent", &InterstitialCloseEvent},
      {"InterstitialDisplayEvent", &InterstitialDisplayEvent},
      {"InterstitialClickEvent", &InterstitialClickEvent},
      {"InterstitialFailEvent", &InterstitialFailEvent},
      {"BannerDisplayEvent", &BannerDisplayEvent},
  };
  return kEvents;
}

void Velkor::CheckIfConsentDefined() {
  std::shared_ptr<IConsentService> consent = ConsentService();
  if (!consent) return;
  if (consent->GetConsentStatus(ConsentType::PrivacyPolicy) == ConsentStatus::Unknown ||
      consent->GetConsentStatus(ConsentType::AdvertisingIdentifier) == ConsentStatus::Unknown)
    Pellago::Log::Warning(UndefinedConsentMessage);
}

//--------------------------------------------------------------------------------------------
// Interstitials
//--------------------------------------------------------------------------------------------

bool Velkor::IsInterstitialReady(const std::string& placement) {
  CheckIfConsentDefined();
  Velkor* facade = Existing();
  InterstitialMechanism* mechanism = facade != nullptr ? facade->interstitialMechanism.Get() : nullptr;
  return mechanism != nullptr && mechanism->IsInterstitialReady(placement);
}

void Velkor::ShowInterstitial(const std::string& placement) {
  CheckIfConsentDefined();
  Velkor* facade = Existing();
  if (facade == nullptr || facade->noAds) return;
  InterstitialMechanism* mechanism = facade->interstitialMechanism.Get();
  if (mechanism == nullptr) return;
  if (mechanism->IsInterstitialReady(placement))
    if (BannerMechanism* banner = BannerMechanism::Instance()) banner->FullscreenAdShowed();
  mechanism->ShowInterstitial(placement);
}

void Velkor::StartCachingInterstitial() {
  Velkor* facade = Existing();
  if (facade == nullptr || facade->noAds) return;
  if (IAdsProvider* provider = facade->adsProvider.Get()) provider->StartCachingInterstitial();
}

//--------------------------------------------------------------------------------------------
// Rewarded adverts
//--------------------------------------------------------------------------------------------

bool Velkor::IsRewardedReady(const std::string& placement, bool withCP) {
  CheckIfConsentDefined();
  Velkor* facade = Existing();
  RewardedMechanism* mechanism = facade != nullptr ? facade->rewardedMechanism.Get() : nullptr;
  return mechanism != nullptr && mechanism->IsRewardedReady(placement, withCP);
}

void Velkor::ShowRewarded(const std::string& placement) {
  CheckIfConsentDefined();
  Velkor* facade = Existing();
  RewardedMechanism* mechanism = facade != nullptr ? facade->rewardedMechanism.Get() : nullptr;
  if (mechanism == nullptr) return;
  if (mechanism->IsRewardedReady(placement, true))
    if (BannerMechanism* banner = BannerMechanism::Instance()) banner->FullscreenAdShowed();
  mechanism->ShowRewarded(placement);
}

bool Velkor::IsRewardedShowed() {
  Velkor* facade = Existing();
  RewardedMechanism* mechanism = facade != nullptr ? facade->rewardedMechanism.Get() : nullptr;
  return mechanism != nullptr && mechanism->IsRewardedShowed();
}

void Velkor::TrackNoRewardedVideo(const std::string& placement) {
  Velkor* facade = Existing();
  if (AnalyticsTracker* tracker = facade != nullptr ? facade->analyticsTracker.Get() : nullptr)
    tracker->TrackAdFail(AdType::rewarded, placement);
}

//--------------------------------------------------------------------------------------------
// The banner and no-ads
//--------------------------------------------------------------------------------------------

void Velkor::ShowBanner() {
  CheckIfConsentDefined();
  Velkor* facade = Existing();
  if (facade == nullptr || facade->noAds) return;
  if (BannerMechanism* banner = BannerMechanism::Instance()) banner->ShowBanner();
}

// Under no-ads a banner that was up when adverts were switched off stays, until the banner
// mechanism takes it down for a full-screen advert.
void Velkor::HideBanner() {
  Velkor* facade = Existing();
  if (facade == nullptr || facade->noAds) return;
  if (BannerMechanism* banner = BannerMechanism::Instance()) banner->HideBanner(true);
}

void Velkor::DisableAds(bool pernament) {
  if (pernament) engine::PlayerPrefs::SetInt("Velkor_NO_ADS", 1);
  if (Velkor* facade = Instance()) facade->noAds = true;
}

//--------------------------------------------------------------------------------------------
// Review mode
//--------------------------------------------------------------------------------------------

void Velkor::SetReviewMode(bool reviewMode) {
  if (!reviewMode) return;
  Velkor* facade = Instance();
  if (facade == nullptr || facade->reviewPopupShowed) return;
  if (Pellago::Utility::CultureInfo::InvariantCulture().ToUpper(GetParameter("Velkor_SHOW_IDFA_POPUP")) == "FALSE") return;
  facade->reviewPopupShowed = true;
  ShowIdfaPopupInReview().Detach("Velkor::SetReviewMode");
}

base::Task<> Velkor::ShowIdfaPopupInReview() {
  try {
    std::shared_ptr<IConsentService> consent = ConsentService();
    if (!consent || consent->GetConsentStatus(ConsentType::AdvertisingIdentifier) == ConsentStatus::Denied) co_return;
    co_await consent->AskForConsentAsync(ConsentType::AdvertisingIdentifier);
  } catch (...) {
    // Review mode goes on without the answer; the reason is kept for whoever reads the log.
    engine::Debug::LogError("Error while showing popup");
    engine::Debug::LogException(std::current_exception());
  }
}

//--------------------------------------------------------------------------------------------
// The device
//--------------------------------------------------------------------------------------------

void Velkor::ShowWifiSettings() {
  // The handles release their Java objects when they go out of scope, a failed call included.
  android::AndroidJavaClass player{std::string(android::kPlayerClassName)};
  android::AndroidJavaObject activity = player.GetStatic<android::AndroidJavaObject>("currentActivity");
  android::AndroidJavaObject intent("android.content.Intent", std::string("android.settings.WIFI_SETTINGS"));
  activity.Call("startActivity", intent);
}

std::string Velkor::GetDeviceRegion() {
  Velkor* facade = Instance();
  DeviceRegionMechanism* region = facade != nullptr ? facade->deviceRegionMechanism.Get() : nullptr;
  return region != nullptr ? region->GetDeviceLocalization() : std::string();
}

WhitelistMechanism* Velkor::Whitelist() const { return whitelistMechanism.Get(); }
DeviceRegionMechanism* Velkor::DeviceRegion() const { return deviceRegionMechanism.Get(); }
