// InterstitialMechanism: decides for each interstitial the game asks for whether the
// mediation provider or cross-promotion shows it, and turns both kinds' outcomes into one
// set of events.
//
// The facade creates it on its child object "InterstitialMechanism" at start-up, calls
// Initialize() at once and hands it the provider when ads start. What is here so far is that
// hand-over: the events the facade wires, Initialize, and the provider, of which only the
// first non-empty one is taken. The pacing between mediation and cross-promotion is not
// built yet.
//
// Main thread only.
#pragma once

#include <string>

#include "base/event.h"
#include "platform/engine/behaviour.h"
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

 private:
  AdsProviderRef adsProvider;
};
