// The SDK fixture with the mediation SDK stand-in: the facade started as the game starts
// it, the provider made and its SDK initialised, and a recorder of what the game hears.
//
//   StartAds();                              // facade, provider, SDK initialised, ads loaded
//   outcomes.Clear();
//   Rewarded()->ShowRewarded("shop");
//   TickFor(1.0);
//   EXPECT_EQ(outcomes.got, Strings{"VideoDisplay", "VideoSuccess"});
//
// The stand-in answers on the main thread at the next pump unless a test chooses its own
// thread (mediation->SetAnswerMode(AnswerMode::OnPluginThread)); Deliver() then lets that
// thread send before the frame runs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/main_thread_queue.h"
#include "platform/vendor/mediation_sdk.h"
#include "sdk/mediation/app_lovin_provider.h"
#include "sdk/mediation/banner_mechanism.h"
#include "sdk/mediation/cross_promo_ads.h"
#include "sdk/mediation/i_ads_facade.h"
#include "sdk/mediation/interstitial_mechanism.h"
#include "sdk/mediation/rewarded_mechanism.h"
#include "../sdk_fixture.h"

namespace sdk_test {

// What the game hears through the facade's ad events, in order, and whether each came on
// the main thread.
class FacadeOutcomes {
 public:
  FacadeOutcomes() {
    Add(Velkor::VideoDisplayEvent, "VideoDisplay");
    Add(Velkor::VideoClickEvent, "VideoClick");
    Add(Velkor::VideoSuccessEvent, "VideoSuccess");
    Add(Velkor::VideoCancelEvent, "VideoCancel");
    Add(Velkor::VideoFailEvent, "VideoFail");
    Add(Velkor::InterstitialDisplayEvent, "InterstitialDisplay");
    Add(Velkor::InterstitialClickEvent, "InterstitialClick");
    Add(Velkor::InterstitialCloseEvent, "InterstitialClose");
    Add(Velkor::InterstitialFailEvent, "InterstitialFail");
    Add(Velkor::BannerDisplayEvent, "BannerDisplay");
  }
  ~FacadeOutcomes() {
    for (auto& remove : removers_) remove();
  }
  FacadeOutcomes(const FacadeOutcomes&) = delete;
  FacadeOutcomes& operator=(const FacadeOutcomes&) = delete;

  void Clear() { got.clear(); }
  // How many of the rewarded outcomes (success, cancel, fail) came.
  int RewardedOutcomes() const {
    int n = 0;
    for (const std::string& e : got) n += e == "VideoSuccess" || e == "VideoCancel" || e == "VideoFail";
    return n;
  }

  Strings got;
  bool allOnMainThread = true;

 private:
  void Add(base::Event<>& event, std::string name) {
    const base::Subscription id = event.Subscribe([this, name] {
      got.push_back(name);
      allOnMainThread = allOnMainThread && base::IsMainThread();
    });
    removers_.push_back([&event, id] { event.Unsubscribe(id); });
  }
  std::vector<std::function<void()>> removers_;
};

class MediationTest : public SdkTest {
 protected:
  static constexpr const char* kVideoId = "video-unit-1";
  static constexpr const char* kInterstitialId = "interstitial-unit-1";
  static constexpr const char* kBannerId = "banner-unit-1";

  MediationTest() { WriteAdsConfig({}); }
  ~MediationTest() override { ICrossPromoAds::Install(nullptr); }

  // The local configuration with the ad-unit ids and `values`.
  void WriteAdsConfig(Pairs values) {
    values.insert(values.begin(), {{"applovin_video_id", kVideoId},
                                   {"applovin_interstitial_id", kInterstitialId},
                                   {"applovin_banner_id", kBannerId}});
    WriteLocalConfig(values);
  }

  // The facade up with stored consent, the provider made and the SDK initialised.
  void StartAds() {
    GrantStoredConsent();
    StartAll();
    ASSERT_TRUE(WaitFor([] { return Provider() != nullptr && vendor::MediationSdk::IsInitialized(); }, 5.0));
    TickFor(0.0);  // the first loads' answers
  }

  // Runs frames of `step` until `done` or `seconds` have passed, letting the SDK's thread
  // send before each frame.
  template <class Predicate>
  bool WaitFor(Predicate done, double seconds, double step = 0.05) {
    for (double t = 0; t < seconds && !done(); t += step) {
      mediation->WaitForCallbacks();
      Tick(step);
    }
    return done();
  }

  // Runs frames of `step` for `seconds`, letting the SDK's thread send before each frame.
  void TickFor(double seconds, double step = 0.05) {
    for (double t = 0; t < seconds - 1e-9; t += step) {
      mediation->WaitForCallbacks();
      Tick(step);
    }
    mediation->WaitForCallbacks();
    Tick(0.0);
  }

  static AppLovinProvider* Provider() {
    engine::GameObject* object = engine::GameObject::Find("AppLovinProvider");
    return object == nullptr ? nullptr : object->GetComponent<AppLovinProvider>();
  }
  static RewardedMechanism* Rewarded() { return Velkor::Instance()->Rewarded(); }
  static InterstitialMechanism* Interstitials() { return Velkor::Instance()->Interstitials(); }

  // How often the SDK was asked for `call`.
  int CallCount(const std::string& call) const {
    int n = 0;
    for (const std::string& name : mediation->CallNames()) n += name == call;
    return n;
  }

  FacadeOutcomes outcomes;
};

}  // namespace sdk_test
