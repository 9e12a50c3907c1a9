// The rewarded mechanism: the choice of source and one outcome per request.
#include "sdk/mediation/rewarded_mechanism.h"

#include <memory>
#include <utility>

#include "base/text.h"
#include "sdk/mediation/cross_promo_ads.h"
#include "sdk/mediation/pacing_configuration.h"
#include "sdk/mediation/why_no_ad.h"

using Pellago::CrossPromo::AdUnit;
using Pellago::CrossPromo::Rewarded;

void RewardedMechanism::Initialize() { pacing::Follow(*this, unsubscribe_); }

void RewardedMechanism::OnDestroy() {
  // Subscriptions are removed before the ad is destroyed, and from a moved-out list, so the member
  // is empty while the removals run.
  for (auto& unsubscribe : std::exchange(unsubscribe_, {})) unsubscribe();
  DestroyCpRewarded();
}

void RewardedMechanism::GetConfiguration(const std::map<std::string, std::string>& /*map*/) {
  if (!pacing::ReadConfiguration("CpRewardedPossibleFirst", "TavikRewardedInterval", firstNonCPFired,
                                 cpRewardedInterval))
    return;
  // Preloading needs a positive interval and either an earlier mediation show or the "TRUE"
  // parameter. An ad already held is kept, since Hold would release it without destroying it.
  if (cpRewardedInterval > 0 && !cpRewarded && firstNonCPFired) LoadCpRewarded();
}

void RewardedMechanism::SetAdsProvider(AdsProviderRef provider) {
  if (adsProvider) return;
  // Storing an empty handle is harmless: it still reads as empty, so a later call can supply the
  // real provider.
  adsProvider = provider;
  IAdsProvider* p = provider.Get();
  if (p == nullptr) return;
  const engine::Ref<RewardedMechanism> self(this);
  auto on = [self](void (RewardedMechanism::*handler)()) {
    return [self, handler] {
      if (RewardedMechanism* m = self.Get()) (m->*handler)();
    };
  };
  // The display and failure events carry a placement, so they need a wrapper that forwards it; the
  // other handlers take no argument.
  auto withPlacement = [self](void (RewardedMechanism::*handler)(const std::string&)) {
    return [self, handler](const std::string& placement) {
      if (RewardedMechanism* m = self.Get()) (m->*handler)(placement);
    };
  };
  const base::Subscription cached = p->VideoCachedSuccessfulEvent.Subscribe(on(&RewardedMechanism::OnVideoCachedSuccessfulEvent));
  const base::Subscription displayed = p->VideoDisplayEvent.Subscribe(withPlacement(&RewardedMechanism::OnVideoDisplayEvent));
  const base::Subscription succeeded = p->VideoSuccessEvent.Subscribe(on(&RewardedMechanism::OnVideoSuccessEvent));
  const base::Subscription failed = p->VideoFailEvent.Subscribe(withPlacement(&RewardedMechanism::OnVideoFailEvent));
  const base::Subscription canceled = p->VideoCaneceledEvent.Subscribe(on(&RewardedMechanism::OnVideoCanceledEvent));
  const base::Subscription clicked = p->VideoClickEvent.Subscribe(on(&RewardedMechanism::OnVideoClickEvent));
  // Capturing the handle rather than p lets the removal skip a provider whose component has
  // already been destroyed.
  unsubscribe_.push_back([provider, cached, displayed, succeeded, failed, canceled, clicked] {
    if (IAdsProvider* q = provider.Get()) {
      q->VideoCachedSuccessfulEvent.Unsubscribe(cached);
      q->VideoDisplayEvent.Unsubscribe(displayed);
      q->VideoSuccessEvent.Unsubscribe(succeeded);
      q->VideoFailEvent.Unsubscribe(failed);
      q->VideoCaneceledEvent.Unsubscribe(canceled);
      q->VideoClickEvent.Unsubscribe(clicked);
    }
  });
}

// Asks about the provider's video only; a cross-promotion ad on screen is tracked by cpShown_
// instead.
bool RewardedMechanism::IsRewardedShowed() {
  IAdsProvider* provider = adsProvider.Get();
  return provider != nullptr && provider->IsVideoShowed();
}

