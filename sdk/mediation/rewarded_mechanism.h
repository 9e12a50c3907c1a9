// RewardedMechanism: serves the game's rewarded-video requests from the mediation provider
// or from cross-promotion, and reports exactly one outcome per request.
//
// The facade creates it on its child object "RewardedMechanism" at start-up, calls
// Initialize() at once and hands it the provider when ads start; only the first provider is
// taken. The pacing follows the interstitials' rule with the remote keys
// "TavikRewardedInterval" (N > 0: every N-th rewarded advert is cross-promotion; 0:
// cross-promotion only when mediation has nothing; negative: never) and
// "CpRewardedPossibleFirst" ("TRUE": readiness may count cross-promotion before the run's
// first mediation video).
//
// Outcomes: every ShowRewarded ends in exactly one of VideoSuccessEvent (the reward was
// earned), VideoCanceledEvent (closed without it) and VideoFailEvent (nothing could be shown,
// or the advert failed to display), never two and never none, whichever source showed it and
// however its callbacks came (the provider keeps that promise for mediation videos, see
// app_lovin_provider.h). A cross-promotion close or failure, and a request with nothing to
// show, are reported one frame later. Every request that shows nothing logs a "why no ad"
// line (why_no_ad.h).
//
// Every event goes through the virtual handler of the same name (OnVideoSuccessEvent, ...),
// so a derived mechanism can intercept any outcome.
//
// Threads: main thread only. Cross-promotion ads may raise their events elsewhere; they are
// taken to the main thread in order (held_cross_promo_ad.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/event.h"
#include "framework/crosspromo/rewarded.h"
#include "platform/engine/behaviour.h"
#include "sdk/mediation/held_cross_promo_ad.h"
#include "sdk/mediation/i_ads_provider.h"

class RewardedMechanism : public engine::Behaviour {
 public:
  base::Event<> VideoCachedSuccessfulEvent;
  base::Event<const std::string&> VideoDisplayEvent;  // placement
  base::Event<> VideoSuccessEvent;
  base::Event<const std::string&> VideoFailEvent;  // placement
  base::Event<> VideoCanceledEvent;
  base::Event<> VideoClickEvent;

  void Initialize();

  IAdsProvider* AdsProvider() const { return adsProvider.Get(); }
  // Only the first provider is taken.
  void SetAdsProvider(AdsProviderRef provider);

  bool IsRewardedReady(const std::string& placement, bool withCP);
  void ShowRewarded(const std::string& placement);
  // The provider's IsVideoShowed; false without a provider.
  bool IsRewardedShowed();
  // A cross-promotion rewarded ad is held or could be had now.
  bool IsCpRewardedReady();
  void GetConfiguration(const std::map<std::string, std::string>& map = {});
  void LoadCpRewarded();
  void DestroyCpRewarded();
  void DeinitializeCrossPromo();

  std::int32_t NormalAdsCounter() const { return normalAdsCounter; }
  std::int32_t CpRewardedInterval() const { return cpRewardedInterval; }
  bool FirstNonCPFired() const { return firstNonCPFired; }
  bool HoldsCpRewarded() const { return static_cast<bool>(cpRewarded); }
  const std::string& LastPlacement() const { return lastPlacement; }

 protected:
  virtual void OnVideoCachedSuccessfulEvent();
  virtual void OnVideoDisplayEvent(const std::string& placement);
  virtual void OnVideoSuccessEvent();
  virtual void OnVideoFailEvent(const std::string& placement);
  virtual void OnVideoCanceledEvent();
  virtual void OnVideoClickEvent();

  void OnDestroy() override;

 private:
  void OnCpRewardedShown();
  void OnCpRewardedHidden();
  void OnCpRewardedFail();
  bool ShowCrossPromo();
  engine::Routine WaitBeforeFail();
  engine::Routine CpHiddenAtEndOfFrame();
  engine::Routine CpFailAtEndOfFrame();

  std::int32_t normalAdsCounter = 0;
  std::int32_t cpRewardedInterval = 0;
  HeldCrossPromoAd<Pellago::CrossPromo::Rewarded> cpRewarded;
  std::string lastPlacement;
  bool firstNonCPFired = false;
  AdsProviderRef adsProvider;

  // The shown cross-promotion ad reports its display once and ends once.
  bool cpShown_ = false;
  bool cpDisplayed_ = false;
  std::vector<std::function<void()>> unsubscribe_;
};
