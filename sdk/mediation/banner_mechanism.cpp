// The banner mechanism: rotation over both sources and the full-screen hand-off.
#include "sdk/mediation/banner_mechanism.h"

#include <optional>
#include <string>
#include <utility>

#include "base/text.h"
#include "framework/core/thread_utility.h"
#include "platform/engine/debug.h"
#include "platform/engine/time.h"
#include "sdk/mediation/cross_promo_ads.h"
#include "sdk/mediation/i_ads_facade.h"
#include "sdk/mediation/why_no_ad.h"

using Pellago::CrossPromo::AdUnit;

// Each handler captures a Ref and checks it, so an event raised after this object is destroyed
// does nothing.
void BannerMechanism::Awake() {
  instance = this;
  IAdsFacade& facade = IAdsFacade::Current();
  const engine::Ref<BannerMechanism> self(this);
  for (base::Event<>* event : {&facade.InterstitialCloseEvent(), &facade.InterstitialFailEvent(),
                               &facade.VideoCancelEvent(), &facade.VideoFailEvent(), &facade.VideoSuccessEvent()}) {
    const base::Subscription id = event->Subscribe([self] {
      if (BannerMechanism* m = self.Get()) m->AfterFullscreenAd();
    });
    // The event pointer is kept until OnDestroy, so the facade's events must still exist then.
    unsubscribe_.push_back([event, id] { event->Unsubscribe(id); });
  }
}

void BannerMechanism::OnDestroy() {
  for (auto& unsubscribe : std::exchange(unsubscribe_, {})) unsubscribe();
  SetAdsProvider({});
  // Must run while the cross-promotion banner is still held, because it unsubscribes from that
  // banner's Shown.
  StopForwardingShown();
  if (std::shared_ptr<Pellago::CrossPromo::IAd> banner = std::exchange(currentlyDisplayedCrossPromoBanner, nullptr))
    banner->Destroy();
}

// Drops the old provider's subscription before adding the new one, so setting the same provider
// twice still leaves a single CatchBanner call; an empty ref only detaches.
void BannerMechanism::SetAdsProvider(AdsProviderRef provider) {
  if (IAdsProvider* previous = adsProvider.Get()) previous->BannerShowEvent.Unsubscribe(catchBanner_);
  adsProvider = provider;
  if (IAdsProvider* current = adsProvider.Get())
    catchBanner_ = current->BannerShowEvent.Subscribe([self = engine::Ref<BannerMechanism>(this)] {
      if (BannerMechanism* m = self.Get()) m->CatchBanner();
    });
}

//--------------------------------------------------------------------------------------------
// Showing and hiding
//--------------------------------------------------------------------------------------------

void BannerMechanism::ReadRefreshTime() {
  const std::string text = IAdsFacade::Current().GetParameter("BannerRefreshTime");
  if (text.empty()) {
    refreshTimer = DefaultRefreshSeconds;
  } else if (std::optional<float> seconds = base::ParseFloat(text)) {
    // The configuration's numbers are read in the invariant format ("." as separator).
    refreshTimer = *seconds;
  } else {
    engine::Debug::LogWarning("tavik banner time refresh parse error: '" + text + "' is not a decimal number");
  }
  // Also covers an unreadable text on the first show, when refreshTimer is still 0; once 30 has
  // been read, such a text leaves 30 in place.
  if (refreshTimer == 0) refreshTimer = DefaultRefreshSeconds;
}

void BannerMechanism::ReadInterval() {
  const std::string text = IAdsFacade::Current().GetParameter("TavikBannerInterval");
  if (text.empty()) {
    interval = 0;
  } else if (std::optional<std::int32_t> value = base::ParseInt32(text)) {
    interval = *value;
  } else {
    engine::Debug::LogWarning("jes banner config parse error: '" + text + "' is not a decimal integer");
    interval = 0;
  }
}

