// The banner mechanism: the calls the facade makes.
#include "sdk/mediation/banner_mechanism.h"

void BannerMechanism::ShowBanner() {
  if (bannerOnScreen || interstitialOnScreen) return;
  bannerShouldBeShowed = true;
  IAdsProvider* provider = adsProvider.Get();
  if (provider == nullptr) return;
  provider->ShowBanner();
  bannerOnScreen = true;
}

void BannerMechanism::HideBanner(bool userAction) {
  if (userAction) bannerShouldBeShowed = false;
  bannerOnScreen = false;
  if (IAdsProvider* provider = adsProvider.Get()) provider->HideBanner();
}

void BannerMechanism::FullscreenAdShowed() {
  interstitialOnScreen = true;
  if (bannerOnScreen) HideBanner(false);
}
