// The show actions over the real facade and mechanisms, with a scripted mediation provider
// and the remote-configuration stand-in: the remote switches and interval, _watchedTime,
// the outcomes and how long an action listens for them.
#include <gtest/gtest.h>

#include <string>

#include "game/presentation/velkor_show_ad.h"
#include "game/presentation/velkor_show_interstitial.h"
#include "platform/engine/application.h"
#include "velkor_actions_fixture.h"

namespace game_test {
namespace {

// Drives the interstitial and rewarded-video actions with scripted provider answers and remote
// values. Entering Act checks the remote switches first, then readiness, and only then makes the
// show call; the provider's answer arrives on a later tick and becomes the success, skipped or
// failed event. Both actions share the static VelkorShowInterstitial::_watchedTime, from which the
// interval is measured: a shown interstitial sets it, a rewarded video only when a remote switch
// says TRUE. The tests read it as 0 until something is shown, so those that use an interval first
// move the clock well past it.
constexpr const char* kNotReady = "Interstitial Ad not ready- Velkor.IsInterstitialReady returned false";
constexpr const char* kShowCall = "Interstitial Ad show call";

// Both outcome events are set, so an action with these fields stays in Act after the show call
// until an outcome arrives.
const std::string kInterstitial =
    R"({"placement": "fight_end", "successEvent": "SUCCESS", "failedEvent": "FAILED"})";
// remoteKeyName names the remote value that can switch this one placement off. The skipped event
// exists for videos only, as they can be cancelled before the reward.
const std::string kRewarded =
    R"({"placement": "level_prize", "remoteKeyName": "LEVEL_PRIZE_VIDEO_ACTIVE", "successEvent": "SUCCESS",
        "skippedEvent": "SKIPPED", "failedEvent": "FAILED"})";

using ShowInterstitialTest = VelkorActionsTest;
using ShowAdTest = VelkorActionsTest;

TEST_F(ShowInterstitialTest, TheIntervalBlocksASecondInterstitialThirtySecondsAfterTheFirstButNotSixtyOne) {
  SetRemote({{"INTERSTITIALS_ACTIVE", "TRUE"}, {"INTERSTITIAL_ADS_INTERVAL", "60"}});
  StartWithProvider();
  provider->interstitialReady = true;
  // _watchedTime starts at 0, so a show before second 60 would itself fall within the interval. At
  // 100 the first show is free to go.
  TickTo(100.0);
  fsm::StateMachine* machine = Run(OneAction("VelkorShowInterstitial", kInterstitial));
  // Read before the next tick, so it is the same frame time that the action has just stored.
  const float first = engine::Time::realtimeSinceStartup();
  EXPECT_EQ(provider->calls, (Strings{"ShowAdWithLocation fight_end"}));
  EXPECT_EQ(logs.Count(kShowCall), 1u);
  EXPECT_FLOAT_EQ(VelkorShowInterstitial::_watchedTime, first);
  Tick();
  EXPECT_EQ(machine->ActiveStateName(), "SUCCESS") << "the close is the success";

  TickTo(first + 30.0);
  // AGAIN leads the graph back into Act and runs the same action a second time. 30 seconds are
  // less than the 60 of the interval, so it is blocked.
  machine->SendEvent("AGAIN");
  EXPECT_EQ(machine->ActiveStateName(), "FAILED");
  EXPECT_EQ(logs.Count(kIntervalTooShort), 1u);
  EXPECT_EQ(provider->Shows("ShowAdWithLocation"), 1);
  EXPECT_FLOAT_EQ(VelkorShowInterstitial::_watchedTime, first) << "a blocked show moves nothing";

  // This is 61 seconds after the first show but only 31 after the blocked try. If the blocked try
  // had moved _watchedTime, this show would be blocked as well.
  TickTo(first + 61.0);
  machine->SendEvent("AGAIN");
  EXPECT_EQ(provider->Shows("ShowAdWithLocation"), 2);
  EXPECT_EQ(logs.Count(kIntervalTooShort), 1u);
  Ticks(2);  // a show asked for between frames is answered in the second
  EXPECT_EQ(machine->ActiveStateName(), "SUCCESS");
}

