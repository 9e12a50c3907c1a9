// Running graphs: states, transitions, finishing, events, variables, proxies, and the
// failures that must never take a frame down.
#include <gtest/gtest.h>

#include "platform/engine/assets/object_fields.h"
#include "platform/engine/assets/scene_files.h"
#include "platform/engine/scene_manager.h"
#include "platform/fsm/builtin_actions.h"
#include "platform/fsm/event_proxy.h"
#include "fsm_fixture.h"

namespace fsm {
namespace {

using testing::FakeService;
using testing::FsmTest;
using testing::Journal;
using testing::Strings;

using StateMachineTest = FsmTest;

// Covers one state's whole life: actions are entered in order, unfinished ones are updated, and
// the last one to finish triggers FINISHED, which exits them all before the next state is entered.
TEST_F(StateMachineTest, StatesRunTheirActionsInOrderAndMoveOnWhenAllHaveFinished) {
  Write("Graphs/Steps", R"({"type": "StateMachineGraph", "startState": "A",
    "states": [
      {"name": "A", "actions": [{"type": "Tests.Record", "fields": {"label": "a1"}},
                                {"type": "Tests.Record", "fields": {"label": "a2", "finishOnEnter": false}}],
       "transitions": [{"event": "FINISHED", "to": "B"}]},
      {"name": "B", "actions": [{"type": "Tests.Record", "fields": {"label": "b"}}]}]})");
  std::shared_ptr<Graph> graph = Graph::Load("Graphs/Steps");  // loading builds every action once to check it
  // Loading has already left Reset entries in the journal. Dropping them here makes the expected
  // list below show only what the machine's own build and first frame add.
  Journal().clear();
  auto* machine = engine::GameObject::Create("Flow")->AddComponent<StateMachine>();
  machine->graph = graph;
  // One frame builds the actions of every state, B's included, which gives the three Resets. It
  // then enters A and already updates a2, which is still unfinished; a1 finished on enter and gets
  // no update.
  Tick();
  // Reset comes with the build, before the graph's settings: the label is still empty then.
  EXPECT_EQ(Journal(), (Strings{":Reset", ":Reset", ":Reset", "a1:Enter", "a2:Enter", "a2:Update"}));
  EXPECT_EQ(machine->ActiveStateName(), "A");
  auto* waiting = static_cast<testing::RecordAction*>(machine->ActionsOf("A")[1]);
  EXPECT_TRUE(waiting->resetSawDefaultLabel);

  // The unfinished action gets its per-frame step each frame; the finished one does not.
  Journal().clear();
  Tick();
  EXPECT_EQ(Journal(), (Strings{"a2:Update"}));
  // One update came from the frame that entered the state and one from the frame just run.
  EXPECT_EQ(waiting->updates, 2);

