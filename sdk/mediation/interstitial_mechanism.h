// InterstitialMechanism: decides for each interstitial the game asks for whether the
// mediation provider or cross-promotion shows it, and turns both kinds' outcomes into one
// set of events.
//
// The facade creates it on its child object "InterstitialMechanism" at start-up, calls
// Initialize() at once and hands it the provider when ads start; only the first non-empty
// provider is taken. Two remote parameters pace it, re-read at every load of the remote
// configuration:
//
//   "TavikInterstitialInterval"   N > 0: every N-th interstitial is a cross-promotion one
//                                 (when one is available), and cross-promotion also stands
//                                 in for a mediation interstitial that is not ready;
//                                 0 (default, and for a value that is no integer): mediation,
//                                 cross-promotion only as that stand-in;
//                                 N < 0: cross-promotion is never loaded or shown.
//   "CpInterstitialPossibleFirst" "TRUE": readiness may count a cross-promotion interstitial
//                                 before the run's first mediation interstitial.
//
// With interval 3 and both kinds always available the run goes mediation, mediation,
// cross-promotion, mediation, ... A cross-promotion interstitial covering a visible banner
// hides it on Shown and brings it back after the close, before InterstitialCloseEvent.
//
// Outcomes: each shown interstitial ends with exactly one InterstitialCloseEvent or
// InterstitialFailEvent; a request with nothing to show fails one frame later; a
// cross-promotion close or failure is reported one frame after the ad's own event. Every
// request that shows nothing logs a "why no ad" line (why_no_ad.h).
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
#include "framework/crosspromo/i_ad.h"
#include "platform/engine/behaviour.h"
#include "sdk/mediation/held_cross_promo_ad.h"
#include "sdk/mediation/i_ads_provider.h"

class InterstitialMechanism : public engine::Behaviour {
 public:
  base::Event<> InterstitialCloseEvent;
  base::Event<const std::string&> InterstitialDisplayEvent;  // placement
  base::Event<> InterstitialClickEvent;
  base::Event<> InterstitialFailEvent;

  void Initialize();

  IAdsProvider* AdsProvider() const { return adsProvider.Get(); }
  // Only the first non-empty provider is taken.
  void SetAdsProvider(AdsProviderRef provider);

  bool IsInterstitialReady(const std::string& placement);
  void ShowInterstitial(const std::string& placement);
  void StartCachingInterstitial();
  // A cross-promotion interstitial is held or could be had now.
  bool IsCpInterstitalReady();
  // Re-reads the remote parameters; the map is not used.
  void GetConfiguration(const std::map<std::string, std::string>& map = {});
  void LoadCpInterstitial();
  void DestroyCpInterstitial();
  void DeinitializeCrossPromo();

  std::int32_t NormalAdsCounter() const { return normalAdsCounter; }
  std::int32_t CpInterstitialInterval() const { return cpInterstitialInterval; }
  bool FirstNonCPFired() const { return firstNonCPFired; }
  bool HoldsCpInterstitial() const { return static_cast<bool>(cpInterstitial); }
  const std::string& LastPlacement() const { return lastPlacement; }

 protected:
  void OnDestroy() override;

 private:
  void OnInterstitialDisplay(const std::string& placement);
  void OnInterstitialDisplay();
  void OnInterstitialClick();
  void OnInterstitialClose();
  void OnInterstitialFail();
  void OnInterstitialCpClose();
  void OnInterstitialCpFail();
  // Shows the held cross-promotion interstitial (loading one when none is held); false when
  // there is none.
  bool ShowCrossPromo();
  engine::Routine WaitBeforeFail();
  engine::Routine CpCloseAtEndOfFrame();
  engine::Routine CpFailAtEndOfFrame();
  std::string WhyNotReady() const;

  std::int32_t normalAdsCounter = 0;
  std::int32_t cpInterstitialInterval = 0;
  HeldCrossPromoAd<> cpInterstitial;
  std::string lastPlacement;
  bool showBannerAgain = false;
  bool firstNonCPFired = false;
  AdsProviderRef adsProvider;

  // The shown cross-promotion interstitial reports its display once and ends once.
  bool cpShown_ = false;
  bool cpDisplayed_ = false;
  std::vector<std::function<void()>> unsubscribe_;
};
