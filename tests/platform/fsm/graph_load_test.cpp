// Graphs as content: what loads, and one error line for every kind of authoring mistake.
#include <gtest/gtest.h>

#include <string>

#include "fsm_fixture.h"

namespace fsm {
namespace {

using testing::FakeService;
using testing::FsmTest;

using GraphLoadTest = FsmTest;

// A sound graph with one slot to break: $STATES replaces the second state's body.
std::string GraphWith(const std::string& secondState, const std::string& top = "") {
  // Both arguments are spliced in as raw JSON text. `top` lands between two members of the root
  // object, so it must end with a comma when it is not empty. `secondState` follows a comma and
  // must hold at least one member without a trailing one. Because the text is not checked here, a
  // case can also close the state and open another, as the "declared twice" case does.
  return R"({"type": "StateMachineGraph", "events": ["SHOWN", "FAILED"],)" + top + R"(
    "variables": [{"name": "ready", "type": "Bool"}, {"name": "count", "type": "Int", "value": 2}],
    "globalVariables": [{"name": "level", "type": "Int", "value": 1}],
    "states": [{"name": "Menu", "transitions": [{"event": "FINISHED", "to": "Interstitial"}]},
               {"name": "Interstitial", )" +
         secondState + "}]}";
}

TEST_F(GraphLoadTest, ASoundGraphLoadsOnceWithItsStatesEventsAndVariables) {
  Write("Graphs/Flow", GraphWith(R"("actions": [{"type": "Tests.ShowWithService",
      "fields": {"placement": "between_fights", "successEvent": "SHOWN", "isReady": {"variable": "ready"},
                 "everyFrame": false, "remoteKey": "SHOP_ACTIVE"}}],
      "transitions": [{"event": "SHOWN", "to": "Menu"}])",
                                 R"("startState": "Interstitial",)"));
  std::shared_ptr<Graph> graph = Graph::Load("Graphs/Flow");
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph, Graph::Load("Graphs/Flow"));  // shared, like every asset
  EXPECT_EQ(graph->states().size(), 2u);
  // States are numbered in file order from 0, so "Interstitial", named as the start state through
  // `top`, is 1.
  EXPECT_EQ(graph->startState(), 1);
  // FINISHED comes first although the file does not list it under "events"; the declared events
  // follow in their own order.
  EXPECT_EQ(graph->events(), (std::vector<std::string>{"FINISHED", "SHOWN", "FAILED"}));
  // The result is an index into the state's own transitions, where 0 is the first, and -1 means
  // that the event leads nowhere from this state.
  EXPECT_EQ(graph->TransitionFor(1, graph->FindEvent("SHOWN")), 0);
  EXPECT_EQ(graph->TransitionFor(1, graph->FindEvent("FAILED")), -1);
  // "level" is not counted here: globals are kept apart from the graph's own variables and are
  // looked up through GlobalVariables.
  EXPECT_EQ(graph->variables().size(), 2u);
  EXPECT_EQ(GlobalVariables::Find("level")->value().GetInt(), 1);
  EXPECT_TRUE(log.Entries().empty());

  // A machine's own copy of the action carries every setting of the graph.
  auto* machine = engine::GameObject::Create("Flow")->AddComponent<StateMachine>();
  machine->graph = graph;
  // With the service not ready and no failedEvent set, OnEnter takes the Finish branch. FINISHED
  // has no transition out of "Interstitial", so the state remains active. The flag lives in a
  // static object, and the fixture's constructor puts it back to true for the next test.
  FakeService::Instance().ready = false;  // so that the action sends nothing and stays
  Tick();
  ASSERT_EQ(machine->ActionsOf("Interstitial").size(), 1u);
  auto* action = static_cast<testing::ShowWithServiceAction*>(machine->ActionsOf("Interstitial")[0]);
  EXPECT_EQ(action->placement.Value(), "between_fights");
  EXPECT_EQ(action->remoteKey, testing::RemoteKey::SHOP_ACTIVE);
  EXPECT_FALSE(action->everyFrame);
  EXPECT_TRUE(action->successEvent.IsSet());
  EXPECT_EQ(action->successEvent.name(), "SHOWN");
  EXPECT_FALSE(action->failedEvent.IsSet());
  EXPECT_TRUE(action->isReady.IsBound());
  // This compares identity, not value: the setting must point at this machine's own variable, so
  // that what the action writes is what the machine reads.
  EXPECT_EQ(action->isReady.variable(), machine->FindVariable("ready"));
}