  // Its finishing completes the state: FINISHED leads to B, after both actions left A.
  Journal().clear();
  // Finish is called here between frames, yet the transition is complete when the call returns: no
  // Tick is needed before b's Enter shows up. Exit also reaches a1, although it finished long
  // before.
  waiting->Complete();
  EXPECT_EQ(Journal(), (Strings{"a1:Exit", "a2:Exit", "b:Enter"}));
  EXPECT_EQ(machine->ActiveStateName(), "B");
  // B finished too but has no way out: the machine stays, and FINISHED is not sent again.
  Journal().clear();
  Tick();
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(machine->ActiveStateName(), "B");
}

// An event is looked up among the active state's transitions first and among the global ones
// second. Each SendEvent below takes effect before it returns, so the test needs no Tick between
// steps.
TEST_F(StateMachineTest, EventsFollowTheActiveStatesTransitionsThenTheGlobalOnes) {
  Write("Graphs/Menu", R"({"type": "StateMachineGraph", "events": ["PLAY", "QUIT", "PAUSE"],
    "globalTransitions": [{"event": "QUIT", "to": "Menu"}],
    "states": [
      {"name": "Menu", "actions": [{"type": "Tests.Record", "fields": {"label": "menu", "finishOnEnter": false}}],
       "transitions": [{"event": "PLAY", "to": "Fight"}]},
      {"name": "Fight", "actions": [{"type": "Tests.Record", "fields": {"label": "fight", "finishOnEnter": false}}],
       "transitions": [{"event": "QUIT", "to": "Results"}]},
      {"name": "Results"}]})");
  // The graph names no start state, so the machine begins in the first one listed.
  StateMachine* machine = Run("Graphs/Menu");
  ASSERT_EQ(machine->ActiveStateName(), "Menu");
  machine->SendEvent("PAUSE");  // known, but no transition from Menu
  EXPECT_EQ(machine->ActiveStateName(), "Menu");
  machine->SendEvent("PLAY");
  EXPECT_EQ(machine->ActiveStateName(), "Fight");
  machine->SendEvent("QUIT");  // the state's own transition wins over the global one
  EXPECT_EQ(machine->ActiveStateName(), "Results");
  machine->SendEvent("QUIT");  // from Results only the global transition leads on
  EXPECT_EQ(machine->ActiveStateName(), "Menu");

  // The PAUSE sent earlier has left no warning: a declared event without a transition is normal,
  // while a name the graph does not declare is reported.
  EXPECT_TRUE(log.OfType(engine::LogType::Warning).empty());
  machine->SendEvent("PLAI");
  ASSERT_EQ(log.OfType(engine::LogType::Warning).size(), 1u);
  EXPECT_EQ(log.OfType(engine::LogType::Warning)[0].text,
            "StateMachine 'Flow' (Graphs/Menu): state \"Menu\": the graph has no event \"PLAI\"");
  EXPECT_EQ(machine->ActiveStateName(), "Menu");
}

TEST_F(StateMachineTest, AnEventSentWhileEnteringStopsTheRestOfTheState) {
  Write("Graphs/Skip", R"({"type": "StateMachineGraph", "events": ["SKIP"],
    "states": [
      {"name": "A", "actions": [{"type": "Tests.Record", "fields": {"label": "first", "sendOnEnter": "SKIP"}},
                                {"type": "Tests.Record", "fields": {"label": "never"}}],
       "transitions": [{"event": "SKIP", "to": "B"}]},
      {"name": "B", "actions": [{"type": "Tests.Record", "fields": {"label": "b", "finishOnEnter": false}}]}]})");
  // Collects each entered state together with the journal's length at that moment, which places
  // the notification among the action steps.
  Strings entered;
  auto* flow = engine::GameObject::Create("Flow")->AddComponent<StateMachine>();
  flow->graph = Graph::Load("Graphs/Skip");
  // Subscribing has to happen before the first Tick, because that frame enters both A and B. The
  // Run helper ticks before it returns and would be too late, so the machine is set up by hand.
  flow->StateEntered.Subscribe(
      [&](const std::string& name) { entered.push_back(name + " (" + std::to_string(Journal().size()) + ")"); });
  // The notification counts depend on an empty journal at this point, so the Resets that loading
  // produced must go first.
  Journal().clear();
  Tick();
  StateMachine* machine = flow;
  Strings steps;
  // The Reset entries from the build are left out, so that the comparison covers only entering,
  // updating and exiting.
  for (const std::string& s : Journal())
    if (s.find(":Reset") == std::string::npos) steps.push_back(s);
  // "never" was neither entered nor exited.
  EXPECT_EQ(steps, (Strings{"first:Enter", "first:Exit", "b:Enter", "b:Update"}));
  EXPECT_EQ(machine->ActiveStateName(), "B");
  // Whoever follows the machine hears of A too, though it ended in the frame it began in, and
  // of each state before its actions enter (the journal's length when each was raised).
  EXPECT_EQ(entered, (Strings{"A (3)", "B (5)"}));
}

