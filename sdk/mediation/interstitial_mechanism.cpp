// The interstitial mechanism: the provider hand-over.
#include "sdk/mediation/interstitial_mechanism.h"

// The remote pacing configuration is read here once pacing is built.
void InterstitialMechanism::Initialize() {}

void InterstitialMechanism::SetAdsProvider(AdsProviderRef provider) {
  if (adsProvider || !provider) return;
  adsProvider = provider;
}