TEST_F(GraphLoadTest, AGraphFileOverTheSizeLimitIsNotRead) {
  // 4u << 20 is 4194304, so the padding alone reaches the limit and the graph's own text takes the
  // file over it. Trailing spaces are valid JSON, which leaves the size as the only reason to
  // refuse the file.
  Write("Graphs/Huge", GraphWith(R"("actions": [])") + std::string(4u << 20, ' '));
  EXPECT_EQ(Graph::Load("Graphs/Huge"), nullptr);
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.OfType(engine::LogType::Error).at(0).text,
            "Graphs/Huge: the graph file is larger than 4194304 bytes or cannot be read");
}

TEST_F(GraphLoadTest, EveryAuthoringMistakeFailsTheLoadWithOneLineNamingFileStateAndName) {
  // `what` labels a case in failure output, `document` is the whole file to load, and `error` is
  // the expected line without its leading path.
  struct Case {
    const char* what;
    std::string document;
    std::string error;
  };
  // This prefix stops right after "fields":, so each case that uses it supplies the fields object
  // and then closes the action and the list with }].
  const std::string action = R"("actions": [{"type": "Tests.ShowWithService", "fields": )";
  const Case cases[] = {
      {"unknown action", GraphWith(R"("actions": [{"type": "Tests.ShowWithServise"}])"),
       R"(state "Interstitial": unknown action "Tests.ShowWithServise")"},
      {"a class that is no action", GraphWith(R"("actions": [{"type": "Fsm.StateMachine"}])"),
       R"(state "Interstitial": "Fsm.StateMachine" is not an action)"},
      {"unknown field", GraphWith(action + R"({"placment": "x"}}])"),
       R"(state "Interstitial": action ShowWithService has no field "placment")"},
      {"unknown event in a setting", GraphWith(action + R"({"successEvent": "SHOWED"}}])"),
       R"(state "Interstitial": action ShowWithService field successEvent: unknown event "SHOWED")"},
      {"unknown event in a transition", GraphWith(R"("transitions": [{"event": "CLOSED", "to": "Menu"}])"),
       R"(state "Interstitial": transition on unknown event "CLOSED")"},
      {"unknown state", GraphWith(R"("transitions": [{"event": "SHOWN", "to": "Fight"}])"),
       R"(state "Interstitial": transition to unknown state "Fight")"},
      {"unknown variable", GraphWith(action + R"({"isReady": {"variable": "raedy"}}}])"),
       R"(state "Interstitial": action ShowWithService field isReady: unknown variable "raedy")"},
      {"unknown global", GraphWith(action + R"({"isReady": {"global": "ready"}}}])"),
       R"(state "Interstitial": action ShowWithService field isReady: unknown global variable "ready")"},
      {"variable of another type", GraphWith(action + R"({"isReady": {"variable": "count"}}}])"),
       R"(state "Interstitial": action ShowWithService field isReady: variable "count" is a Int, not a Bool)"},
      {"literal of another type", GraphWith(action + R"({"placement": 3}}])"),
       R"(state "Interstitial": action ShowWithService field placement: 3 is not a String)"},
      {"plain field value that does not fit", GraphWith(action + R"({"everyFrame": [true]}}])"),
       R"(state "Interstitial": action ShowWithService field everyFrame: [true] does not fit bool)"},
      {"plain field of the wrong kind", GraphWith(action + R"({"everyFrame": "yes"}}])"),
       R"(state "Interstitial": action ShowWithService field everyFrame: the value does not fit bool)"},
      {"enumeration member that does not exist", GraphWith(action + R"({"remoteKey": "SHOP_ACTIV"}}])"),
       R"(state "Interstitial": action ShowWithService field remoteKey: the value does not fit Tests.RemoteKey)"},
      {"unknown start state", GraphWith(R"("actions": [])", R"("startState": "Boot",)"), R"(unknown start state "Boot")"},
      {"state declared twice", GraphWith(R"("actions": []}, {"name": "Menu")"), R"(state "Menu": declared twice)"},
      {"two transitions on one event",
       GraphWith(R"("transitions": [{"event": "SHOWN", "to": "Menu"}, {"event": "SHOWN", "to": "Interstitial"}])"),
       R"(state "Interstitial": two transitions on event "SHOWN")"},
      {"variable of unknown type",
       R"({"type": "StateMachineGraph", "variables": [{"name": "v", "type": "Vector3"}], "states": [{"name": "S"}]})",
       R"(variable "v": unknown type "Vector3")"},
      {"not a graph", R"({"type": "Scene", "roots": []})",
       R"(not a state-machine graph ("type": "StateMachineGraph"))"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a path of its own, so no result can come from an earlier case's file, and the
    // path is also the start of the expected error line.
    const std::string path = "Graphs/Broken" + std::to_string(index++);
    Write(path, c.document);
    // Clearing after the write and right before the load makes the counts below belong to this
    // case alone.
    log.Clear();
    EXPECT_EQ(Graph::Load(path), nullptr);
    const auto errors = log.OfType(engine::LogType::Error);
    // Counting all entries as well as the errors shows that no warning or other line accompanies
    // the one error. The second check also guards the access to errors[0].
    ASSERT_EQ(log.Entries().size(), 1u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, path + ": " + c.error);
  }
}

TEST_F(GraphLoadTest, AGlobalDeclaredWithAnotherTypeElsewhereFailsTheSecondGraph) {
  Write("Graphs/A", R"({"type": "StateMachineGraph", "globalVariables": [{"name": "level", "type": "Int"}],
                        "states": [{"name": "S"}]})");
  Write("Graphs/B", R"({"type": "StateMachineGraph", "globalVariables": [{"name": "level", "type": "String"}],
                        "states": [{"name": "S"}]})");
  // The order of loading decides which graph fails: the first one fixes the type of "level" as
  // Int, and the second then disagrees with it. Both files are sound when taken alone.
  ASSERT_NE(Graph::Load("Graphs/A"), nullptr);
  EXPECT_EQ(Graph::Load("Graphs/B"), nullptr);
  ASSERT_EQ(log.OfType(engine::LogType::Error).size(), 1u);
  EXPECT_EQ(log.OfType(engine::LogType::Error)[0].text,
            R"(Graphs/B: global variable "level" is a Int elsewhere, not a String)");
}

TEST_F(GraphLoadTest, AMachineInASceneWithABrokenGraphNeverRunsAndTheFrameGoesOn) {
  Write("Graphs/Broken", GraphWith(R"("actions": [{"type": "Nope"}])"));
  StateMachine* machine = Run("Graphs/Broken");
  // Run has already ticked once with a null graph. This second frame shows that the machine does
  // not repeat its complaint, since the total below stays at two.
  Tick();
  EXPECT_FALSE(machine->IsRunning());
  const auto errors = log.OfType(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 2u);  // the graph's line, then the machine's
  EXPECT_EQ(errors[0].text, R"(Graphs/Broken: state "Interstitial": unknown action "Nope")");
  EXPECT_EQ(errors[1].text, "StateMachine 'Flow': no graph to run");
}

}  // namespace
}  // namespace fsm
