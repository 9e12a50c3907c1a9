// The two promises the game relies on, through the facade, with mediation and
// cross-promotion taking turns: every outcome reaches the game on the main thread, at most
// one display before it, and exactly one outcome per rewarded request, however the SDK's and
// the ad's callbacks are shuffled and whichever threads send them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "mechanism_fixture.h"
#include "mediation_fixture.h"

namespace sdk_test {
namespace {

using vendor::MediationAdFormat;
using Kind = vendor::MediationCallback::Kind;

class AdPromisesTest : public MediationTest {
 protected:
  AdPromisesTest() {
    crossPromo = std::make_shared<FakeCrossPromo>(std::make_shared<Strings>());
    crossPromo->available[AdUnit::Rewarded] = true;
    ICrossPromoAds::Install(crossPromo);
  }
  std::shared_ptr<FakeCrossPromo> crossPromo;
};

TEST_F(AdPromisesTest, EveryRewardedRequestHasOneOutcomeOnTheMainThreadFromEitherSourceThread) {
  plugins.remoteConfig->SetValues({{"TavikRewardedInterval", "2"}});
  mediation->SetAnswerMode(AnswerMode::OnPluginThread);
  StartAds();
  ASSERT_EQ(Rewarded()->CpRewardedInterval(), 2);
  std::mt19937 random(1224);
  int mediationRounds = 0, crossPromotionRounds = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(WaitFor([] { return Provider()->IsVideoAvailable("shop"); }, 2.0));
    const bool mediationTurn = round % 2 == 0;  // interval 2: mediation, then cross-promotion
    if (mediationTurn) {
      std::vector<Kind> kinds = {Kind::Displayed, Kind::Clicked, Kind::RewardReceived, Kind::Hidden, Kind::Hidden};
      std::shuffle(kinds.begin(), kinds.end(), random);
      vendor::ShowScript script;
      for (Kind k : kinds) script.push_back({k, (random() % 5) * 0.15, random() % 2 == 0});
      mediation->ScriptNextShow(MediationAdFormat::Rewarded, script);
    }
    const int shows = CallCount("ShowRewardedAd");
    outcomes.Clear();
    Rewarded()->ShowRewarded("shop");
    if (mediationTurn) {
      ASSERT_EQ(CallCount("ShowRewardedAd"), shows + 1) << "a mediation turn";
      ++mediationRounds;
    } else {
      FakeRewarded* ad = crossPromo->LastRewarded();
      ASSERT_NE(ad, nullptr) << "a cross-promotion turn";
      ASSERT_EQ(CallCount("ShowRewardedAd"), shows);
      ++crossPromotionRounds;
      std::vector<std::string> events = {"Shown", "Clicked", "Hidden", "Hidden", "ShowFailed"};
      std::shuffle(events.begin(), events.end(), random);
      ad->SetGrantReward(random() % 2 == 0);
      std::vector<std::thread> plugin;
      for (const std::string& e : events)
        plugin.emplace_back([ad, e] {
          if (e == "Shown") ad->Shown();
          if (e == "Clicked") ad->Clicked();
          if (e == "Hidden") ad->Hidden();
          if (e == "ShowFailed") ad->ShowFailed();
        });
      for (std::thread& t : plugin) t.join();
    }
    TickFor(4.0, 0.1);  // the last step comes at most 3 s after the show, the grace 0.5 s later
    EXPECT_EQ(outcomes.RewardedOutcomes(), 1) << testing::PrintToString(outcomes.got);
    ASSERT_FALSE(outcomes.got.empty());
    const std::string& last = outcomes.got.back();
    EXPECT_TRUE(last == "VideoSuccess" || last == "VideoCancel" || last == "VideoFail") << "the outcome comes last";
    EXPECT_LE(std::count(outcomes.got.begin(), outcomes.got.end(), "VideoDisplay"), 1);
    EXPECT_TRUE(outcomes.allOnMainThread);
  }
  EXPECT_EQ(mediationRounds, 20);
  EXPECT_EQ(crossPromotionRounds, 20);
}

// Nothing to show from either source: the failure still comes, once, a frame later.
TEST_F(AdPromisesTest, ARequestWithNothingToShowFailsOnceThroughTheFacade) {
  mediation->SetFillRate(0.0);
  crossPromo->available[AdUnit::Rewarded] = false;
  StartAds();
  Rewarded()->ShowRewarded("shop");
  EXPECT_TRUE(outcomes.got.empty());
  TickFor(1.0);
  EXPECT_EQ(outcomes.got, Strings{"VideoFail"});
}

}  // namespace
}  // namespace sdk_test
