// The ad-mediation SDK stand-in and its callback bridge: what it answers, when (on the
// manual clock), from which thread, in which order on the main thread, and what it records.
#include "platform/vendor/mediation_sdk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/main_thread_queue.h"
#include "support/engine_test.h"

namespace vendor {
namespace {

using engine::testing::Strings;
using Kind = MediationCallback::Kind;

// Hears every callback of every format and writes "<Format>.<Kind>(<ad unit>)"; notes
// whether each came on the main thread.
class Heard {
 public:
  // The handlers capture this and the removers hold references to the events, so a Heard has to
  // stay at the address where it was built until its destructor has run. Subscribing starts here,
  // so an instance made in the middle of a test hears just what is raised afterwards.
  Heard() {
    Add(MediationCallbacks::SdkInitialized, [this](const MediationSdkConfiguration&) { Note("SdkInitialized"); });
    for (MediationAdFormat format : {MediationAdFormat::Interstitial, MediationAdFormat::Rewarded,
                                     MediationAdFormat::Banner, MediationAdFormat::RewardedInterstitial}) {
      MediationAdCallbacks& e = MediationCallbacks::Of(format);
      // Copied into the handlers below, because this string ends with the loop pass while the
      // handlers run later, from a Tick.
      const std::string f = FormatName(format) + ".";
      Add(e.Loaded, [this, f](const std::string& id, const MediationAdInfo&) { Note(f + "Loaded(" + id + ")"); });
      Add(e.LoadFailed,
          [this, f](const std::string& id, const MediationErrorInfo&) { Note(f + "LoadFailed(" + id + ")"); });
      // Displayed alone also writes the placement, as in "Rewarded.Displayed(video-1,shop)"; the
      // other kinds show just the ad unit.
      Add(e.Displayed, [this, f](const std::string& id, const MediationAdInfo& info) {
        Note(f + "Displayed(" + id + "," + info.placement + ")");
      });
      Add(e.DisplayFailed, [this, f](const std::string& id, const MediationErrorInfo&, const MediationAdInfo&) {
        Note(f + "DisplayFailed(" + id + ")");
      });
      Add(e.Clicked, [this, f](const std::string& id, const MediationAdInfo&) { Note(f + "Clicked(" + id + ")"); });
      Add(e.Hidden, [this, f](const std::string& id, const MediationAdInfo&) { Note(f + "Hidden(" + id + ")"); });
      Add(e.RewardReceived, [this, f](const std::string& id, const MediationReward&, const MediationAdInfo&) {
        Note(f + "RewardReceived(" + id + ")");
      });
      Add(e.RevenuePaid, [this, f](const std::string& id, const MediationAdInfo& info) {
        // The text carries no amount, so the whole info is kept for tests that check what was
        // paid.
        revenue.push_back(info);
        Note(f + "RevenuePaid(" + id + ")");
      });
    }
  }
  // The events outlive this object, and tests build further instances beside the fixture's own.
  // Without this, a later callback would run a handler whose object is gone.
  ~Heard() {
    for (auto& remove : removers_) remove();
  }

  Strings got;
  std::vector<MediationAdInfo> revenue;
  bool allOnMainThread = true;

