// The interstitial mechanism: the provider hand-over and the mediation path.
#include "sdk/mediation/interstitial_mechanism.h"

// The remote pacing configuration is read here once pacing is built.
void InterstitialMechanism::Initialize() {}

void InterstitialMechanism::SetAdsProvider(AdsProviderRef provider) {
  if (adsProvider || !provider) return;
  adsProvider = provider;
  const engine::Ref<InterstitialMechanism> self(this);
  auto forward = [self](base::Event<> InterstitialMechanism::*event) {
    return [self, event] {
      if (InterstitialMechanism* m = self.Get()) (m->*event)();
    };
  };
  provider->EndOfAdEvent.Subscribe(forward(&InterstitialMechanism::InterstitialCloseEvent));
  provider->InterstitialClickedEvent.Subscribe(forward(&InterstitialMechanism::InterstitialClickEvent));
  provider->InterstitialDisplayEvent.Subscribe([self](const std::string& placement) {
    if (InterstitialMechanism* m = self.Get()) m->InterstitialDisplayEvent(placement);
  });
  provider->AdFailEvent.Subscribe(forward(&InterstitialMechanism::InterstitialFailEvent));
}

bool InterstitialMechanism::IsInterstitialReady(const std::string& placement) {
  IAdsProvider* provider = adsProvider.Get();
  return provider != nullptr && provider->IsInterstitialReady(placement);
}

void InterstitialMechanism::ShowInterstitial(const std::string& placement) {
  if (IAdsProvider* provider = adsProvider.Get(); provider != nullptr && provider->IsInterstitialReady(placement)) {
    provider->ShowAdWithLocation(placement);
    return;
  }
  StartCoroutine(WaitBeforeFail());
}

engine::Routine InterstitialMechanism::WaitBeforeFail() {
  co_await engine::EndOfFrame{};
  InterstitialFailEvent();
}