//--------------------------------------------------------------------------------------------
// Cross-promotion rewarded ads
//--------------------------------------------------------------------------------------------

void RewardedMechanism::LoadCpRewarded() {
  // Returns before Hold, so a negative interval loads nothing and leaves an ad that is already
  // held in place.
  if (cpRewardedInterval < 0) return;
  const engine::Ref<RewardedMechanism> self(this);
  auto on = [self](void (RewardedMechanism::*handler)()) {
    return [self, handler] {
      if (RewardedMechanism* m = self.Get()) (m->*handler)();
    };
  };
  // Only a rewarded ad can tell whether the reward was earned; any other answer is none.
  cpRewarded.Hold(std::dynamic_pointer_cast<Rewarded>(ICrossPromoAds::Current().GetAd(AdUnit::Rewarded)),
                  {.clicked = on(&RewardedMechanism::OnVideoClickEvent),
                   .shown = on(&RewardedMechanism::OnCpRewardedShown),
                   .hidden = on(&RewardedMechanism::OnCpRewardedHidden),
                   .showFailed = on(&RewardedMechanism::OnCpRewardedFail)});
  cpShown_ = false;
  cpDisplayed_ = false;
}

void RewardedMechanism::DestroyCpRewarded() {
  // Releasing before Destroy unsubscribes the handlers and invalidates queued calls, so destroying
  // the ad cannot produce an outcome here.
  if (std::shared_ptr<Rewarded> ad = cpRewarded.Release()) ad->Destroy();
  cpShown_ = false;
  cpDisplayed_ = false;
}

void RewardedMechanism::DeinitializeCrossPromo() { DestroyCpRewarded(); }

bool RewardedMechanism::IsCpRewardedReady() {
  if (cpRewarded) return true;
  if (cpRewardedInterval < 0) return false;
  return ICrossPromoAds::Current().IsAdAvailable(AdUnit::Rewarded);
}

bool RewardedMechanism::ShowCrossPromo() {
  // An ad already on screen is not shown twice; ShowRewarded then goes on to the provider.
  if (cpShown_) return false;
  if (!cpRewarded) LoadCpRewarded();
  // Still empty when the interval is negative, when no ad was returned or when the returned ad is
  // not a Rewarded.
  if (!cpRewarded) return false;
  normalAdsCounter = 0;
  // Set before Show so that an event raised during the call is counted as belonging to this show.
  cpShown_ = true;
  cpRewarded->Show();
  return true;
}

//--------------------------------------------------------------------------------------------
// Readiness and showing
//--------------------------------------------------------------------------------------------

bool RewardedMechanism::IsRewardedReady(const std::string& placement, bool withCP) {
  IAdsProvider* provider = adsProvider.Get();
  if (provider != nullptr && provider->IsVideoAvailable(placement)) return true;
  if (!firstNonCPFired) return false;
  // withCP decides only whether an ad may be loaded now; one that is already held counts as ready
  // either way.
  if (withCP && !cpRewarded) LoadCpRewarded();
  return static_cast<bool>(cpRewarded);
}

void RewardedMechanism::ShowRewarded(const std::string& placement) {
  lastPlacement = placement;
  // With interval 2, the first request gives 0 + 1 = 1 and goes to mediation, and the second gives
  // 1 + 1 = 2 and tries cross-promotion, which sets the counter back to 0. With interval 1 every
  // request tries cross-promotion first.
  if (cpRewardedInterval > 0 && normalAdsCounter + 1 >= cpRewardedInterval && ShowCrossPromo()) return;
  IAdsProvider* provider = adsProvider.Get();
  if (provider != nullptr && provider->IsVideoAvailable(placement)) {
    firstNonCPFired = true;
    // Counts requests handed to the provider, whatever their outcome, so a video that then fails
    // still brings the cross-promotion turn closer.
    ++normalAdsCounter;
    provider->ShowVideo(placement);
    return;
  }
  // With interval 3 and the counter at 0, a provider without a video still leads to
  // cross-promotion here, and the counter stays at 0.
  if (cpRewardedInterval >= 0 && ShowCrossPromo()) return;
  // The text names the mediation reason first and the cross-promotion reason second. Without a
  // provider and with interval -1, it combines ProviderMissing with NegativeInterval and shows the
  // value -1.
  std::string rules(provider != nullptr ? why_no_ad::NotReady : why_no_ad::ProviderMissing);
  if (cpRewardedInterval < 0)
    rules += "; " + std::string(why_no_ad::NegativeInterval) + " (TavikRewardedInterval = " +
             base::ToText(cpRewardedInterval) + ")";
  else
    rules += "; " + std::string(why_no_ad::CrossPromotionNotAvailable);
  LogWhyNoAd("rewarded '" + placement + "'", rules);
  StartCoroutine(WaitBeforeFail());
}

