// The mediation provider: what the facade's start needs of it.
#include "sdk/mediation/app_lovin_provider.h"

void AppLovinProvider::Initialize(bool autoInterstitialCaching) {
  this->autoInterstitialCaching = autoInterstitialCaching;
  ++initializeCount_;
}

bool AppLovinProvider::IsInterstitialReady(const std::string& /*placement*/) { return false; }

void AppLovinProvider::ShowAdWithLocation(const std::string& /*placement*/) {}

bool AppLovinProvider::IsVideoAvailable(const std::string& /*placement*/) { return false; }

void AppLovinProvider::ShowVideo(const std::string& /*placement*/) {}
