// Graphs as content: what loads, and one error line for every kind of authoring mistake.
#include <gtest/gtest.h>

#include <string>

#include "platform/fsm/fsm_fixture.h"

namespace fsm {
namespace {

using testing::FsmTest;

using GraphLoadTest = FsmTest;

// A sound graph with one slot to break: $STATES replaces the second state's body.
std::string GraphWith(const std::string& secondState, const std::string& top = "") {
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
                 "everyFrame": false}}],
      "transitions": [{"event": "SHOWN", "to": "Menu"}])",
                                 R"("startState": "Interstitial",)"));
  std::shared_ptr<Graph> graph = Graph::Load("Graphs/Flow");
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph, Graph::Load("Graphs/Flow"));  // shared, like every asset
  EXPECT_EQ(graph->states().size(), 2u);
  EXPECT_EQ(graph->startState(), 1);
  EXPECT_EQ(graph->events(), (std::vector<std::string>{"FINISHED", "SHOWN", "FAILED"}));
  EXPECT_EQ(graph->TransitionFor(1, graph->FindEvent("SHOWN")), 0);
  EXPECT_EQ(graph->TransitionFor(1, graph->FindEvent("FAILED")), -1);
  EXPECT_EQ(graph->variables().size(), 2u);
  EXPECT_EQ(GlobalVariables::Find("level")->value().GetInt(), 1);
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(GraphLoadTest, EveryAuthoringMistakeFailsTheLoadWithOneLineNamingFileStateAndName) {
  struct Case {
    const char* what;
    std::string document;
    std::string error;
  };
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
    const std::string path = "Graphs/Broken" + std::to_string(index++);
    Write(path, c.document);
    log.Clear();
    EXPECT_EQ(Graph::Load(path), nullptr);
    const auto errors = log.OfType(engine::LogType::Error);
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
  ASSERT_NE(Graph::Load("Graphs/A"), nullptr);
  EXPECT_EQ(Graph::Load("Graphs/B"), nullptr);
  ASSERT_EQ(log.OfType(engine::LogType::Error).size(), 1u);
  EXPECT_EQ(log.OfType(engine::LogType::Error)[0].text,
            R"(Graphs/B: global variable "level" is a Int elsewhere, not a String)");
}

TEST_F(GraphLoadTest, AMachineInASceneWithABrokenGraphNeverRunsAndTheFrameGoesOn) {
  Write("Graphs/Broken", GraphWith(R"("actions": [{"type": "Nope"}])"));
  StateMachine* machine = Run("Graphs/Broken");
  Tick();
  EXPECT_FALSE(machine->IsRunning());
  const auto errors = log.OfType(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 2u);  // the graph's line, then the machine's
  EXPECT_EQ(errors[0].text, R"(Graphs/Broken: state "Interstitial": unknown action "Nope")");
  EXPECT_EQ(errors[1].text, "StateMachine 'Flow': no graph to run");
}

}  // namespace
}  // namespace fsm
