// The rewarded mechanism: the provider hand-over.
#include "sdk/mediation/rewarded_mechanism.h"

// The remote pacing configuration is read here once the choice of source is built.
void RewardedMechanism::Initialize() {}

void RewardedMechanism::SetAdsProvider(AdsProviderRef provider) {
  if (adsProvider) return;
  adsProvider = provider;
}
