// The interstitial mechanism: pacing between mediation and cross-promotion.
#include "sdk/mediation/interstitial_mechanism.h"

#include <utility>

#include "base/text.h"
#include "framework/logging/log.h"
#include "sdk/mediation/banner_mechanism.h"
#include "sdk/mediation/cross_promo_ads.h"
#include "sdk/mediation/i_ads_facade.h"
#include "sdk/mediation/pacing_configuration.h"
#include "sdk/mediation/why_no_ad.h"

using Pellago::CrossPromo::AdUnit;

// Chooses between a mediation and a cross-promotion interstitial for each request and reports both
// through the same events. ShowInterstitial compares normalAdsCounter with cpInterstitialInterval,
// then hands the request to the provider or to ShowCrossPromo. The provider's events are passed on
// directly, while the held ad's close and failure go through a coroutine that waits for the end of
// the frame. cpShown_ and cpDisplayed_ describe the held ad and start false again with each newly
// loaded one. Initialize makes the interval follow the remote configuration, and mediation takes
// part once SetAdsProvider has been given a provider.
void InterstitialMechanism::Initialize() { pacing::Follow(*this, unsubscribe_); }

void InterstitialMechanism::OnDestroy() {
  // The list is moved out before it runs, so the member is already empty and no removal can run
  // twice.
  for (auto& unsubscribe : std::exchange(unsubscribe_, {})) unsubscribe();
  DestroyCpInterstitial();
}

// An empty interval parameter returns early and keeps the previous interval. Text such as "abc" is
// read as 0, which gets past that check but preloads nothing.
void InterstitialMechanism::GetConfiguration(const std::map<std::string, std::string>& /*map*/) {
  if (!pacing::ReadConfiguration("CpInterstitialPossibleFirst", "TavikInterstitialInterval", firstNonCPFired,
                                 cpInterstitialInterval))
    return;
  // firstNonCPFired is true after a mediation show or a "TRUE" parameter. The test for a held ad
  // matters because Hold would release the earlier ad without destroying it.
  if (cpInterstitialInterval > 0 && !cpInterstitial && firstNonCPFired) LoadCpInterstitial();
}

void InterstitialMechanism::SetAdsProvider(AdsProviderRef provider) {
  // A handle whose component was destroyed reads as empty, so another provider can be accepted
  // after the first one is gone.
  if (adsProvider || !provider) return;
  adsProvider = provider;
  IAdsProvider* p = provider.Get();
  // The handlers capture a Ref instead of this, so an event that arrives after this component is
  // destroyed finds null and does nothing.
  const engine::Ref<InterstitialMechanism> self(this);
  auto on = [self](void (InterstitialMechanism::*handler)()) {
    return [self, handler] {
      if (InterstitialMechanism* m = self.Get()) (m->*handler)();
    };
  };
  const base::Subscription closed = p->EndOfAdEvent.Subscribe(on(&InterstitialMechanism::OnInterstitialClose));
  const base::Subscription clicked = p->InterstitialClickedEvent.Subscribe(on(&InterstitialMechanism::OnInterstitialClick));
  const base::Subscription displayed = p->InterstitialDisplayEvent.Subscribe([self](const std::string& placement) {
    if (InterstitialMechanism* m = self.Get()) m->OnInterstitialDisplay(placement);
  });
  const base::Subscription failed = p->AdFailEvent.Subscribe(on(&InterstitialMechanism::OnInterstitialFail));
  // The removal looks the provider up again instead of capturing p, which would dangle if the
  // provider's component were destroyed first.
  unsubscribe_.push_back([provider, closed, clicked, displayed, failed] {
    if (IAdsProvider* q = provider.Get()) {
      q->EndOfAdEvent.Unsubscribe(closed);
      q->InterstitialClickedEvent.Unsubscribe(clicked);
      q->InterstitialDisplayEvent.Unsubscribe(displayed);
      q->AdFailEvent.Unsubscribe(failed);
    }
  });
}

