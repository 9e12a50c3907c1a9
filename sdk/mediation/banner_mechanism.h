// BannerMechanism: shows the bottom banner, alternating mediation and cross-promotion
// banners, and gets out of the way of full-screen adverts.
//
// The facade creates it on its child object "BannerMechanism" at start-up, unless an object
// of that name exists already, and hands it the provider when ads start. It registers itself
// as the class-wide instance when it wakes (and no longer counts once destroyed). What is here
// so far is that registration, the BannerShown event the facade wires, and the provider; the
// display rotation and the full-screen hand-off are not built yet.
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

 protected:
  void Awake() override { instance = this; }

 private:
  static inline engine::Ref<BannerMechanism> instance;
  bool bannerOnScreen = false;
  AdsProviderRef adsProvider;
};