TEST_F(ShowInterstitialTest, TheRemoteSwitchesBlockInTheirOrderAndOnlyAnExactTrueAppliesTheInterval) {
  StartWithProvider();
  provider->interstitialReady = true;
  TickTo(100.0);
  // This machine is reused by every case below through AGAIN, so its first show must go through
  // without any remote values.
  fsm::StateMachine* machine = Run(OneAction("VelkorShowInterstitial", kInterstitial));
  ASSERT_EQ(provider->Shows("ShowAdWithLocation"), 1) << "no remote values: nothing blocks";
  const std::string version = engine::Application::version();
  struct Case {
    const char* name;
    Pairs remote;
    const char* blockedBy;  // the line, or null when shown
  };
  // Every case runs with the last show ten seconds back. An interval of 60 therefore blocks and
  // one of 5 does not, while "soon", 0 and -5 count as no interval. The rows with the switch
  // missing or in lower case carry a 60 that would block if it were applied. Appending ".1" to the
  // version shows that review mode compares the whole text and not its beginning.
  const Case cases[] = {
      {"review mode names this version", {{"REVIEW_MODE", version}, {"INTERSTITIALS_ACTIVE", "TRUE"}},
       "Interstitial Ad not ready- review mode enabled"},
      {"review mode comes before the switch", {{"REVIEW_MODE", version}, {"INTERSTITIALS_ACTIVE", "FALSE"}},
       "Interstitial Ad not ready- review mode enabled"},
      {"switched off", {{"INTERSTITIALS_ACTIVE", "FALSE"}}, "Interstitial Ad not ready- disabled in remote config"},
      {"on, within the interval", {{"INTERSTITIALS_ACTIVE", "TRUE"}, {"INTERSTITIAL_ADS_INTERVAL", "60"}},
       kIntervalTooShort},
      {"review mode of another version", {{"REVIEW_MODE", version + ".1"}}, nullptr},
      {"switch missing: no interval", {{"INTERSTITIAL_ADS_INTERVAL", "60"}}, nullptr},
      {"lower-case true is not TRUE", {{"INTERSTITIALS_ACTIVE", "true"}, {"INTERSTITIAL_ADS_INTERVAL", "60"}}, nullptr},
      {"lower-case false is not FALSE", {{"INTERSTITIALS_ACTIVE", "false"}}, nullptr},
      {"interval that does not read", {{"INTERSTITIALS_ACTIVE", "TRUE"}, {"INTERSTITIAL_ADS_INTERVAL", "soon"}}, nullptr},
      {"interval of zero", {{"INTERSTITIALS_ACTIVE", "TRUE"}, {"INTERSTITIAL_ADS_INTERVAL", "0"}}, nullptr},
      {"negative interval", {{"INTERSTITIALS_ACTIVE", "TRUE"}, {"INTERSTITIAL_ADS_INTERVAL", "-5"}}, nullptr},
      {"interval already passed", {{"INTERSTITIALS_ACTIVE", "TRUE"}, {"INTERSTITIAL_ADS_INTERVAL", "5"}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRemote(c.remote);
    // Set anew for each case because every successful show overwrites it. Otherwise the case with
    // the interval of 5 would be measured from the show just before it and be blocked.
    VelkorShowInterstitial::_watchedTime = engine::Time::realtimeSinceStartup() - 10.0f;  // ten seconds ago
    // The provider's count runs on over the cases, so each case compares with the number at its
    // own start.
    const int shows = provider->Shows("ShowAdWithLocation");
    logs.Clear();
    machine->SendEvent("AGAIN");
    if (c.blockedBy != nullptr) {
      EXPECT_EQ(machine->ActiveStateName(), "FAILED");
      EXPECT_EQ(logs.Count(c.blockedBy), 1u);
      EXPECT_EQ(provider->Shows("ShowAdWithLocation"), shows);
      EXPECT_EQ(logs.Count(kNotReady), 0u) << "a blocked show does not ask the facade";
    } else {
      EXPECT_EQ(provider->Shows("ShowAdWithLocation"), shows + 1);
      EXPECT_EQ(logs.Count(kShowCall), 1u);
      // The outcome is awaited before the next case, so that no answer from this show can reach
      // the graph during the following one.
      Ticks(2);
      EXPECT_EQ(machine->ActiveStateName(), "SUCCESS");
    }
  }
}

TEST_F(ShowInterstitialTest, NotReadyIsLoggedAndSendsTheFailureOrFinishesWithoutOne) {
  StartWithProvider();
  fsm::StateMachine* withEvent = Run(OneAction("VelkorShowInterstitial", kInterstitial));
  EXPECT_EQ(withEvent->ActiveStateName(), "FAILED");
  EXPECT_EQ(logs.Count(kNotReady), 1u);
  // Only the success event is set, so the failure has no event to send. The action finishes
  // instead, and the graph does not hang in Act.
  fsm::StateMachine* without = Run(OneAction("VelkorShowInterstitial", R"({"successEvent": "SUCCESS"})"));
  EXPECT_EQ(without->ActiveStateName(), "Done");
  // The log is not cleared between the two runs, so the second refusal brings the count to 2.
  EXPECT_EQ(logs.Count(kNotReady), 2u);
  EXPECT_EQ(provider->Shows("ShowAdWithLocation"), 0);
  EXPECT_FLOAT_EQ(VelkorShowInterstitial::_watchedTime, 0.0f);
}

TEST_F(ShowInterstitialTest, WithoutEventsItFinishesRightAfterTheShowCallWithTheDefaultPlacement) {
  StartWithProvider();
  provider->interstitialReady = true;
  // The clock is moved away from 0 so that the check of _watchedTime below cannot pass on its
  // start value.
  TickTo(20.0);
  fsm::StateMachine* machine = Run(OneAction("VelkorShowInterstitial", "{}"));
  EXPECT_EQ(machine->ActiveStateName(), "Done") << "in the frame of the show call";
  EXPECT_EQ(provider->calls, (Strings{"ShowAdWithLocation DEFAULT"}));
  EXPECT_FLOAT_EQ(VelkorShowInterstitial::_watchedTime, engine::Time::realtimeSinceStartup());
}

TEST_F(ShowInterstitialTest, TheFirstOutcomeMovesTheGraphAndALaterOneOrOneAfterLeavingDoesNothing) {
  StartWithProvider();
  provider->interstitialReady = true;
  provider->interstitialAnswer = ScriptedProvider::Answer::Fail;
  fsm::StateMachine* machine = Run(OneAction("VelkorShowInterstitial", kInterstitial));
  // The pointer is kept over several visits to Act. The machine uses the same action object each
  // time, so its waiting state can be followed from outside.
  auto* action = dynamic_cast<VelkorShowInterstitial*>(machine->ActionsOf("Act").at(0));
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->IsWaitingForOutcome());
  Tick();
  EXPECT_EQ(machine->ActiveStateName(), "FAILED");
  EXPECT_FALSE(action->IsWaitingForOutcome());
  provider->EndOfAdEvent();  // a late close: the action no longer listens
  EXPECT_EQ(machine->ActiveStateName(), "FAILED");

  // The provider now stays silent, which leaves the test to deliver the outcome by hand at the
  // moment it wants.
  provider->interstitialAnswer = ScriptedProvider::Answer::Nothing;
  machine->SendEvent("AGAIN");
  EXPECT_TRUE(action->IsWaitingForOutcome());
  // kInterstitial has no skipped event, so SKIPPED can only come from this call. It takes the
  // graph out of Act while the show is still open.
  machine->SendEvent("SKIPPED");  // the graph moves on before the outcome
  EXPECT_FALSE(action->IsWaitingForOutcome());
  // A close means success while the action listens. That the state stays SKIPPED shows that
  // leaving Act ended the listening.
  provider->EndOfAdEvent();
  EXPECT_EQ(machine->ActiveStateName(), "SKIPPED");
}

TEST_F(ShowAdTest, EachVideoOutcomeSendsItsEventAndAnUnsetPlacementIsDefault) {
  StartWithProvider();
  provider->videoReady = true;
  struct Case {
    ScriptedProvider::Answer answer;
    const char* state;
  };
  for (const Case& c : {Case{ScriptedProvider::Answer::Reward, "SUCCESS"}, Case{ScriptedProvider::Answer::Cancel, "SKIPPED"},
                        Case{ScriptedProvider::Answer::Fail, "FAILED"}}) {
    SCOPED_TRACE(c.state);
    provider->videoAnswer = c.answer;
    // The list is compared as a whole in each round, so the show call of the round before must not
    // remain in it.
    provider->calls.clear();
    fsm::StateMachine* machine =
        Run(OneAction("VelkorShowAd", R"({"successEvent": "SUCCESS", "skippedEvent": "SKIPPED", "failedEvent": "FAILED"})"));
    EXPECT_EQ(machine->ActiveStateName(), "Act") << "waiting for the outcome";
    EXPECT_EQ(provider->calls, (Strings{"ShowVideo DEFAULT"}));
    Tick();
    EXPECT_EQ(machine->ActiveStateName(), c.state);
  }
}

TEST_F(ShowAdTest, TheRemoteSwitchNamedBySettingBlocksOnlyWhenExactlyFalse) {
  StartWithProvider();
  provider->videoReady = true;
  struct Case {
    const char* value;
    bool shown;
  };
  for (const Case& c : {Case{"FALSE", false}, Case{"false", true}, Case{"TRUE", true}, Case{"", true}}) {
    SCOPED_TRACE(c.value);
    // REWARDED_ACTIVE is FALSE in every round although three of the four are shown. Only the key
    // given in remoteKeyName counts, and an empty value does not block.
    SetRemote({{"LEVEL_PRIZE_VIDEO_ACTIVE", c.value}, {"REWARDED_ACTIVE", "FALSE"}});
    const int shows = provider->Shows("ShowVideo");
    fsm::StateMachine* machine = Run(OneAction("VelkorShowAd", kRewarded));
    EXPECT_EQ(provider->Shows("ShowVideo"), shows + (c.shown ? 1 : 0));
    // A shown video waits in Act for its outcome, since kRewarded sets events. A blocked one sends
    // the failure without a tick by the test.
    EXPECT_EQ(machine->ActiveStateName(), c.shown ? "Act" : "FAILED");
  }
}

TEST_F(ShowAdTest, NotReadyFailsOrFinishesAndWithoutEventsTheShowFinishesAtOnce) {
  StartWithProvider();
  EXPECT_EQ(Run(OneAction("VelkorShowAd", kRewarded))->ActiveStateName(), "FAILED");
  // The video is still not ready, and without a failed event the refusal ends in Done.
  EXPECT_EQ(Run(OneAction("VelkorShowAd", R"({"successEvent": "SUCCESS"})"))->ActiveStateName(), "Done");
  EXPECT_EQ(provider->Shows("ShowVideo"), 0);
  provider->videoReady = true;
  // The video is ready now, but no event is set, so there is nothing to wait for and the action
  // finishes with the show call.
  fsm::StateMachine* machine = Run(OneAction("VelkorShowAd", R"({"placement": "shop"})"));
  EXPECT_EQ(machine->ActiveStateName(), "Done");
  EXPECT_EQ(provider->Shows("ShowVideo shop"), 1);
}

TEST_F(ShowAdTest, ARewardedVideoRestartsTheInterstitialIntervalOnlyWhenTheRemoteSaysTrue) {
  SetRemote({{"INTERSTITIALS_ACTIVE", "TRUE"}, {"INTERSTITIAL_ADS_INTERVAL", "60"}});
  StartWithProvider();
  provider->videoReady = true;
  provider->interstitialReady = true;
  TickTo(200.0);
  fsm::StateMachine* video = Run(OneAction("VelkorShowAd", kRewarded));
  EXPECT_FLOAT_EQ(VelkorShowInterstitial::_watchedTime, 0.0f) << "without the switch the interval stays";
  // _watchedTime is still 0, so 200 seconds have passed and the interval of 60 lets this
  // interstitial through. It sets _watchedTime to about 200.
  fsm::StateMachine* interstitial = Run(OneAction("VelkorShowInterstitial", kInterstitial));
  EXPECT_EQ(provider->Shows("ShowAdWithLocation"), 1);
  Tick();

  // The first two values are repeated because SetRemote replaces the whole set. Without them no
  // interval would apply and the last show would go through.
  SetRemote({{"INTERSTITIALS_ACTIVE", "TRUE"}, {"INTERSTITIAL_ADS_INTERVAL", "60"}, {"RESET_INTERSTITIAL_INTERVAL", "TRUE"}});
  TickTo(300.0);
  video->SendEvent("AGAIN");
  const float shownAt = engine::Time::realtimeSinceStartup();
  EXPECT_FLOAT_EQ(VelkorShowInterstitial::_watchedTime, shownAt);
  // This is 30 seconds after the video but about 130 after the interstitial. Only a restart by the
  // video can explain that the next show is blocked.
  TickTo(shownAt + 30.0);
  interstitial->SendEvent("AGAIN");
  EXPECT_EQ(interstitial->ActiveStateName(), "FAILED");
  EXPECT_EQ(logs.Count(kIntervalTooShort), 1u) << "the video restarted the interval";
  EXPECT_EQ(provider->Shows("ShowAdWithLocation"), 1);
}

}  // namespace
}  // namespace game_test