void InterstitialMechanism::StartCachingInterstitial() {
  if (IAdsProvider* provider = adsProvider.Get()) provider->StartCachingInterstitial();
}

//--------------------------------------------------------------------------------------------
// Cross-promotion interstitials
//--------------------------------------------------------------------------------------------

void InterstitialMechanism::LoadCpInterstitial() {
  if (cpInterstitialInterval < 0) return;
  const engine::Ref<InterstitialMechanism> self(this);
  auto on = [self](void (InterstitialMechanism::*handler)()) {
    return [self, handler] {
      if (InterstitialMechanism* m = self.Get()) (m->*handler)();
    };
  };
  // A null ad leaves cpInterstitial empty, which ShowCrossPromo and IsInterstitialReady test after
  // loading. Since the helper takes a handler without arguments, it selects the
  // OnInterstitialDisplay overload without a placement.
  cpInterstitial.Hold(ICrossPromoAds::Current().GetAd(AdUnit::Interstitial),
                      {.clicked = on(&InterstitialMechanism::OnInterstitialClick),
                       .shown = on(&InterstitialMechanism::OnInterstitialDisplay),
                       .hidden = on(&InterstitialMechanism::OnInterstitialCpClose),
                       .showFailed = on(&InterstitialMechanism::OnInterstitialCpFail)});
  cpShown_ = false;
  cpDisplayed_ = false;
}

void InterstitialMechanism::DestroyCpInterstitial() {
  // Release comes first: it unsubscribes and drops the token, so events raised by Destroy or still
  // queued do not reach the handlers.
  if (std::shared_ptr<Pellago::CrossPromo::IAd> ad = cpInterstitial.Release()) ad->Destroy();
  cpShown_ = false;
  cpDisplayed_ = false;
}

void InterstitialMechanism::DeinitializeCrossPromo() { DestroyCpInterstitial(); }

bool InterstitialMechanism::IsCpInterstitalReady() {
  if (cpInterstitial) return true;
  if (cpInterstitialInterval < 0) return false;
  return ICrossPromoAds::Current().IsAdAvailable(AdUnit::Interstitial);
}

bool InterstitialMechanism::ShowCrossPromo() {
  // A held ad that is already on screen cannot be shown again: its close comes first.
  if (cpShown_) return false;
  if (!cpInterstitial) LoadCpInterstitial();
  if (!cpInterstitial) return false;
  // The count restarts when the show is attempted, not when it succeeds. With interval 3, a
  // cross-promotion ad that fails to show is still followed by two mediation turns.
  normalAdsCounter = 0;
  // Set before Show, because the shown, hidden and failure handlers ignore events while it is
  // false, including one raised during the call itself.
  cpShown_ = true;
  cpInterstitial->Show();
  return true;
}

//--------------------------------------------------------------------------------------------
// Readiness and showing
//--------------------------------------------------------------------------------------------

bool InterstitialMechanism::IsInterstitialReady(const std::string& placement) {
  IAdsProvider* provider = adsProvider.Get();
  if (provider != nullptr && provider->IsInterstitialReady(placement)) return true;
  // This flag limits readiness and preloading; ShowInterstitial does not test it before falling
  // back to cross-promotion.
  if (!firstNonCPFired) return false;
  if (cpInterstitial) return true;
  // Asking for readiness can load and hold an ad, so this query changes state.
  LoadCpInterstitial();
  return static_cast<bool>(cpInterstitial);
}

