// AppLovinProvider: the adapter to the ad-mediation SDK behind IAdsProvider.
//
// The facade creates exactly one, on its child object "AppLovinProvider", once its start-up
// gate has opened, sets its consent and starts it. What is here so far is what that start
// needs: the provider exists, keeps the consent and the loading mode it is given, and counts
// its starts. The SDK calls, loading with back-off, the callbacks and the impression revenue
// are not built yet; until they are, nothing is ever ready and shows do nothing.
//
// Main thread only.
#pragma once

#include <string>

#include "platform/engine/behaviour.h"
#include "sdk/mediation/i_ads_provider.h"

class AppLovinProvider : public engine::Behaviour, public IAdsProvider {
 public:
  // The mediation name handed to the impression tracker.
  static constexpr const char* AdMediationName = "AppLovinMAX";

  void Initialize(bool autoInterstitialCaching) override;
  void SetConsent(bool hasConsent) override { consent = hasConsent; }
  void StartCachingInterstitial() override {}
  bool IsInterstitialReady(const std::string& placement) override;
  void ShowAdWithLocation(const std::string& placement) override;
  bool IsVideoAvailable(const std::string& placement) override;
  bool IsVideoShowed() override { return false; }
  void ShowVideo(const std::string& placement) override;
  void ShowBanner() override {}
  void HideBanner() override {}

  // What the facade gave it.
  bool Consent() const { return consent; }
  bool AutoInterstitialCaching() const { return autoInterstitialCaching; }
  // How often Initialize ran; the facade starts a provider once.
  int InitializeCount() const { return initializeCount_; }

 private:
  bool autoInterstitialCaching = true;
  bool consent = false;
  int initializeCount_ = 0;
};
