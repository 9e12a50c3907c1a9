// The SDK actions that ask and tell without waiting: readiness and showing checks, the
// banner, remote values into graph variables, and analytics events with their limit.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/engine/application.h"
#include "velkor_actions_fixture.h"

namespace game_test {
namespace {

using AnalyticsEvent = android::plugins::AnalyticsPlugin::LoggedEvent;

// Runs SDK actions one at a time in a small state machine and checks what each leaves behind: the
// state reached, the variables written, the log lines, the provider calls and the recorded
// analytics events. An action runs in the state Act, finishing leads to Done, and an event it
// sends leads to the state of the same name, so the active state tells how it ended. Remote values
// and provider flags are set before the run or tick that is to see them. The tests that expect
// banner calls or recorded events start the framework first, while the last one leaves it out on
// purpose.
const std::string kReadyVariable = R"([{"name": "ready", "type": "Bool", "value": false}])";

class QueryActionsTest : public VelkorActionsTest {
 protected:
  // The graph must declare a Bool variable of this name, because the result of FindVariable is
  // used directly.
  bool Variable(fsm::StateMachine* machine, const std::string& name) {
    return machine->FindVariable(name)->value().GetBool();
  }
  // Copies the matching events in the order they were logged. The result is a snapshot, so a test
  // that compares before and after has to call this again after the action.
  std::vector<AnalyticsEvent> EventsNamed(const std::string& name) const {
    std::vector<AnalyticsEvent> out;
    for (const AnalyticsEvent& e : plugins.analytics->Events())
      if (e.name == name) out.push_back(e);
    return out;
  }
};

// Each action type goes through three graphs: one check with a stored answer, a check on every
// frame, and one check that starts out not ready.
TEST_F(QueryActionsTest, AReadinessCheckStoresItsAnswerSendsItsEventAndFinishesUnlessEveryFrame) {
  StartWithProvider();
  struct Case {
    const char* type;
    // A pointer to the provider's flag lets one loop body switch whichever answer the action under
    // test reads.
    bool ScriptedProvider::*ready;
  };
  for (const Case& c : {Case{"VelkorAdsIsReady", &ScriptedProvider::videoReady},
                        Case{"VelkorInterstitialIsReady", &ScriptedProvider::interstitialReady}}) {
    SCOPED_TRACE(c.type);
    provider->*c.ready = true;
    fsm::StateMachine* once = Run(OneAction(
        c.type, R"({"isReady": {"variable": "ready"}, "everyFrame": false})", {}, kReadyVariable));
    EXPECT_TRUE(Variable(once, "ready"));
    EXPECT_EQ(once->ActiveStateName(), "Done");

    // Every frame (the default): the check goes on while nothing moves the graph, and the
    // not-ready event moves it as soon as the answer changes.
    fsm::StateMachine* watching = Run(OneAction(
        c.type, R"({"placement": "menu", "isReady": {"variable": "ready"}, "isNotReadyEvent": "FAILED"})", {"FAILED"},
        kReadyVariable));
    // This graph has no isReadyEvent, so a ready answer has nothing to send. Staying in Act for
    // three more frames shows that the action has not finished by itself either.
    Ticks(3);
    EXPECT_EQ(watching->ActiveStateName(), "Act");
    EXPECT_TRUE(Variable(watching, "ready"));
    // One tick is enough for the new answer to arrive. The variable is read after the graph has
    // left Act, so the false must have been stored in the same check that sent the event.
    provider->*c.ready = false;
    Tick();
    EXPECT_EQ(watching->ActiveStateName(), "FAILED");
    EXPECT_FALSE(Variable(watching, "ready"));

    // The flag is still false from the step above. No isReady variable is bound here, so the check
    // also has to work with nowhere to store its answer, and a wrong branch would show as SUCCESS.
    fsm::StateMachine* notReady = Run(OneAction(
        c.type, R"({"isReadyEvent": "SUCCESS", "isNotReadyEvent": "FAILED", "everyFrame": false})", {"SUCCESS", "FAILED"}));
    EXPECT_EQ(notReady->ActiveStateName(), "FAILED");
  }
}

TEST_F(QueryActionsTest, TheShowingCheckFollowsTheRewardedVideoOnScreen) {
  StartWithProvider();
  fsm::StateMachine* machine = Run(OneAction(
      "VelkorAdsIsShowing", R"({"isShowing": {"variable": "ready"}, "isShowingEvent": "SUCCESS"})", {"SUCCESS"},
      kReadyVariable));
  // With no video on screen the answer is false and nothing is sent. Without this tick, an action
  // that sends its event whatever the answer could pass unnoticed.
  Tick();
  EXPECT_EQ(machine->ActiveStateName(), "Act");
  provider->videoShowed = true;
  Tick();
  EXPECT_EQ(machine->ActiveStateName(), "SUCCESS");
  EXPECT_TRUE(Variable(machine, "ready"));
}

TEST_F(QueryActionsTest, TheBannerIsShownInMenusUnlessReviewModeOrANoAdsProductHidesIt) {
  SetRemote({{"REVIEW_MODE", "9.9.9"}});
  StartWithProvider();
  struct Case {
    const char* name;
    const char* type;
    const char* fields;
    Pairs remote;
    Strings calls;  // what the provider is asked; the banner mechanism clears a banner before it shows one
  };
  // The version is read at run time so that the review case matches whatever the application
  // reports. 9.9.9 plays the other version, and the first case shows its banner under it.
  const std::string version = engine::Application::version();
  const Case cases[] = {
      {"menu banner", "VelkorShowBanner", "{}", {{"REVIEW_MODE", "9.9.9"}}, {"HideBanner", "ShowBanner"}},
      {"bought without adverts", "VelkorShowBanner", R"({"noAdsProductId": "com.ostrevan.arena.noads"})", {}, {"HideBanner"}},
      {"review of this version", "VelkorShowBanner", "{}", {{"REVIEW_MODE", version}}, {"HideBanner"}},
      {"hidden by the graph", "VelkorHideBanner", "{}", {}, {"HideBanner"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetRemote replaces the earlier values as a whole, so a case with an empty list runs without
    // a review mode left over from the case before.
    SetRemote(c.remote);
    // The recorded calls pile up over the start and the earlier cases. They are cleared because
    // the whole list is compared below.
    provider->calls.clear();
    fsm::StateMachine* machine = Run(OneAction(c.type, c.fields, {}));
    EXPECT_EQ(machine->ActiveStateName(), "Done");
    // Comparing the complete list fixes the order and also what is absent: a blocked show still
    // asks for HideBanner, but no ShowBanner may follow it.
    EXPECT_EQ(provider->calls, c.calls);
  }
}

// Start value, default and remote value differ wherever the type allows, so the stored value tells
// its source. For count, 42 is the remote value, 7 the start and 3 the default. A number that does
// not read keeps the start value, while an empty or missing key takes the default.
TEST_F(QueryActionsTest, ARemoteValueIsStoredByTheVariablesTypeOrTheDefaultWithItsLogLine) {
  ASSERT_TRUE(StartCore());
  // The key "missing" is left out on purpose and "blank" is present but empty. Both lead to the
  // default and the same log line.
  SetRemote({{"flag", "true"}, {"off", "False"}, {"yes", "yes"}, {"count", "42"}, {"bad count", "4x"},
             {"huge", "99999999999"}, {"ratio", "0.58"}, {"bad ratio", "abc"}, {"title", "Arena Night"}, {"blank", ""}});
  struct Case {
    const char* key;
    const char* type;        // of the store variable
    const char* start;       // its start value (JSON)
    const char* fallback;    // the default value (JSON)
    fsm::TypedValue stored;  // what the variable holds afterwards
    engine::LogType logType;
    std::string line;
  };
  using fsm::TypedValue;
  // Bool rows ignore case, and a text that is neither word takes the default with a warning: "yes"
  // starts at false and ends at the default true. Int rows differ, as "4x" and 99999999999, which
  // is above 2147483647, both leave the 7 in place. For "off" the start and the default are both
  // true, so only the remote "False" can produce false.
  const Case cases[] = {
      {"flag", "Bool", "false", "false", TypedValue(true), engine::LogType::Log,
       "Remote config value [True] for key [flag] successfully retrieved as bool"},
      {"off", "Bool", "true", "true", TypedValue(false), engine::LogType::Log,
       "Remote config value [False] for key [off] successfully retrieved as bool"},
      {"yes", "Bool", "false", "true", TypedValue(true), engine::LogType::Warning,
       "Remote config expected bool value for key [yes] is neither FALSE nor TRUE, using default"},
      {"count", "Int", "7", "3", TypedValue(42), engine::LogType::Log,
       "Remote config value [42] for key [count] successfully retrieved as int"},
      {"bad count", "Int", "7", "3", TypedValue(7), engine::LogType::Warning,
       "Remote config parse to int error for key [bad count]: '4x' is not a number"},
      {"huge", "Int", "7", "3", TypedValue(7), engine::LogType::Warning,
       "Remote config parse to int error for key [huge]: '99999999999' is outside the range of a 32-bit integer"},
      {"ratio", "Float", "1.5", "2", TypedValue(0.58f), engine::LogType::Log,
       "Remote config value [0.58] for key [ratio] successfully retrieved as float"},
      {"bad ratio", "Float", "1.5", "2", TypedValue(1.5f), engine::LogType::Warning,
       "Remote config parse to float error for key [bad ratio]: 'abc' is not a number"},
      {"title", "String", "\"x\"", "\"Arena\"", TypedValue("Arena Night"), engine::LogType::Log,
       "Remote config value string [Arena Night] for key [title] successfully retrieved"},
      {"blank", "Int", "7", "3", TypedValue(3), engine::LogType::Log,
       "Remote config value empty for key [blank], using default"},
      {"missing", "String", "\"x\"", "\"Arena\"", TypedValue("Arena"), engine::LogType::Log,
       "Remote config value empty for key [missing], using default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Only the lines of this run may remain, since the list of texts is compared as a whole below.
    logs.Clear();
    // Start and fallback are spliced in as raw JSON, so the string rows carry their own quotes:
    // "\"x\"" becomes "value": "x".
    const std::string variables =
        std::string(R"([{"name": "store", "type": ")") + c.type + R"(", "value": )" + c.start + "}]";
    const std::string fields = std::string(R"({"keyName": ")") + c.key + R"(", "defaultValue": {"type": ")" + c.type +
                               R"(", "value": )" + c.fallback + R"(}, "storeVariable": {"variable": "store"}})";
    fsm::StateMachine* machine = Run(OneAction("VelkorGetFromRemote", fields, {}, variables));
    EXPECT_EQ(machine->ActiveStateName(), "Done");
    EXPECT_EQ(machine->FindVariable("store")->value(), c.stored);
    // The list must hold exactly this one line, so a second message of the same log type fails the
    // row too.
    EXPECT_EQ(logs.Texts(c.logType), Strings{c.line});
  }
}

TEST_F(QueryActionsTest, MismatchedOrUnsetTypesAreErrorsAndTheFirstStoresNothing) {
  ASSERT_TRUE(StartCore());
  SetRemote({{"count", "42"}});
  // The remote 42 would fit an Int or a Float. It is still refused because the default is an Int
  // and the variable a Float, and the start value 1.5 stays.
  fsm::StateMachine* mismatched = Run(OneAction(
      "VelkorGetFromRemote", R"({"keyName": "count", "defaultValue": {"type": "Int", "value": 3}, "storeVariable": {"variable": "store"}})",
      {}, R"([{"name": "store", "type": "Float", "value": 1.5}])"));
  EXPECT_EQ(mismatched->FindVariable("store")->value(), fsm::TypedValue(1.5f));
  EXPECT_EQ(logs.Count("Ambiguous types for defaultValue and storeVariable fields. Make sure expected types are same for those variables."), 1u);
  logs.Clear();
  // With neither a default nor a variable there is no mismatch to report, so the second error
  // appears instead. The action still finishes and does not hold up the graph.
  fsm::StateMachine* unset = Run(OneAction("VelkorGetFromRemote", R"({"keyName": "count"})", {}));
  EXPECT_EQ(unset->ActiveStateName(), "Done");
  EXPECT_EQ(logs.Count("Unsupported variable type, should be Int, Float, Bool or String."), 1u);
}

TEST_F(QueryActionsTest, AnEventWithALimitIsSentWhileTheCounterIsAtMostTheLimit) {
  StartCore();
  fsm::StateMachine* machine = Run(OneAction(
      "VelkorSendEvent",
      R"({"eventName": "fight_won", "limitSendCount": 3, "limitSendVariableToCheck": {"variable": "fights"}, "limitSendId": "wins"})",
      {}, R"([{"name": "fights", "type": "Int", "value": 0}])"));
  // The first entry is the run that starts the graph with the counter at 0. The loop adds five
  // more, so the list stands for the counters 0 to 5. With a limit of 3, the counters 0, 1, 2 and
  // 3 send, and 4 and 5 do not.
  std::vector<bool> sent = {EventsNamed("fight_won").size() == 1};
  for (int counter = 1; counter <= 5; ++counter) {
    // Each round is judged by growth of exactly one, so an event sent twice counts as wrong just
    // like one not sent.
    const std::size_t before = EventsNamed("fight_won").size();
    // The counter has to be set before AGAIN, because AGAIN enters Act anew and the action
    // compares the counter at that moment.
    machine->FindVariable("fights")->Set(fsm::TypedValue(counter));
    machine->SendEvent("AGAIN");
    sent.push_back(EventsNamed("fight_won").size() == before + 1);
  }
  EXPECT_EQ(sent, (std::vector<bool>{true, true, true, true, false, false}));
  EXPECT_EQ(machine->ActiveStateName(), "Done") << "a suppressed event still finishes";

  // A limit of 0 does not count.
  Run(OneAction("VelkorSendEvent", R"({"eventName": "unlimited", "limitSendCount": 0, "limitSendVariableToCheck": 9})", {}));
  // The counter is 9, so a 0 taken as a real limit would have suppressed this event.
  EXPECT_EQ(EventsNamed("unlimited").size(), 1u);
}

TEST_F(QueryActionsTest, ParametersWithANameAndAValueTravelTypedAndNoneMeansTheBareEvent) {
  StartCore();
  // Slot 2 has a value but no name, and slot 3 a name but an empty string. Both are dropped, and
  // the gap does not stop slots 4 and 5 from being sent.
  Run(OneAction("VelkorSendEvent", R"({"eventName": "fight_start",
      "param1name": "level", "param1value": {"type": "Int", "value": 3},
      "param2name": "", "param2value": {"type": "String", "value": "no name"},
      "param3name": "arena", "param3value": {"type": "String", "value": ""},
      "param4name": "won", "param4value": {"type": "Bool", "value": true},
      "param5name": "ratio", "param5value": {"type": "Float", "value": 0.5}})", {}));
  Run(OneAction("VelkorSendEvent", R"({"eventName": "menu_open", "param1name": "level"})", {}));
  // The parameter is complete, but the event name is not set, so nothing may be recorded.
  Run(OneAction("VelkorSendEvent", R"({"param1name": "level", "param1value": {"type": "Int", "value": 1}})", {}));

  const std::vector<AnalyticsEvent> start = EventsNamed("fight_start");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_TRUE(start[0].withParameters);
  // Going through a map makes the comparison independent of the order of the parameters. The value
  // types still count: level has to be a 32-bit integer, won a bool and ratio a float.
  std::map<std::string, android::JavaValue> parameters(start[0].parameters.begin(), start[0].parameters.end());
  EXPECT_EQ(parameters, (std::map<std::string, android::JavaValue>{
                            {"level", std::int32_t{3}}, {"won", true}, {"ratio", 0.5f}}));
  const std::vector<AnalyticsEvent> menu = EventsNamed("menu_open");
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_FALSE(menu[0].withParameters) << "a parameter without a value leaves the bare event";
  EXPECT_EQ(EventsNamed("").size(), 0u) << "no name, no event";
}

// An empty string value is kept here, whereas VelkorSendEvent drops such a parameter.
TEST_F(QueryActionsTest, ACoreEventAlwaysCarriesItsOneParameter) {
  StartCore();
  Run(OneAction("VelkorSendCoreEvent",
                R"({"eventName": "fight_end", "param1name": "result", "param1value": {"type": "String", "value": "won"}})", {}));
  Run(OneAction("VelkorSendCoreEvent",
                R"({"eventName": "menu_idle", "param1name": "seconds", "param1value": {"type": "String", "value": ""}})", {}));
  const std::vector<AnalyticsEvent> end = EventsNamed("fight_end");
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].parameters, (std::vector<std::pair<std::string, android::JavaValue>>{{"result", std::string("won")}}));
  const std::vector<AnalyticsEvent> idle = EventsNamed("menu_idle");
  ASSERT_EQ(idle.size(), 1u);
  // The vector must hold exactly one pair, with the name "seconds" and an empty string as its
  // value.
  EXPECT_EQ(idle[0].parameters, (std::vector<std::pair<std::string, android::JavaValue>>{{"seconds", std::string()}}));
}

TEST_F(QueryActionsTest, WithoutTheFrameworkEventsAreWarnedAboutAndTheGraphGoesOn) {
  // Neither StartCore nor StartWithProvider has run, so the action finds no analytics service. It
  // logs the event's name and still reaches Done.
  fsm::StateMachine* machine = Run(OneAction("VelkorSendCoreEvent", R"({"eventName": "fight_end", "param1name": "result"})", {}));
  EXPECT_EQ(machine->ActiveStateName(), "Done");
  EXPECT_EQ(logs.Count("No app-analytics service: the event [fight_end] is not sent"), 1u);
}

}  // namespace
}  // namespace game_test