engine::Routine RewardedMechanism::WaitBeforeFail() {
  co_await engine::EndOfFrame{};
  OnVideoFailEvent(lastPlacement);
}

//--------------------------------------------------------------------------------------------
// Handlers
//--------------------------------------------------------------------------------------------

void RewardedMechanism::OnVideoCachedSuccessfulEvent() { VideoCachedSuccessfulEvent(); }
void RewardedMechanism::OnVideoDisplayEvent(const std::string& placement) { VideoDisplayEvent(placement); }
void RewardedMechanism::OnVideoSuccessEvent() { VideoSuccessEvent(); }
// WaitBeforeFail and CpFailAtEndOfFrame also call this, so provider failures, cross-promotion
// failures and requests with nothing to show all leave through one event.
void RewardedMechanism::OnVideoFailEvent(const std::string& placement) { VideoFailEvent(placement); }
void RewardedMechanism::OnVideoCanceledEvent() { VideoCanceledEvent(); }
void RewardedMechanism::OnVideoClickEvent() { VideoClickEvent(); }

void RewardedMechanism::OnCpRewardedShown() {
  // Ignores a shown event outside a show and a repeated one, so a cross-promotion show reports its
  // display at most once.
  if (!cpShown_ || cpDisplayed_) return;
  cpDisplayed_ = true;
  OnVideoDisplayEvent(lastPlacement);
}

void RewardedMechanism::OnCpRewardedHidden() {
  // Only a shown ad ends a request; a held one that was never shown has nothing to report.
  // Once it ends it is released at once, so a second "hidden" or a late failure is not heard.
  if (!cpShown_) return;
  cpShown_ = false;
  StartCoroutine(CpHiddenAtEndOfFrame());
}

void RewardedMechanism::OnCpRewardedFail() {
  if (!cpShown_) return;
  // Cleared before the coroutine starts, so a hidden event that follows the failure cannot report
  // a second outcome.
  cpShown_ = false;
  StartCoroutine(CpFailAtEndOfFrame());
}

engine::Routine RewardedMechanism::CpHiddenAtEndOfFrame() {
  // The ad stops being heard now and is destroyed once its outcome is out.
  std::shared_ptr<Rewarded> ad = cpRewarded.Release();
  co_await engine::EndOfFrame{};
  // The hidden event does not say whether the reward was earned, so the ad is asked, and this must
  // happen before Destroy. Exactly one of success and cancel is raised.
  if (ad && ad->GrantReward())
    OnVideoSuccessEvent();
  else
    OnVideoCanceledEvent();
  if (ad) ad->Destroy();
  // A listener of the outcome may already have shown another ad and so filled cpRewarded; loading
  // again would replace that one. Unlike the preload in GetConfiguration, this also loads at
  // interval 0.
  if (!cpRewarded) LoadCpRewarded();
}

engine::Routine RewardedMechanism::CpFailAtEndOfFrame() {
  std::shared_ptr<Rewarded> ad = cpRewarded.Release();
  co_await engine::EndOfFrame{};
  // The failure is reported before the next ad is loaded, so a listener that calls ShowRewarded at
  // once may load its own, which the last check then keeps.
  OnVideoFailEvent(lastPlacement);
  if (ad) ad->Destroy();
  if (!cpRewarded) LoadCpRewarded();
}