void InterstitialMechanism::ShowInterstitial(const std::string& placement) {
  lastPlacement = placement;
  // With interval 3 the sums are 1, 2 and 3, so the third request tries cross-promotion. If none
  // can be shown, mediation takes the turn and the counter keeps growing, so the next request
  // tries again.
  if (cpInterstitialInterval > 0 && normalAdsCounter + 1 >= cpInterstitialInterval && ShowCrossPromo()) return;
  IAdsProvider* provider = adsProvider.Get();
  if (provider != nullptr && provider->IsInterstitialReady(placement)) {
    firstNonCPFired = true;
    ++normalAdsCounter;
    provider->ShowAdWithLocation(placement);
    return;
  }
  // Reached when mediation has nothing ready, whatever the counter says; an interval of 0 gets
  // cross-promotion only here.
  if (cpInterstitialInterval >= 0 && ShowCrossPromo()) return;
  LogWhyNoAd("interstitial '" + placement + "'", WhyNotReady());
  // Waiting lets ShowInterstitial return to its caller before the failure event is raised.
  StartCoroutine(WaitBeforeFail());
}

std::string InterstitialMechanism::WhyNotReady() const {
  std::string rules(adsProvider ? why_no_ad::NotReady : why_no_ad::ProviderMissing);
  if (cpInterstitialInterval < 0)
    rules += "; " + std::string(why_no_ad::NegativeInterval) +
             " (TavikInterstitialInterval = " + base::ToText(cpInterstitialInterval) + ")";
  else
    rules += "; " + std::string(why_no_ad::CrossPromotionNotAvailable);
  return rules;
}

engine::Routine InterstitialMechanism::WaitBeforeFail() {
  co_await engine::EndOfFrame{};
  OnInterstitialFail();
}

//--------------------------------------------------------------------------------------------
// Handlers
//--------------------------------------------------------------------------------------------

void InterstitialMechanism::OnInterstitialDisplay(const std::string& placement) { InterstitialDisplayEvent(placement); }

void InterstitialMechanism::OnInterstitialDisplay() {
  // cpDisplayed_ lets a repeated shown event pass without a second report or a second look at the
  // banner.
  if (!cpShown_ || cpDisplayed_) return;
  cpDisplayed_ = true;
  if (BannerMechanism::BannerOnScreen()) {
    IAdsFacade::Current().HideBanner();
    // Remembered only when a banner was on screen, so the close does not bring up one that was not
    // visible before.
    showBannerAgain = true;
  }
  InterstitialDisplayEvent(lastPlacement);
}

void InterstitialMechanism::OnInterstitialClick() { InterstitialClickEvent(); }

void InterstitialMechanism::OnInterstitialClose() {
  if (showBannerAgain) {
    IAdsFacade::Current().ShowBanner();
    showBannerAgain = false;
  }
  InterstitialCloseEvent();
}

void InterstitialMechanism::OnInterstitialFail() { InterstitialFailEvent(); }

void InterstitialMechanism::OnInterstitialCpClose() {
  // Only a shown ad ends a request; a held one that was never shown has nothing to report.
  // Once it ends it is released at once, so a second "hidden" or a late failure is not heard.
  if (!cpShown_) return;
  cpShown_ = false;
  StartCoroutine(CpCloseAtEndOfFrame());
}

void InterstitialMechanism::OnInterstitialCpFail() {
  if (!cpShown_) return;
  cpShown_ = false;
  StartCoroutine(CpFailAtEndOfFrame());
}

engine::Routine InterstitialMechanism::CpCloseAtEndOfFrame() {
  // The ad stops being heard now; it is destroyed at the end of the frame.
  std::shared_ptr<Pellago::CrossPromo::IAd> ad = cpInterstitial.Release();
  co_await engine::EndOfFrame{};
  // Destroyed before the close event, so a listener that asks for another interstitial runs with
  // the old ad already gone.
  if (ad) ad->Destroy();
  if (showBannerAgain) {
    IAdsFacade::Current().ShowBanner();
    showBannerAgain = false;
  }
  InterstitialCloseEvent();
}

engine::Routine InterstitialMechanism::CpFailAtEndOfFrame() {
  std::shared_ptr<Pellago::CrossPromo::IAd> ad = cpInterstitial.Release();
  co_await engine::EndOfFrame{};
  if (ad) ad->Destroy();
  InterstitialFailEvent();
}