TEST_F(StateMachineTest, VariablesAreLocalToEachMachineAndGlobalsAreShared) {
  Write("Graphs/Count", R"({"type": "StateMachineGraph", "events": ["AGAIN"],
    "variables": [{"name": "wins", "type": "Int", "value": 10}],
    "globalVariables": [{"name": "fights", "type": "Int"}],
    "states": [{"name": "Count",
      "actions": [{"type": "Fsm.AddInt", "fields": {"variable": {"variable": "wins"}, "add": 5}},
                  {"type": "Fsm.AddInt", "fields": {"variable": {"global": "fights"}}},
                  {"type": "Tests.Record", "fields": {"label": "wait", "finishOnEnter": false}}],
      "transitions": [{"event": "AGAIN", "to": "Count"}]}]})");
  // The unfinished "wait" action keeps the state active, so the additions run once per entry and
  // not once per frame. The frame that starts the second machine therefore leaves the first one's
  // numbers alone.
  StateMachine* first = Run("Graphs/Count", "First");
  StateMachine* second = Run("Graphs/Count", "Second");
  // The transition leads from Count to itself, which still counts as a fresh entry and runs both
  // additions again. The first machine's wins go 10, 15, 20 and the second's 10, 15, while the
  // shared fights counter gets 1 from each of the three entries because "add" is left out.
  first->SendEvent("AGAIN");
  EXPECT_EQ(first->FindVariable("wins")->value().GetInt(), 20);
  EXPECT_EQ(second->FindVariable("wins")->value().GetInt(), 15);
  EXPECT_EQ(GlobalVariables::Find("fights")->value().GetInt(), 3);
  EXPECT_EQ(first->FindVariable("fights"), nullptr);  // a global is not a local
}

TEST_F(StateMachineTest, TypedSettingsTakeLiteralsOfTheirTypeOrVariablesOfAnyType) {
  Write("Graphs/Typed", R"({"type": "StateMachineGraph",
    "variables": [{"name": "title", "type": "String", "value": "Champion"},
                  {"name": "score", "type": "Float", "value": 0.58},
                  {"name": "copy", "type": "Float"},
                  {"name": "wrong", "type": "Bool"}],
    "states": [{"name": "S", "actions": [
      {"type": "Fsm.SetVariable", "fields": {"variable": {"variable": "copy"}, "value": {"variable": "score"}}},
      {"type": "Fsm.SetVariable", "fields": {"variable": {"variable": "title"}, "value": {"type": "String", "value": "Rookie"}}},
      {"type": "Fsm.SetVariable", "fields": {"variable": {"variable": "wrong"}, "value": {"type": "Int", "value": 3}}}]}]})");
  // The Int literal meant for a Bool variable passes the load, because the "value" setting takes
  // any type. The mismatch only shows when the action runs, and it is then logged as an error.
  StateMachine* machine = Run("Graphs/Typed");
  EXPECT_EQ(machine->FindVariable("copy")->value().GetFloat(), 0.58f);
  EXPECT_EQ(machine->FindVariable("copy")->value().ToText(), "0.58");
  EXPECT_EQ(machine->FindVariable("title")->value().GetString(), "Rookie");
  // The refused store leaves the variable at its initial false.
  EXPECT_FALSE(machine->FindVariable("wrong")->value().GetBool());
  ASSERT_EQ(log.OfType(engine::LogType::Error).size(), 1u);
  EXPECT_EQ(log.OfType(engine::LogType::Error)[0].text,
            "Fsm.SetVariable in state \"S\": a value of type Int cannot be stored in a variable of type Bool");
}

