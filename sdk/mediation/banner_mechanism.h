// BannerMechanism: shows the bottom banner, alternating mediation and cross-promotion
// banners, and gets out of the way of full-screen adverts.
//
// The facade creates it on its child object "BannerMechanism" at start-up, unless an object
// of that name exists already, and hands it the provider when ads start. It registers itself
// as the class-wide instance when it wakes (and no longer counts once destroyed). What is here
// so far is that registration, the BannerShown event the facade wires, the provider, and the
// calls the facade makes: a show puts the provider's banner up (once, until it is hidden), a
// hide takes it down (a hide by the game also forgets that a banner is wanted), and a coming
// full-screen advert takes it down and blocks shows. The rotation with cross-promotion and the
// banner's return after a full-screen advert are not built yet.
//
// Main thread only.
#pragma once

#include "base/event.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/ref.h"
#include "sdk/mediation/i_ads_provider.h"

class BannerMechanism : public engine::Behaviour {
 public:
  // Raised when a cross-promotion banner is shown.
  base::Event<> BannerShown;

  // The registered mechanism; empty before one woke and once it is destroyed.
  static BannerMechanism* Instance() { return instance.Get(); }
  static bool BannerOnScreen() {
    BannerMechanism* mechanism = Instance();
    return mechanism != nullptr && mechanism->bannerOnScreen;
  }

  IAdsProvider* AdsProvider() const { return adsProvider.Get(); }
  void SetAdsProvider(AdsProviderRef provider) { adsProvider = provider; }

  void ShowBanner();
  void HideBanner(bool userAction);
  // A full-screen advert is about to be shown.
  void FullscreenAdShowed();

 protected:
  void Awake() override { instance = this; }

 private:
  static inline engine::Ref<BannerMechanism> instance;
  bool bannerOnScreen = false;
  bool bannerShouldBeShowed = false;
  bool interstitialOnScreen = false;
  AdsProviderRef adsProvider;
};