 private:
  // The event alone fixes A and the handler alone fixes H, so a plain lambda can be passed without
  // spelling out its signature.
  template <class... A, class H>
  void Add(base::Event<A...>& event, H handler) {
    const base::Subscription id = event.Subscribe(std::move(handler));
    removers_.push_back([&event, id] { event.Unsubscribe(id); });
  }
  void Note(std::string text) {
    got.push_back(std::move(text));
    // Sticky: one callback off the main thread leaves the flag false for good.
    allOnMainThread = allOnMainThread && base::IsMainThread();
  }
  // std::function hides the differing event types, so one list can undo subscriptions with
  // different argument lists.
  std::vector<std::function<void()>> removers_;
};

// heard is a member, so it subscribes before the constructor body installs the SDK and
// unsubscribes after the destructor body has reset it. Its subscriptions therefore have to survive
// an Install.
class MediationSdkTest : public engine::testing::EngineTest {
 protected:
  // Answers on the main thread unless a test (with "Thread" in its name) chooses the SDK's own.
  MediationSdkTest() {
    sdk = MediationSdk::Install();
    // Even in this mode a callback is not raised inside the call that causes it: it stays pending
    // until a Tick raises it on the main thread.
    sdk->SetAnswerMode(AnswerMode::Immediately);
  }
  ~MediationSdkTest() override {
    // The SDK's thread may still be sending, so it has to finish before the SDK is reset.
    sdk->WaitForCallbacks();
    MediationSdk::Reset();
  }
  // Lets the SDK's thread send what is due, then runs a frame that delivers it.
  void Deliver(double seconds = 0.0) {
    Tick(seconds);
    sdk->WaitForCallbacks();
    // Moves no time, so the clock stands at the sum of the Deliver arguments: 0.4 and then 0.2
    // make 0.6 s.
    Tick(0.0);
  }
  std::shared_ptr<MediationSdk> sdk;
  Heard heard;
};

// The SDK's own thread sends them, once they are due on the engine's real time.
TEST_F(MediationSdkTest, InitialisationAndLoadsAnswerAfterTheirLatencyFromTheSdksThread) {
  sdk->SetAnswerMode(AnswerMode::OnPluginThread);
  sdk->SetInitializeLatency(0.5);
  sdk->SetLoadLatency(2.0, 2.0);
  MediationSdk::SetSdkKey("key-4711");
  MediationSdk::InitializeSdk();
  // The two steps straddle the latency of 0.5 s, at 0.4 and 0.6 s, so the result does not hang on
  // floating-point equality at the limit.
  Deliver(0.4);
  EXPECT_FALSE(MediationSdk::IsInitialized());
  EXPECT_TRUE(heard.got.empty());
  Deliver(0.2);
  EXPECT_TRUE(MediationSdk::IsInitialized());
  EXPECT_EQ(heard.got, Strings{"SdkInitialized"});

  MediationSdk::LoadInterstitial("inter-1");
  // The load latency counts from the load, not from the start of the test: 1.9 s is short of 2.0
  // s, and 0.2 s more makes 2.1 s.
  Deliver(1.9);
  EXPECT_FALSE(MediationSdk::IsInterstitialReady("inter-1"));
  Deliver(0.2);
  EXPECT_TRUE(MediationSdk::IsInterstitialReady("inter-1"));
  EXPECT_EQ(heard.got, (Strings{"SdkInitialized", "Interstitial.Loaded(inter-1)"}));
  EXPECT_TRUE(heard.allOnMainThread);
  EXPECT_EQ(sdk->SdkKey(), "key-4711");
}

TEST_F(MediationSdkTest, ScriptedLoadsComeFirstThenTheFillRateDecides) {
  // The first two loads use up the script, failing and then filling. The third falls back to the
  // fill rate of 0.0 and fails.
  sdk->ScriptLoads(MediationAdFormat::Rewarded, {false, true});
  sdk->SetFillRate(0.0);
  for (int i = 0; i < 3; ++i) MediationSdk::LoadRewardedAd("video-1");
  Deliver();
  EXPECT_EQ(heard.got, (Strings{"Rewarded.LoadFailed(video-1)", "Rewarded.Loaded(video-1)",
                                "Rewarded.LoadFailed(video-1)"}));
  EXPECT_FALSE(MediationSdk::IsRewardedAdReady("video-1")) << "the last answer was a failure";
}

TEST_F(MediationSdkTest, TheSameSeedGivesTheSameFillAndAnotherSeedAnother) {
  // A new SDK for each run restarts the random sequence from the seed, and a new Heard starts from
  // an empty list, so two runs can be compared whole.
  auto outcomes = [&](std::uint64_t seed) {
    sdk = MediationSdk::Install();
    sdk->SetAnswerMode(AnswerMode::Immediately);
    sdk->SetSeed(seed);
    sdk->SetFillRate(0.5);
    Heard loads;
    for (int i = 0; i < 32; ++i) MediationSdk::LoadInterstitial("inter-1");
    Tick(0.0);
    return loads.got;
  };
  const Strings first = outcomes(7);
  ASSERT_EQ(first.size(), 32u);
  EXPECT_EQ(outcomes(7), first);
  EXPECT_NE(outcomes(8), first);
  // At a rate of 0.5 about 16 of 32 loads fill. The wide bounds accept 5 to 27 and catch a
  // generator that nearly always gives the same answer.
  const auto filled = std::count(first.begin(), first.end(), "Interstitial.Loaded(inter-1)");
  EXPECT_GT(filled, 4);
  EXPECT_LT(filled, 28);
}

TEST_F(MediationSdkTest, ShowsFollowTheirBehaviourAndPayForEachDisplay) {
  struct Case {
    const char* name;
    ShowBehaviour behaviour;
    Strings expected;
  };
  const std::vector<Case> cases = {
      {"reward before hidden",
       {.watchSeconds = 1.0},
       {"Rewarded.Displayed(video-1,shop)", "Rewarded.RevenuePaid(video-1)", "Rewarded.RewardReceived(video-1)",
        "Rewarded.Hidden(video-1)"}},
      {"reward after hidden",
       {.watchSeconds = 1.0, .rewardAfterHidden = true, .rewardDelayAfterHidden = 0.3},
       {"Rewarded.Displayed(video-1,shop)", "Rewarded.RevenuePaid(video-1)", "Rewarded.Hidden(video-1)",
        "Rewarded.RewardReceived(video-1)"}},
      {"no reward",
       {.watchSeconds = 1.0, .rewardRate = 0.0},
       {"Rewarded.Displayed(video-1,shop)", "Rewarded.RevenuePaid(video-1)", "Rewarded.Hidden(video-1)"}},
      {"display failure", {.displayFailRate = 1.0}, {"Rewarded.DisplayFailed(video-1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new SDK for each case, so neither the behaviour nor a loaded ad of the previous case can
    // reach this one.
    sdk = MediationSdk::Install();
    sdk->SetAnswerMode(AnswerMode::Immediately);
    sdk->SetRevenue(0.25, "NetworkA");
    sdk->SetShowBehaviour(MediationAdFormat::Rewarded, c.behaviour);
    MediationSdk::LoadRewardedAd("video-1");
    Deliver();
    // Made after the load has been delivered, so the expected lists begin with the show and hold
    // no Loaded line.
    Heard show;
    MediationSdk::ShowRewardedAd("video-1", "shop");
    // Twenty steps of 0.1 s cover 2.0 s. The longest case needs about 1.3 s: 1.0 s of watching and
    // 0.3 s more until the late reward.
    for (int i = 0; i < 20; ++i) Deliver(0.1);
    EXPECT_EQ(show.got, c.expected);
    // This holds for the display failure too: the ad is gone although it was not seen.
    EXPECT_FALSE(MediationSdk::IsRewardedAdReady("video-1")) << "a show uses the loaded ad up";
    // Runs zero times for the display failure; that a payment came at all is checked by the
    // expected list above.
    for (const MediationAdInfo& paid : show.revenue) {
      EXPECT_EQ(paid.revenue, 0.25);
      EXPECT_EQ(paid.networkName, "NetworkA");
      EXPECT_EQ(paid.placement, "shop");
    }
  }
}

TEST_F(MediationSdkTest, AShowWithNothingLoadedFailsToDisplay) {
  MediationSdk::ShowInterstitial("inter-1", "menu");
  Deliver();
  EXPECT_EQ(heard.got, Strings{"Interstitial.DisplayFailed(inter-1)"});
}

TEST_F(MediationSdkTest, TheBannerLoadsWhenCreatedAndPaysWhenShown) {
  MediationSdk::CreateBanner("banner-1", BannerPosition::BottomCenter);
  // Shown before the Loaded callback has been raised, yet the app still hears Loaded first and
  // RevenuePaid second.
  MediationSdk::ShowBanner("banner-1");
  MediationSdk::ShowBanner("banner-1");  // already visible: no second impression
  Deliver();
  EXPECT_TRUE(sdk->BannerVisible("banner-1"));
  MediationSdk::HideBanner("banner-1");
  // Read without a Deliver: hiding takes effect inside the call and sends no callback.
  EXPECT_FALSE(sdk->BannerVisible("banner-1"));
  EXPECT_EQ(heard.got, (Strings{"Banner.Loaded(banner-1)", "Banner.RevenuePaid(banner-1)"}));
  EXPECT_EQ(sdk->Calls().front(), (SdkCall{"CreateBanner", {"banner-1", "BottomCenter"}}));
}

// Released callbacks are sent from the SDK's own thread.
TEST_F(MediationSdkTest, HeldCallbacksWaitForTheirReleaseAndNeverOnesNeverComeThread) {
  sdk->SetAnswerMode(AnswerMode::Held);
  MediationSdk::LoadInterstitial("inter-1");
  Deliver();
  EXPECT_TRUE(heard.got.empty());
  EXPECT_EQ(sdk->HeldCount(), 1);
  // Releasing hands the callback to the SDK's thread, so the Deliver below is still needed to wait
  // for that thread and raise the callback.
  EXPECT_EQ(sdk->ReleaseHeld(), 1);
  Deliver();
  EXPECT_EQ(heard.got, Strings{"Interstitial.Loaded(inter-1)"});

  sdk->SetAnswerMode(AnswerMode::Never);
  MediationSdk::LoadInterstitial("inter-2");
  Deliver(1.0);
  EXPECT_EQ(heard.got.size(), 1u);
}

TEST_F(MediationSdkTest, EveryCallIsRecordedInOrderWithItsArguments) {
  MediationSdk::SetUserId("device-1");
  MediationSdk::SetHasUserConsent(true);
  MediationSdk::SetDoNotSell(false);
  MediationSdk::ShowRewardedAd("video-1", "shop");
  // Checked without a Deliver, because recording happens inside the call. Booleans are written as
  // "True" and "False", and a show is recorded even though nothing was loaded.
  EXPECT_EQ(sdk->Calls(), (std::vector<SdkCall>{{"SetUserId", {"device-1"}},
                                                 {"SetHasUserConsent", {"True"}},
                                                 {"SetDoNotSell", {"False"}},
                                                 {"ShowRewardedAd", {"video-1", "shop"}}}));
  EXPECT_TRUE(sdk->HasUserConsent());
  EXPECT_FALSE(sdk->DoNotSell());
}

TEST_F(MediationSdkTest, InstallingANewSdkDropsWhatTheOldOneSentAndTheAppHasNotHeard) {
  sdk->SetAnswerMode(AnswerMode::Immediately);
  MediationSdk::LoadInterstitial("inter-1");
  // Proves that a callback was waiting; otherwise the empty list below could just mean that
  // nothing had been sent.
  ASSERT_EQ(MediationCallbacks::Pending(), 1u);
  sdk = MediationSdk::Install();
  Tick(0.0);
  EXPECT_TRUE(heard.got.empty());
}

// Callbacks sent at once from many threads: none is lost, each sender's come in its own
// order, and every one is raised on the main thread.
TEST_F(MediationSdkTest, CallbacksFromManyThreadsArriveOnTheMainThreadInSendingOrderThread) {
  constexpr int kThreads = 8;
  constexpr int kEach = 200;
  std::vector<std::thread> senders;
  // Holds the senders back until the last one has been started, so that their sends overlap
  // instead of running one thread after another.
  std::atomic<bool> go{false};
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([t, &go] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kEach; ++i) {
        MediationCallback c;
        c.kind = Kind::Clicked;
        c.format = MediationAdFormat::Interstitial;
        c.adUnitId = std::to_string(t) + ":" + std::to_string(i);
        MediationSdk::Send(std::move(c));
      }
    });
  go = true;
  // Joining first means that the 1600 callbacks are queued before the single Tick, and that no
  // thread still reads go when it leaves scope.
  for (std::thread& s : senders) s.join();
  Tick(0.0);
  ASSERT_EQ(heard.got.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_TRUE(heard.allOnMainThread);
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : heard.got) {
    // Cuts out the text between the brackets. In "Interstitial.Clicked(3:17)" the bracket is at 20
    // and the size is 26, so 26 - 20 - 2 = 4 characters are taken: "3:17".
    const std::string id = line.substr(line.find('(') + 1, line.size() - line.find('(') - 2);
    const int t = std::stoi(id.substr(0, id.find(':')));
    const int i = std::stoi(id.substr(id.find(':') + 1));
    EXPECT_EQ(i, next[t]) << "sender " << t;
    // Set from i rather than counted up, so one gap is reported once and not again for the lines
    // after it.
    next[t] = i + 1;
  }
}

// Steps of one show sent from threads of their own still reach the app, on the main thread.
TEST_F(MediationSdkTest, StepsOnThreadsOfTheirOwnAllArriveThread) {
  sdk->SetAnswerMode(AnswerMode::OnPluginThread);
  MediationSdk::LoadRewardedAd("video-1");
  Deliver();
  // RevenuePaid is not scripted but is expected below, since the display pays by itself. Hidden is
  // scripted twice, and both must arrive: repeats are not merged.
  sdk->ScriptNextShow(MediationAdFormat::Rewarded, {{Kind::Displayed, 0, true},
                                                    {Kind::RewardReceived, 0.1, true},
                                                    {Kind::Hidden, 0.1, true},
                                                    {Kind::Hidden, 0.1, true}});
  Heard show;
  MediationSdk::ShowRewardedAd("video-1", "shop");
  for (int i = 0; i < 5; ++i) Deliver(0.1);
  Strings got = show.got;
  // The steps come from separate threads, so their order is not fixed; sorting compares what
  // arrived and how often.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (Strings{"Rewarded.Displayed(video-1,shop)", "Rewarded.Hidden(video-1)", "Rewarded.Hidden(video-1)",
                          "Rewarded.RevenuePaid(video-1)", "Rewarded.RewardReceived(video-1)"}));
  EXPECT_TRUE(show.allOnMainThread);
}

}  // namespace
}  // namespace vendor