// Takes one action through the four ways a wait can end: a later answer, an answer during the
// call, a service that is not ready, and destruction while waiting. In each case the subscriptions
// must be gone afterwards.
TEST_F(StateMachineTest, AWaitingActionSendsItsOutcomeAndLetsGoOfTheServiceWhenItLeaves) {
  Write("Graphs/Show", R"({"type": "StateMachineGraph", "events": ["SHOWN", "FAILED", "GO"],
    "variables": [{"name": "ready", "type": "Bool"}],
    "states": [
      {"name": "Idle", "transitions": [{"event": "GO", "to": "Show"}]},
      {"name": "Show", "actions": [{"type": "Tests.ShowWithService", "fields": {
          "placement": "level_end", "successEvent": "SHOWN", "failedEvent": "FAILED", "isReady": {"variable": "ready"}}}],
       "transitions": [{"event": "SHOWN", "to": "Done"}, {"event": "FAILED", "to": "Idle"}]},
      {"name": "Done", "transitions": [{"event": "GO", "to": "Show"}]}]})");
  FakeService& service = FakeService::Instance();
  StateMachine* machine = Run("Graphs/Show");
  // The pointer is taken once and used across several entries, because the machine enters the same
  // action object each time it returns to the state.
  auto* show = static_cast<testing::ShowWithServiceAction*>(machine->ActionsOf("Show")[0]);
  ASSERT_EQ(machine->ActiveStateName(), "Idle");  // an empty state finishes, but FINISHED leads nowhere

  // Asked, shown, waiting: the state stays until the service answers.
  machine->SendEvent("GO");
  EXPECT_EQ(service.shows, 1);
  EXPECT_EQ(service.lastPlacement, "level_end");
  EXPECT_TRUE(machine->FindVariable("ready")->value().GetBool());
  Tick();
  EXPECT_EQ(machine->ActiveStateName(), "Show");
  EXPECT_TRUE(show->Subscribed());
  // Raising the event runs the action's Outcome, which unsubscribes first and then sends SHOWN.
  // The machine has moved to "Done" by the time Raise returns.
  service.Succeeded.Raise();
  EXPECT_EQ(machine->ActiveStateName(), "Done");
  EXPECT_FALSE(show->Subscribed());
  service.Failed.Raise();  // a second outcome finds nobody listening
  EXPECT_EQ(machine->ActiveStateName(), "Done");

  // An answer inside the show call is queued and taken when the action returns.
  service.answerAtOnce = true;
  machine->SendEvent("GO");
  // The state is "Done" both before and after this GO, so the state check alone would prove
  // nothing; the second show is the evidence that "Show" was entered and left again.
  EXPECT_EQ(service.shows, 2);
  EXPECT_EQ(machine->ActiveStateName(), "Done");
  EXPECT_FALSE(show->Subscribed());

  // Not ready: the failure event without a show.
  service.ready = false;
  machine->SendEvent("GO");
  // The count stays at 2, because OnEnter returns after sending FAILED and never reaches the show
  // call.
  EXPECT_EQ(service.shows, 2);
  EXPECT_EQ(machine->ActiveStateName(), "Idle");

  // Destroyed while waiting: the state is exited and the service is let go.
  service.ready = true;
  // Answering at once has to be switched off again, otherwise the action would leave the state
  // during GO and there would be no wait to interrupt.
  service.answerAtOnce = false;
  machine->SendEvent("GO");
  ASSERT_TRUE(show->Subscribed());
  engine::Object::Destroy(machine->gameObject());
  Tick();
  // The counts are read from the service and not from `show`, whose machine has been destroyed.
  // The service is a static object that outlives the test, so a subscription left behind would
  // call into an action that no longer exists.
  EXPECT_EQ(service.Succeeded.SubscriberCount(), 0u);
  EXPECT_EQ(service.Failed.SubscriberCount(), 0u);
}

