// BannerMechanism: shows the bottom banner, alternating mediation and cross-promotion
// banners, rotating them, and getting out of the way of full-screen adverts.
//
// The facade creates it on its child object "BannerMechanism" at start-up, unless an object
// of that name exists already, and hands it the provider when ads start. It registers itself
// as the class-wide instance when it wakes (and no longer counts once destroyed), and then
// listens to the facade's close, fail, cancel and success events to bring the banner back
// after a full-screen advert (AfterFullscreenAd).
//
// A show (ShowBanner) reads two remote parameters:
//   "BannerRefreshTime"    the rotation period in seconds (20 when absent, zero or never
//                          readable; an unreadable value keeps the previous period);
//   "TavikBannerInterval"  every N-th display is a cross-promotion banner (0 when absent or
//                          no integer: mediation only).
// With interval 3 the displays run cross-promotion, mediation, mediation, cross-promotion,
// ...; each display lasts one period (real time), then the next one replaces it. A
// cross-promotion banner is kept for later turns until it has been on screen longer than one
// period in all, then destroyed at the next hide; a turn without one shows nothing until the
// next rotation. A show before the provider exists is queued and retried every second.
// Every show that puts up nothing logs a "why no ad" line (why_no_ad.h).
//
// Main thread only: the rotation check runs in Update, the queue as a routine. The held
// cross-promotion banner's Shown may come from another thread; it is taken to the main
// thread before BannerShown is raised.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/event.h"
#include "framework/crosspromo/i_ad.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/ref.h"
#include "sdk/mediation/i_ads_provider.h"

class BannerMechanism : public engine::Behaviour {
 public:
  // Rotation period when "BannerRefreshTime" gives none.
  static constexpr float DefaultRefreshSeconds = 20.0f;

  // Raised when a cross-promotion banner is shown.
  base::Event<> BannerShown;
  // The same event under its other name.
  base::Event<>& BannerShowedEvent() { return BannerShown; }

  // The registered mechanism; empty before one woke and once it is destroyed.
  static BannerMechanism* Instance() { return instance.Get(); }
  static bool BannerOnScreen() {
    BannerMechanism* mechanism = Instance();
    return mechanism != nullptr && mechanism->bannerOnScreen;
  }

  IAdsProvider* AdsProvider() const { return adsProvider.Get(); }
  void SetAdsProvider(AdsProviderRef provider);

  void ShowBanner();
  // `userAction`: the game hides it, so it does not come back after a full-screen advert.
  void HideBanner(bool userAction);
  void ReloadBanners();
  // A full-screen advert is about to be shown.
  void FullscreenAdShowed();
  // A full-screen advert ended (closed, failed, cancelled or rewarded).
  void AfterFullscreenAd();
  // The provider is about to show its banner.
  void CatchBanner();

  bool BannerShouldBeShowed() const { return bannerShouldBeShowed; }
  std::int32_t Count() const { return count; }
  std::int32_t Interval() const { return interval; }
  float RefreshTimer() const { return refreshTimer; }
  bool TimerRunning() const { return timerRunning; }
  float TavikBannerTime() const { return tavikBannerTime; }
  bool TavikOnScreen() const { return tavikOnScreen; }
  bool InterstitialOnScreen() const { return interstitialOnScreen; }
  bool BannerQueued() const { return bannerQueued; }
  Pellago::CrossPromo::IAd* CurrentCrossPromoBanner() const { return currentlyDisplayedCrossPromoBanner.get(); }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Routine BannerQueue();
  void ReadRefreshTime();
  void ReadInterval();
  // Forwards the held banner's Shown to BannerShown while it is displayed.
  void ForwardShown();
  void StopForwardingShown();

  static inline engine::Ref<BannerMechanism> instance;
  bool bannerOnScreen = false;
  bool bannerShouldBeShowed = false;
  std::int32_t count = 0;
  std::int32_t interval = 0;
  float timer = 0;
  float refreshTimer = 0;
  bool timerRunning = false;
  float tavikBannerTime = 0;
  bool tavikOnScreen = false;
  bool interstitialOnScreen = false;
  bool bannerQueued = false;
  AdsProviderRef adsProvider;
  std::shared_ptr<Pellago::CrossPromo::IAd> currentlyDisplayedCrossPromoBanner;

  base::Subscription catchBanner_{};
  base::Subscription forwardedShown_{};
  std::shared_ptr<char> forwardToken_;
  std::vector<std::function<void()>> unsubscribe_;
};
