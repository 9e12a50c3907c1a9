// The facade's ad API over the real provider and mechanisms and the mediation SDK stand-in,
// which calls back from threads of its own: what the game hears, and on which thread.
#include <gtest/gtest.h>

#include <thread>

#include "base/main_thread_queue.h"
#include "mediation/mediation_fixture.h"

namespace sdk_test {
namespace {

using Kind = vendor::MediationCallback::Kind;
using vendor::MediationAdFormat;

// Each facade event as "<name>" when it came on the main thread, "<name> (off main)" when not.
class HeardOn {
 public:
  HeardOn() {
    // The object's own address is the subscription key, so the destructor can drop its handlers in
    // one call per event. The events are static members of the facade and outlive this object, so
    // a handler left behind would use a dead this.
    for (const Velkor::NamedAdEvent& e : Velkor::AdEvents())
      e.event->Subscribe(this, [this, name = std::string(e.name)] {
        // A handler may run on an SDK thread while the test thread is in Take(), so both sides
        // hold the lock.
        std::lock_guard lock(mutex_);
        heard_.push_back(base::IsMainThread() ? name : name + " (off main)");
      });
  }
  ~HeardOn() {
    for (const Velkor::NamedAdEvent& e : Velkor::AdEvents()) e.event->UnsubscribeAll(this);
  }
  Strings Take() {
    std::lock_guard lock(mutex_);
    // Taking also empties the list, so each comparison sees only what was heard since the previous
    // one.
    return std::exchange(heard_, {});
  }

 private:
  std::mutex mutex_;
  Strings heard_;
};

using VelkorAdsMediationTest = MediationTest;

TEST_F(VelkorAdsMediationTest, EveryFacadeEventReachesTheGameOnTheMainThreadWhenTheSdkCallsBackFromItsOwnThreads) {
  // The answer mode is set before the ads start, so the answers during start-up and loading come
  // from other threads as well.
  mediation->SetAnswerMode(AnswerMode::OnPluginThread);
  StartAds();
  HeardOn heard;
  auto ready = [] { return Velkor::IsInterstitialReady("menu") && Velkor::IsRewardedReady("shop", false); };
  struct Step {
    const char* name;
    MediationAdFormat format;
    vendor::ShowScript script;  // what the SDK sends for the show, each from a thread of its own
    Strings heard;
  };
  const Step steps[] = {
      {"interstitial watched and clicked",
       MediationAdFormat::Interstitial,
       {{Kind::Displayed, 0.1, true}, {Kind::Clicked, 0.1, true}, {Kind::Hidden, 0.1, true}},
       {"InterstitialDisplayEvent", "InterstitialClickEvent", "InterstitialCloseEvent"}},
      {"interstitial that cannot display", MediationAdFormat::Interstitial, {{Kind::DisplayFailed, 0.1, true}},
       {"InterstitialFailEvent"}},
      {"video watched to the reward",
       MediationAdFormat::Rewarded,
       {{Kind::Displayed, 0.1, true}, {Kind::Clicked, 0.1, true}, {Kind::RewardReceived, 0.1, true}, {Kind::Hidden, 0.1, true}},
       {"VideoDisplayEvent", "VideoClickEvent", "VideoSuccessEvent"}},
      {"video closed early",
       MediationAdFormat::Rewarded,
       {{Kind::Displayed, 0.1, true}, {Kind::Hidden, 0.1, true}},
       {"VideoDisplayEvent", "VideoCancelEvent"}},
      {"video that cannot display", MediationAdFormat::Rewarded, {{Kind::DisplayFailed, 0.1, true}}, {"VideoFailEvent"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Both formats must be ready before the show, otherwise the facade would raise its own failure
    // event instead of following the script.
    ASSERT_TRUE(WaitFor(ready, 5.0));
    heard.Take();
    // The script applies to the next show of this format, so it has to be in place before the show
    // call below.
    mediation->ScriptNextShow(step.format, step.script);
    if (step.format == MediationAdFormat::Interstitial)
      Velkor::ShowInterstitial("menu");
    else
      Velkor::ShowRewarded("shop");
    // The ticks give the SDK threads time to call back and let the main thread run what they
    // queued.
    TickFor(2.0);
    EXPECT_EQ(heard.Take(), step.heard);
  }

  Velkor::ShowBanner();
  TickFor(0.5);
  EXPECT_EQ(heard.Take(), Strings{"BannerDisplayEvent"});
}

TEST_F(VelkorAdsMediationTest, ManualCachingLoadsAnInterstitialWhenTheGameAsksAndNotUnderNoAds) {
  WriteAdsConfig({{"manual_interstitial_caching", "TRUE"}});
  Velkor::StartCachingInterstitial();
  EXPECT_EQ(Velkor::Existing(), nullptr) << "the call does not start the SDK";
  StartAds();
  // With manual caching the ad start loads no interstitial by itself. The count then goes 0, 1, 1:
  // the request after the start adds one, and the request after DisableAds adds none.
  EXPECT_EQ(CallCount("LoadInterstitial"), 0);
  Velkor::StartCachingInterstitial();
  EXPECT_EQ(CallCount("LoadInterstitial"), 1);
  Velkor::DisableAds(false);
  Velkor::StartCachingInterstitial();
  EXPECT_EQ(CallCount("LoadInterstitial"), 1);
}

}  // namespace
}  // namespace sdk_test