TEST_F(StateMachineTest, AnEveryFrameCheckWritesItsVariableEachFrameUntilItsEventMovesOn) {
  Write("Graphs/Check", R"({"type": "StateMachineGraph", "events": ["GONE"],
    "variables": [{"name": "ready", "type": "Bool"}],
    "states": [
      {"name": "Check", "actions": [{"type": "Tests.ShowWithService",
         "fields": {"everyFrame": true, "failedEvent": "GONE", "isReady": {"variable": "ready"}}}],
       "transitions": [{"event": "GONE", "to": "Gone"}]},
      {"name": "Gone"}]})");
  FakeService& service = FakeService::Instance();
  StateMachine* machine = Run("Graphs/Check");
  // Holding the variable itself lets the test read it after every frame without looking it up
  // again.
  const std::shared_ptr<Variable> ready = machine->FindVariable("ready");
  // The action never finishes while everyFrame is set, so the state holds for as long as the
  // service is ready.
  for (int frame = 0; frame < 3; ++frame) {
    Tick();
    EXPECT_EQ(machine->ActiveStateName(), "Check");
    EXPECT_TRUE(ready->value().GetBool());
  }
  EXPECT_EQ(service.shows, 0);  // a check, never a show
  service.ready = false;
  // OnUpdate writes the variable before it sends GONE, so the false value is already stored when
  // the state changes in this same frame.
  Tick();
  EXPECT_FALSE(ready->value().GetBool());
  EXPECT_EQ(machine->ActiveStateName(), "Gone");
}

TEST_F(StateMachineTest, AWaitingActionWithoutEventsFinishesRightAfterItsCall) {
  Write("Graphs/Plain", R"({"type": "StateMachineGraph",
    "states": [{"name": "Show", "actions": [{"type": "Tests.ShowWithService"}],
                "transitions": [{"event": "FINISHED", "to": "After"}]},
               {"name": "After"}]})");
  // With neither event set there is no outcome to send, so OnEnter calls Finish right after the
  // show. The fallback to "DEFAULT" is made by the action, and the machine is in "After" within
  // the first frame.
  StateMachine* machine = Run("Graphs/Plain");
  EXPECT_EQ(FakeService::Instance().lastPlacement, "DEFAULT");  // unset counts as DEFAULT
  EXPECT_EQ(machine->ActiveStateName(), "After");
}

TEST_F(StateMachineTest, AFailingActionIsLoggedAndCountsAsFinished) {
  Write("Graphs/Throw", R"({"type": "StateMachineGraph",
    "states": [{"name": "Broken", "actions": [{"type": "Tests.Throwing"}],
                "transitions": [{"event": "FINISHED", "to": "Next"}]},
               {"name": "Next"}]})");
  // The exception from OnEnter does not leave Tick. The machine logs it and treats the action as
  // finished, so FINISHED leads on to "Next" in the same frame.
  StateMachine* machine = Run("Graphs/Throw");
  EXPECT_EQ(machine->ActiveStateName(), "Next");
  ASSERT_EQ(log.OfType(engine::LogType::Error).size(), 1u);
  const std::string text = log.OfType(engine::LogType::Error)[0].text;
  // The message is checked in two parts, where it happened and what the exception said, so the
  // wording that joins them may change freely.
  EXPECT_NE(text.find("StateMachine 'Flow' (Graphs/Throw): state \"Broken\": action Tests.Throwing failed in OnEnter"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("the vendor answered nonsense"), std::string::npos) << text;
}

TEST_F(StateMachineTest, AGraphThatLoopsWithoutWaitingIsStoppedForTheFrameNotHung) {
  Write("Graphs/Loop", R"({"type": "StateMachineGraph",
    "states": [{"name": "Ping", "transitions": [{"event": "FINISHED", "to": "Pong"}]},
               {"name": "Pong", "transitions": [{"event": "FINISHED", "to": "Ping"}]}]})");
  // Both states are empty and finish as soon as they are entered, so FINISHED bounces between them
  // with nothing to wait for. The machine's limit on transitions is what ends the frame.
  StateMachine* machine = Run("Graphs/Loop");
  ASSERT_EQ(log.OfType(engine::LogType::Error).size(), 1u);
  EXPECT_NE(log.OfType(engine::LogType::Error)[0].text.find("more than 1000 transitions in one frame"), std::string::npos);
  // The frame completed; the next one lets the machine go on (and stops it again).
  Tick();
  // One error per frame: the limit applies to each frame anew, and reaching it does not stop the
  // machine for good.
  EXPECT_EQ(log.OfType(engine::LogType::Error).size(), 2u);
  EXPECT_TRUE(machine->IsRunning());
}