void BannerMechanism::ShowBanner() {
  if (!IAdsFacade::Current().InitializationComplete()) {
    LogWhyNoAd("banner", why_no_ad::NotInitialized);
    return;
  }
  if (bannerOnScreen) return;
  if (interstitialOnScreen) {
    LogWhyNoAd("banner", "a full-screen advert is on screen; it comes back after it");
    return;
  }
  // This clears bannerShouldBeShowed, so the flag must be set after it. It also runs before
  // ReadRefreshTime, so the held banner's time is compared with the previous period.
  HideBanner(true);
  bannerShouldBeShowed = true;
  ReadRefreshTime();
  timerRunning = true;
  timer = engine::Time::realtimeSinceStartup();
  ReadInterval();

  // count is the number of displays so far: with interval 3, the turns at count 0, 3 and 6 go to
  // cross-promotion. Testing interval > 0 first keeps the modulo from dividing by zero.
  if (interval > 0 && count % interval == 0) {
    tavikOnScreen = true;
    if (!currentlyDisplayedCrossPromoBanner) currentlyDisplayedCrossPromoBanner = ICrossPromoAds::Current().GetAd(AdUnit::Banner);
    if (currentlyDisplayedCrossPromoBanner) {
      // Subscribed before Show, so a Shown raised during that call is not missed.
      ForwardShown();
      currentlyDisplayedCrossPromoBanner->Show();
    } else {
      LogWhyNoAd("banner", std::string(why_no_ad::PacingInterval) + " (TavikBannerInterval = " + base::ToText(interval) +
                               ", display " + base::ToText(count + 1) + " is cross-promotion's); " +
                               std::string(why_no_ad::CrossPromotionNotAvailable) + " until the next rotation");
    }
    if (IAdsProvider* provider = adsProvider.Get()) provider->HideBanner();
    // Set even when no cross-promotion ad was available, so the empty turn counts and the rotation
    // moves on.
    bannerOnScreen = true;
    ++count;
    return;
  }

  if (IAdsProvider* provider = adsProvider.Get()) {
    provider->ShowBanner();
    bannerOnScreen = true;
    ++count;
    return;
  }
  LogWhyNoAd("banner", std::string(why_no_ad::ProviderMissing) + "; shown once it is set");
  // Later shows without a provider get here again, since bannerOnScreen stays false; the flag
  // keeps them from starting a second routine.
  if (!bannerQueued) {
    bannerQueued = true;
    StartCoroutine(BannerQueue());
  }
}

engine::Routine BannerMechanism::BannerQueue() {
  while (!adsProvider) co_await engine::WaitSecondsRealtime{1.0f};
  adsProvider->ShowBanner();
  bannerQueued = false;
}

void BannerMechanism::HideBanner(bool userAction) {
  // timer marks the start of this display. With a period of 20, a turn cut off at 12 seconds keeps
  // the banner; a later full turn brings the sum to about 32, so the banner is destroyed below and
  // the sum restarts at 0.
  if (tavikOnScreen) tavikBannerTime += engine::Time::realtimeSinceStartup() - timer;
  if (userAction) bannerShouldBeShowed = false;
  bannerOnScreen = false;
  tavikOnScreen = false;
  timerRunning = false;
  StopForwardingShown();
  if (tavikBannerTime > refreshTimer) {
    if (std::shared_ptr<Pellago::CrossPromo::IAd> banner = std::exchange(currentlyDisplayedCrossPromoBanner, nullptr))
      banner->Destroy();
    tavikBannerTime = 0;
  } else if (currentlyDisplayedCrossPromoBanner) {
    currentlyDisplayedCrossPromoBanner->Hide();
  }
  if (IAdsProvider* provider = adsProvider.Get()) provider->HideBanner();
}

void BannerMechanism::ForwardShown() {
  StopForwardingShown();
  // Each display gets its own token. StopForwardingShown releases it, so a Shown already queued
  // for the main thread finds the weak_ptr expired and is dropped, even if another banner is up by
  // then.
  forwardToken_ = std::make_shared<char>();
  forwardedShown_ = currentlyDisplayedCrossPromoBanner->Shown.Subscribe(
      [self = engine::Ref<BannerMechanism>(this), token = std::weak_ptr<char>(forwardToken_)] {
        Pellago::Utility::ThreadUtility::ExecuteOnMainThread([self, token] {
          if (!token.lock()) return;  // hidden meanwhile
          if (BannerMechanism* m = self.Get()) m->BannerShown();
        });
      });
}

void BannerMechanism::StopForwardingShown() {
  if (!forwardToken_) return;
  forwardToken_.reset();
  if (currentlyDisplayedCrossPromoBanner) currentlyDisplayedCrossPromoBanner->Shown.Unsubscribe(forwardedShown_);
}

//--------------------------------------------------------------------------------------------
// Rotation and full-screen adverts
//--------------------------------------------------------------------------------------------

void BannerMechanism::Update() {
  if (timerRunning && engine::Time::realtimeSinceStartup() - timer > refreshTimer) ReloadBanners();
}

void BannerMechanism::ReloadBanners() {
  // With mediation only, the mediation SDK refreshes its banner itself.
  if (interval == 0) return;
  // Clears bannerOnScreen, without which ShowBanner would return at once.
  HideBanner(false);
  ShowBanner();
}

void BannerMechanism::FullscreenAdShowed() {
  interstitialOnScreen = true;
  // Passing false keeps bannerShouldBeShowed, which AfterFullscreenAd needs to bring the banner
  // back.
  if (bannerOnScreen) HideBanner(false);
}

// The flag is cleared first because ShowBanner refuses while it is set. The interrupted display is
// not resumed: with interval 3, a cross-promotion turn cut short is followed by a mediation one.
void BannerMechanism::AfterFullscreenAd() {
  interstitialOnScreen = false;
  if (bannerShouldBeShowed && !bannerOnScreen) ShowBanner();
}

void BannerMechanism::CatchBanner() {
  if (tavikOnScreen && adsProvider) adsProvider->HideBanner();
}
