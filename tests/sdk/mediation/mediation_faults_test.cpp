// The mediation SDK misbehaving as the game asks the facade for adverts: it never answers, it
// answers every callback twice, it answers late, or it answers from threads of its own. The
// table is the one place that says what the game hears in each case (docs/reliability.md
// repeats it): exactly one outcome per request, on the main thread, and a dropped callback
// or a refused request says so in the log.
#include <gtest/gtest.h>

#include "mediation_fixture.h"

namespace sdk_test {
namespace {

using vendor::MediationAdFormat;
using vendor::ShowScript;
using Kind = vendor::MediationCallback::Kind;

struct MediationFault {
  const char* name;
  // The SDK's answers from its start on; Never: not even its initialisation.
  AnswerMode mode;
  // The next show of each kind (ignored when the SDK never started).
  ShowScript interstitial;
  ShowScript rewarded;
  // What the game hears for one interstitial and then one rewarded request.
  Strings heard;
  // Info lines the provider or the mechanisms log for it, each at least once.
  Strings lines;
};

TEST_F(MediationTest, ThreadEachMisbehaviourOfTheSdkStillEndsEveryRequestOnceOnTheMainThread) {
  const std::vector<MediationFault> faults = {
      {"never answers",
       AnswerMode::Never,
       {},
       {},
       {"InterstitialFail", "VideoFail"},
       {"Why no ad: interstitial 'menu': not ready", "Why no ad: rewarded 'shop': not ready"}},
      {"answers every callback twice",
       AnswerMode::Immediately,
       {{Kind::Displayed}, {Kind::Displayed}, {Kind::Hidden, 0.2}, {Kind::Hidden}},
       {{Kind::Displayed}, {Kind::Displayed}, {Kind::RewardReceived, 0.2}, {Kind::RewardReceived}, {Kind::Hidden},
        {Kind::Hidden}},
       {"InterstitialDisplay", "InterstitialClose", "VideoDisplay", "VideoSuccess"},
       {"AppLovinProvider :: 'interstitial displayed' came for no show that is still open; dropped.",
        "AppLovinProvider :: 'interstitial hidden' came for no show that is still open; dropped.",
        "AppLovinProvider :: 'rewarded displayed' came for no show that is still open; dropped.",
        "AppLovinProvider :: 'rewarded hidden' came for no show that is still open; dropped."}},
      {"answers late",
       AnswerMode::Immediately,
       {{Kind::Displayed, 3.0}, {Kind::Hidden, 3.0}, {Kind::DisplayFailed, 1.0}},
       {{Kind::Displayed, 3.0}, {Kind::Hidden, 3.0}, {Kind::RewardReceived, 1.0}},
       {"InterstitialDisplay", "InterstitialClose", "VideoDisplay", "VideoCancel"},
       {"AppLovinProvider :: 'interstitial display failed' came for no show that is still open; dropped.",
        "AppLovinProvider :: 'reward received' came for no show that is still open; dropped."}},
      {"answers from threads of its own",
       AnswerMode::OnPluginThread,
       {{Kind::Displayed, 0, true}, {Kind::Clicked, 0.1, true}, {Kind::Hidden, 0.1, true}},
       {{Kind::Displayed, 0, true}, {Kind::RewardReceived, 0.1, true}, {Kind::Hidden, 0.1, true}},
       {"InterstitialDisplay", "InterstitialClick", "InterstitialClose", "VideoDisplay", "VideoSuccess"},
       {}},
  };
  for (const MediationFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    NewInstall();
    InstallMediation();
    mediation->SetAnswerMode(fault.mode);
    GrantStoredConsent();
    StartAll();
    ASSERT_TRUE(WaitFor([] { return Provider() != nullptr; }, 5.0));
    TickFor(1.0);  // initialisation and the first loads, when they come
    if (fault.mode == AnswerMode::Never) {
      EXPECT_EQ(CallCount("LoadInterstitial") + CallCount("LoadRewardedAd"), 0) << "nothing loads before the SDK says it is up";
    } else {
      ASSERT_TRUE(Provider()->IsInterstitialReady("menu"));
      ASSERT_TRUE(Provider()->IsVideoAvailable("shop"));
    }
    mediation->ScriptNextShow(MediationAdFormat::Interstitial, fault.interstitial);
    mediation->ScriptNextShow(MediationAdFormat::Rewarded, fault.rewarded);
    outcomes.Clear();
    logs.Clear();

    Interstitials()->ShowInterstitial("menu");
    TickFor(8.0);
    Rewarded()->ShowRewarded("shop");
    TickFor(8.0);

    EXPECT_EQ(outcomes.got, fault.heard);
    EXPECT_TRUE(outcomes.allOnMainThread);
    for (const std::string& line : fault.lines) {
      std::size_t found = 0;
      for (const std::string& logged : logs.Texts()) found += logged.starts_with(line) ? 1 : 0;
      EXPECT_GE(found, 1u) << line;
    }
    EXPECT_FALSE(Provider()->IsAdShow());
    EXPECT_FALSE(Provider()->IsVideoShowed());
    EXPECT_TRUE(logs.Texts(engine::LogType::Exception).empty());
    mediation->WaitForCallbacks();
  }
}

}  // namespace
}  // namespace sdk_test
