// The rewarded flow: the choice between mediation and cross-promotion, and exactly one
// outcome per request, also when a cross-promotion ad's events come shuffled, twice, or from
// several threads.
#include "sdk/mediation/rewarded_mechanism.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "mechanism_fixture.h"

namespace sdk_test {
namespace {

// Drives a RewardedMechanism against the fixture's fakes and reads what happened from one shared
// log. A request goes in through ShowRewarded, the tests raise the ad's events on the fake, and a
// Tick brings out what the mechanism has put off to the next frame. The log then holds provider,
// "cp." and "video." entries in the order they occurred. Tests usually note log->size() just
// before acting, so that entries from the setup don't count.
class RewardedMechanismTest : public MechanismTest {
 protected:
  // The parameter and both availabilities are set before the mechanism exists, because it may
  // already ask for a cross-promotion ad while it is set up. A test that needs another parameter,
  // such as CpRewardedPossibleFirst, has to write it before calling Make.
  RewardedMechanism* Make(const char* interval, bool mediation, bool crossPromotion) {
    facade->parameters["TavikRewardedInterval"] = interval;
    provider->videoAvailable = mediation;
    crossPromo->available[AdUnit::Rewarded] = crossPromotion;
    RewardedMechanism* m = MakeRewarded();
    m->SetAdsProvider(provider);
    m->GetConfiguration();
    return m;
  }
  // Shows one rewarded advert and completes it with the reward; "M", "CP" or "fail".
  std::string ShowOne(RewardedMechanism& m) {
    const std::size_t from = log->size();
    m.ShowRewarded("shop");
    std::string kind = "fail";
    // The log tells which side was asked to show. A cross-promotion ad logs its name followed by
    // ".Show"; the size check demands a name before those five characters, and
    // "provider.ShowVideo(shop)" doesn't end that way. With neither entry the kind stays "fail".
    for (const std::string& e : LogFrom(from)) {
      if (e == "provider.ShowVideo(shop)") {
        kind = "M";
        provider->VideoDisplayEvent("shop");
        provider->VideoSuccessEvent();
      } else if (e.size() > 5 && e.substr(e.size() - 5) == ".Show") {
        kind = "CP";
        FakeRewarded* ad = crossPromo->LastRewarded();
        ad->Shown();
        ad->HideWithResult(true);
      }
    }
    // A cross-promotion outcome arrives one frame after the close, and the next ad is asked for
    // then. Without this tick the following ShowOne would start with the last request still open.
    Tick(0.0);
    return kind;
  }
};

TEST_F(RewardedMechanismTest, TheIntervalPacesMediationAndCrossPromotion) {
  struct Case {
    const char* interval;
    bool mediation;
    bool crossPromotion;
    std::vector<std::string> kinds;
  };
  // An interval of 3 gives every third request to cross-promotion, and 0 leaves them with
  // mediation. Either side steps in when the other has nothing: "2" without cross-promotion stays
  // at M, "0" without mediation gives CP. A negative interval rules cross-promotion out even as a
  // fallback, so "-1" fails although an ad is available.
  const std::vector<Case> cases = {
      {"0", true, true, {"M", "M", "M", "M"}},
      {"3", true, true, {"M", "M", "CP", "M", "M", "CP"}},
      {"2", true, false, {"M", "M", "M"}},
      {"0", false, true, {"CP", "CP"}},
      {"-1", false, true, {"fail"}},
      {"x", false, false, {"fail"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("interval '") + c.interval + "'");
    RewardedMechanism* m = Make(c.interval, c.mediation, c.crossPromotion);
    std::vector<std::string> kinds;
    // One mechanism serves all requests of a case, because the pacing depends on the requests
    // before.
    for (std::size_t i = 0; i < c.kinds.size(); ++i) kinds.push_back(ShowOne(*m));
    EXPECT_EQ(kinds, c.kinds);
    engine::Object::DestroyImmediate(m->gameObject());
  }
}

TEST_F(RewardedMechanismTest, WithTheIntervalNegativeNothingIsAskedOfCrossPromotionAndTheFailureNamesTheRequest) {
  RewardedMechanism* m = Make("-1", false, true);
  const std::size_t from = log->size();
  m->ShowRewarded("shop");
  // The failure is not raised inside ShowRewarded; it comes with the next frame, so a caller is
  // not called back while still making its request.
  EXPECT_TRUE(Only("video.", from).empty());
  Tick(0.0);
  EXPECT_EQ(Only("video.", from), Strings{"video.Fail(shop)"});
  EXPECT_TRUE(Only("cp.", from).empty());
  // Each comparison adds 0 or 1, so the sum is the number of log lines that give the reason. It
  // must be exactly one for one request.
  std::size_t lines = 0;
  for (const std::string& line : logs.Texts(engine::LogType::Log))
    lines += line.find("Why no ad: rewarded 'shop': not ready; negative interval (TavikRewardedInterval = -1)") !=
             std::string::npos;
  EXPECT_EQ(lines, 1u);
}

TEST_F(RewardedMechanismTest, ReadinessWithAndWithoutCrossPromotion) {
  struct Case {
    const char* name;
    const char* possibleFirst;
    bool withCP;
    bool ready;
    // Whether IsRewardedReady itself asks cross-promotion for an ad; requests made during Make lie
    // before `from` and don't count.
    bool asked;
  };
  const std::vector<Case> cases = {
      {"before the first mediation video", "", true, false, false},
      {"cross-promotion may come first", "TRUE", true, true, true},
      {"without cross-promotion, nothing held", "TRUE", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    facade->parameters["CpRewardedPossibleFirst"] = c.possibleFirst;
    RewardedMechanism* m = Make("0", false, true);
    const std::size_t from = log->size();
    EXPECT_EQ(m->IsRewardedReady("shop", c.withCP), c.ready);
    EXPECT_EQ(!Only("cp.GetAd", from).empty(), c.asked);
    engine::Object::DestroyImmediate(m->gameObject());
  }
  // Once a mediation video was shown, a cross-promotion ad counts.
  RewardedMechanism* m = Make("0", true, true);
  EXPECT_EQ(ShowOne(*m), "M");
  // With mediation empty, only the cross-promotion ad can make the answers below true.
  provider->videoAvailable = false;
  EXPECT_TRUE(m->IsRewardedReady("shop", true));
  EXPECT_TRUE(m->IsCpRewardedReady());
}

TEST_F(RewardedMechanismTest, ACrossPromotionCloseReportsTheRewardAFrameLaterThenANewAdIsAsked) {
  for (bool granted : {true, false}) {
    SCOPED_TRACE(granted);
    RewardedMechanism* m = Make("1", false, true);
    m->ShowRewarded("shop");
    FakeRewarded* ad = crossPromo->LastRewarded();
    ASSERT_NE(ad, nullptr);
    const std::size_t from = log->size();
    ad->Shown();
    ad->HideWithResult(granted);
    // The display is reported at once, but closing the ad yields no outcome yet.
    EXPECT_EQ(Only("video.", from), Strings{"video.Display(shop)"});
    Tick(0.0);
    // The whole log is compared, so the order is fixed too: outcome first, then the used ad is
    // destroyed, and only then is a new one asked for.
    EXPECT_EQ(LogFrom(from), (Strings{"video.Display(shop)", granted ? "video.Success" : "video.Cancel",
                                      ad->name + ".Destroy", "cp.GetAd(cpRewarded)"}));
    EXPECT_TRUE(m->HoldsCpRewarded()) << "the next one is ready";
    engine::Object::DestroyImmediate(m->gameObject());
  }
}

// Cross-promotion answers here with something that can't serve as a rewarded ad. The mechanism
// must not keep it, and mediation serves the request.
TEST_F(RewardedMechanismTest, AnAnswerThatIsNoRewardedAdCountsAsNone) {
  crossPromo->plainRewarded = true;
  RewardedMechanism* m = Make("1", true, true);
  EXPECT_EQ(ShowOne(*m), "M");
  EXPECT_FALSE(m->HoldsCpRewarded());
}

// The cross-promotion side of the promise: one outcome per request whatever the ad raises,
// in whatever order, from whatever thread.
TEST_F(RewardedMechanismTest, ShuffledCrossPromotionEventsFromSeveralThreadsGiveOneOutcomeThread) {
  RewardedMechanism* m = Make("1", false, true);
  // The fixed seed draws the same rounds on each run with the same standard library, so a failing
  // round can be repeated.
  std::mt19937 random(4711);
  const std::vector<std::string> events = {"Shown", "Clicked", "Hidden", "Hidden", "ShowFailed", "Shown"};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::size_t from = log->size();
    m->ShowRewarded("shop");
    FakeRewarded* ad = crossPromo->LastRewarded();
    ASSERT_NE(ad, nullptr);
    std::vector<std::string> order = events;
    std::shuffle(order.begin(), order.end(), random);
    // Keeps between 1 and 6 events: a remainder of 2, for instance, leaves the first three. Rounds
    // therefore also cover ads that go silent early.
    order.resize(1 + random() % order.size());
    if (std::find(order.begin(), order.end(), "Hidden") == order.end() &&
        std::find(order.begin(), order.end(), "ShowFailed") == order.end())
      order.push_back("Hidden");  // every shown ad ends somehow
    ad->SetGrantReward(random() % 2 == 0);
    std::vector<std::thread> plugin;
    for (const std::string& e : order) {
      auto raise = [ad, e] {
        if (e == "Shown") ad->Shown();
        if (e == "Clicked") ad->Clicked();
        if (e == "Hidden") ad->Hidden();
        if (e == "ShowFailed") ad->ShowFailed();
      };
      if (random() % 2 == 0) {
        raise();
      } else {
        plugin.emplace_back(raise);
        plugin.back().join();  // the order stays the one drawn; only the thread changes
      }
    }
    // The first frame delivers the outcome; the second would bring out a surplus one.
    Ticks(2);
    const Strings heard = Only("video.", from);
    const auto outcomes = std::count_if(heard.begin(), heard.end(), [](const std::string& e) {
      return e == "video.Success" || e == "video.Cancel" || e == "video.Fail(shop)";
    });
    EXPECT_EQ(outcomes, 1) << testing::PrintToString(order) << " -> " << testing::PrintToString(heard);
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(heard.back() == "video.Success" || heard.back() == "video.Cancel" || heard.back() == "video.Fail(shop)")
        << "the outcome comes last";
    // "Shown" can be drawn twice, yet the display may be reported once at most. Zero is allowed,
    // as an order may lack "Shown".
    EXPECT_LE(std::count(heard.begin(), heard.end(), "video.Display(shop)"), 1);
    EXPECT_TRUE(ad->destroyed);
  }
  EXPECT_TRUE(onMainThread);
}

TEST_F(RewardedMechanismTest, AHeldAdThatWasNeverShownReportsNothing) {
  facade->parameters["CpRewardedPossibleFirst"] = "TRUE";
  RewardedMechanism* m = Make("2", false, true);
  ASSERT_TRUE(m->HoldsCpRewarded()) << "preloaded";
  FakeRewarded* ad = crossPromo->LastRewarded();
  const std::size_t from = log->size();
  // The ad is held but no request is open, so its events have nothing to answer, not even with a
  // display.
  ad->Shown();
  ad->HideWithResult(true);
  ad->ShowFailed();
  Ticks(2);
  EXPECT_TRUE(Only("video.", from).empty());
}

TEST_F(RewardedMechanismTest, AFailedCrossPromotionAdFailsAFrameLaterAndTheNextIsAsked) {
  RewardedMechanism* m = Make("1", false, true);
  m->ShowRewarded("shop");
  FakeRewarded* ad = crossPromo->LastRewarded();
  const std::size_t from = log->size();
  ad->ShowFailed();
  EXPECT_TRUE(Only("video.", from).empty());
  Tick(0.0);
  // Without a "Shown" no display is reported; otherwise a failure ends like a close, with the ad
  // destroyed and the next one asked for.
  EXPECT_EQ(LogFrom(from), (Strings{"video.Fail(shop)", ad->name + ".Destroy", "cp.GetAd(cpRewarded)"}));
}

TEST_F(RewardedMechanismTest, ADerivedMechanismHearsEveryOutcomeThroughItsHandlers) {
  class Counting : public RewardedMechanism {
   public:
    int intercepted = 0;

   protected:
    void OnVideoSuccessEvent() override { ++intercepted; }
    void OnVideoFailEvent(const std::string&) override { ++intercepted; }
  };
  // Built by hand, since Make creates the plain class. The provider's success counts one, and the
  // request that finds no ad counts the other through the fail handler a frame later.
  auto* m = engine::GameObject::Create("Counting", root->transform())->AddComponent<Counting>();
  m->Initialize();
  facade->parameters["TavikRewardedInterval"] = "-1";
  m->GetConfiguration();
  m->SetAdsProvider(provider);
  provider->VideoSuccessEvent();
  m->ShowRewarded("shop");
  Tick(0.0);
  EXPECT_EQ(m->intercepted, 2);
}

TEST_F(RewardedMechanismTest, IsRewardedShowedAsksTheProvider) {
  RewardedMechanism* m = MakeRewarded();
  // Without a provider the question must be answered with false rather than passed on.
  EXPECT_FALSE(m->IsRewardedShowed()) << "no provider";
  m->SetAdsProvider(provider);
  provider->videoShowed = true;
  EXPECT_TRUE(m->IsRewardedShowed());
}

}  // namespace
}  // namespace sdk_test