TEST_F(StateMachineTest, ADisabledMachineIgnoresEventsAndRunsNoActions) {
  Write("Graphs/Pause", R"({"type": "StateMachineGraph", "events": ["GO"],
    "states": [{"name": "A", "actions": [{"type": "Tests.Record", "fields": {"label": "a", "finishOnEnter": false}}],
                "transitions": [{"event": "GO", "to": "B"}]},
               {"name": "B"}]})");
  StateMachine* machine = Run("Graphs/Pause");
  auto* action = static_cast<testing::RecordAction*>(machine->ActionsOf("A")[0]);
  machine->SetEnabled(false);
  // The frame in Run has already updated the action, so the test compares against this count and
  // not against zero.
  const int updates = action->updates;
  Tick();
  machine->SendEvent("GO");
  EXPECT_EQ(action->updates, updates);
  EXPECT_EQ(machine->ActiveStateName(), "A");
  machine->SetEnabled(true);
  // The event is sent once more, so that reaching "B" shows the enabled machine responding to it.
  machine->SendEvent("GO");
  EXPECT_EQ(machine->ActiveStateName(), "B");
}

TEST_F(StateMachineTest, AMachineWithoutAGraphLogsOnceAndDoesNothing) {
  StateMachine* machine = Run("Graphs/Missing");
  machine->SendEvent("GO");
  // This is the second frame without a graph, after the one in Run. The single error below shows
  // that neither the missing file, the ignored event nor the extra frame adds a line of its own.
  Tick();
  EXPECT_FALSE(machine->IsRunning());
  ASSERT_EQ(log.OfType(engine::LogType::Error).size(), 1u);
  EXPECT_EQ(log.OfType(engine::LogType::Error)[0].text, "StateMachine 'Flow': no graph to run");
}

// A proxy of the kind animation clips call: it carries a value in the global event data.
class ScoreProxy : public engine::Cloneable<ScoreProxy, EventProxy> {
 public:
  void SetScore(int score) {
    // The value must be in place before the event goes out: the machine enters "Read" during the
    // send, and its action reads the global data at that moment.
    EventData::Global().intValue = score;
    SendConfiguredEvent();
  }
};

TEST_F(StateMachineTest, AProxyInASceneSendsItsEventAndTheValueItCarries) {
  base::TypeRegistry& reg = base::TypeRegistry::Instance();
  // The type registry outlives a single test, so the class is registered only if an earlier run in
  // this process has not done so already.
  if (reg.FindClass<ScoreProxy>() == nullptr)
    engine::RegisterComponent<ScoreProxy>(reg, "Tests.ScoreProxy", "FsmTests").Base<EventProxy>();
  Write("Graphs/Score", R"({"type": "StateMachineGraph", "events": ["SCORED"],
    "variables": [{"name": "score", "type": "Int"}],
    "states": [{"name": "Wait", "transitions": [{"event": "SCORED", "to": "Read"}]},
               {"name": "Read", "actions": [{"type": "Fsm.GetEventData", "fields": {"getInt": {"variable": "score"}}}]}]})");
  // The scene refers to the graph by its content path and to the proxy's target by object name and
  // component type, so "Flow" must match the object declared beside it.
  Write("Scenes/Arena", R"({"type": "Scene", "name": "Arena", "roots": [
    {"name": "Flow", "components": [{"type": "Fsm.StateMachine", "fields": {"graph": "Graphs/Score"}}]},
    {"name": "Scoreboard", "components": [{"type": "Tests.ScoreProxy",
      "fields": {"target": {"object": "Flow", "component": "Fsm.StateMachine"}, "eventName": "SCORED"}}]}]})");
  std::optional<std::string> scene = engine::SceneFiles::Register("Scenes/Arena");
  ASSERT_TRUE(scene.has_value());
  engine::SceneManager::LoadScene(*scene);
  // The machine is looked up only after this frame, which also starts it and brings it to "Wait".
  Tick();
  StateMachine* machine = StateMachine::Find("Flow");
  ASSERT_NE(machine, nullptr);
  ASSERT_EQ(machine->ActiveStateName(), "Wait");
  // No Tick follows: the event, the transition and the read of the value all complete inside
  // SetScore.
  engine::GameObject::Find("Scoreboard")->GetComponent<ScoreProxy>()->SetScore(42);
  EXPECT_EQ(machine->ActiveStateName(), "Read");
  EXPECT_EQ(machine->FindVariable("score")->value().GetInt(), 42);
  EXPECT_TRUE(log.OfType(engine::LogType::Warning).empty());
}

