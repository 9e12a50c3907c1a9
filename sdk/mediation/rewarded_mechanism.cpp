// The rewarded mechanism: the provider hand-over and the mediation path.
#include "sdk/mediation/rewarded_mechanism.h"

// The remote pacing configuration is read here once the choice of source is built.
void RewardedMechanism::Initialize() {}

void RewardedMechanism::SetAdsProvider(AdsProviderRef provider) {
  if (adsProvider) return;
  adsProvider = provider;
  if (!provider) return;
  const engine::Ref<RewardedMechanism> self(this);
  auto forward = [self](base::Event<> RewardedMechanism::*event) {
    return [self, event] {
      if (RewardedMechanism* m = self.Get()) (m->*event)();
    };
  };
  auto forwardPlacement = [self](base::Event<const std::string&> RewardedMechanism::*event) {
    return [self, event](const std::string& placement) {
      if (RewardedMechanism* m = self.Get()) (m->*event)(placement);
    };
  };
  provider->VideoCachedSuccessfulEvent.Subscribe(forward(&RewardedMechanism::VideoCachedSuccessfulEvent));
  provider->VideoDisplayEvent.Subscribe(forwardPlacement(&RewardedMechanism::VideoDisplayEvent));
  provider->VideoSuccessEvent.Subscribe(forward(&RewardedMechanism::VideoSuccessEvent));
  provider->VideoFailEvent.Subscribe(forwardPlacement(&RewardedMechanism::VideoFailEvent));
  provider->VideoCaneceledEvent.Subscribe(forward(&RewardedMechanism::VideoCanceledEvent));
  provider->VideoClickEvent.Subscribe(forward(&RewardedMechanism::VideoClickEvent));
}

bool RewardedMechanism::IsRewardedReady(const std::string& placement, bool /*withCP*/) {
  IAdsProvider* provider = adsProvider.Get();
  return provider != nullptr && provider->IsVideoAvailable(placement);
}

void RewardedMechanism::ShowRewarded(const std::string& placement) {
  lastPlacement = placement;
  if (IAdsProvider* provider = adsProvider.Get(); provider != nullptr && provider->IsVideoAvailable(placement)) {
    provider->ShowVideo(placement);
    return;
  }
  StartCoroutine(WaitBeforeFail());
}

bool RewardedMechanism::IsRewardedShowed() {
  IAdsProvider* provider = adsProvider.Get();
  return provider != nullptr && provider->IsVideoShowed();
}

engine::Routine RewardedMechanism::WaitBeforeFail() {
  co_await engine::EndOfFrame{};
  VideoFailEvent(lastPlacement);
}
