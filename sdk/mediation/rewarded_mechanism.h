// RewardedMechanism: serves the game's rewarded-video requests from the mediation provider
// or from cross-promotion, and reports exactly one outcome per shown advert.
//
// The facade creates it on its child object "RewardedMechanism" at start-up, calls
// Initialize() at once and hands it the provider when ads start. What is here so far is that
// hand-over: the events the facade wires, Initialize, and the provider, of which only the
// first one is taken. The choice between mediation and cross-promotion is not built yet.
//
// Main thread only.
#pragma once

#include <string>

#include "base/event.h"
#include "platform/engine/behaviour.h"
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

 private:
  AdsProviderRef adsProvider;
};