// The built-in actions a flow is made of, in one graph: count fights on the manual clock,
// call a method on a named object, compare and stop.
class Crowd : public engine::Cloneable<Crowd, engine::Behaviour> {
 public:
  // Fsm.CallMethod finds the method through this registered name, so it has to match the
  // "methodName" given in the graph.
  Crowd() { RegisterMessageHandler("Cheer", &Crowd::Cheer); }
  void Cheer(const std::string& how) { cheers.push_back(how); }
  Strings cheers;
};

// Each round waits 1.5 s, cheers, adds one to "fights" and compares it with 2. The first round
// gives 1, which is less and sends AGAIN; the second gives 2, which is equal and sends OVER.
TEST_F(StateMachineTest, BuiltInActionsWaitCallCountAndCompare) {
  auto* crowd = engine::GameObject::Create("Crowd")->AddComponent<Crowd>();
  Write("Graphs/Fights", R"({"type": "StateMachineGraph", "events": ["AGAIN", "OVER"],
    "variables": [{"name": "fights", "type": "Int"}],
    "states": [
      {"name": "Fight", "actions": [{"type": "Fsm.Wait", "fields": {"time": 1.5}}],
       "transitions": [{"event": "FINISHED", "to": "Cheer"}]},
      {"name": "Cheer", "actions": [
         {"type": "Fsm.CallMethod", "fields": {"gameObject": "Crowd", "methodName": "Cheer", "message": "loud"}},
         {"type": "Fsm.AddInt", "fields": {"variable": {"variable": "fights"}}},
         {"type": "Fsm.CompareInt", "fields": {"value": {"variable": "fights"}, "compareTo": 2,
                                               "lessEvent": "AGAIN", "equalEvent": "OVER"}}],
       "transitions": [{"event": "AGAIN", "to": "Fight"}, {"event": "OVER", "to": "Over"}]},
      {"name": "Over"}]})");
  StateMachine* machine = Run("Graphs/Fights");  // entered at 0.1 s
  Tick(1.3);
  EXPECT_EQ(machine->ActiveStateName(), "Fight");  // 1.4 s: 1.3 s waited
  // The clock reaches 1.6 s, 1.5 s after the entry, so the wait ends. The same frame cheers,
  // counts to 1 and goes back to "Fight", where a new wait starts from zero.
  Tick(0.2);
  EXPECT_EQ(machine->ActiveStateName(), "Fight");  // entered again in the same frame
  EXPECT_EQ(crowd->cheers, (Strings{"loud"}));
  // Fifteen frames of 0.1 s supply the second 1.5 s wait, which ends in the second cheer and the
  // move to "Over".
  for (int i = 0; i < 15; ++i) Tick(0.1);
  EXPECT_EQ(machine->ActiveStateName(), "Over");
  EXPECT_EQ(crowd->cheers, (Strings{"loud", "loud"}));
  EXPECT_EQ(machine->FindVariable("fights")->value().GetInt(), 2);
}

}  // namespace
}  // namespace fsm
