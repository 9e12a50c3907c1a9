// State-machine graphs as content files (fsm::Graph::Load), and a machine running what loads.
//
// A graph either loads whole or not at all, with an error line. A loaded graph names only
// states and events it has (event 0 is "FINISHED"), and a machine runs it for a few frames
// and is destroyed in whatever state it reached without an unhandled exception.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/register_types.h"
#include "fuzz_support.h"
#include "platform/engine/assets/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/object.h"
#include "platform/engine/register_types.h"
#include "platform/fsm/graph.h"
#include "platform/fsm/register_types.h"
#include "platform/fsm/state_machine.h"
#include "platform/fsm/variable.h"

namespace {

constexpr const char* kPath = "Graphs/Fuzz";

void CheckTransitions(const fsm::Graph& graph, const std::vector<fsm::Graph::Transition>& transitions) {
  const int states = static_cast<int>(graph.states().size());
  const int events = static_cast<int>(graph.events().size());
  for (const fsm::Graph::Transition& t : transitions) {
    FUZZ_CHECK(t.event >= 0 && t.event < events, "a transition on an unknown event");
    FUZZ_CHECK(t.target >= 0 && t.target < states, "a transition to an unknown state");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  base::RegisterBaseTypes();
  engine::RegisterEngineTypes();
  fsm::RegisterFsmTypes();
  fuzz::FuzzEngine::Instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzEngine& fuzzEngine = fuzz::FuzzEngine::Instance();
  fsm::GlobalVariables::Clear();
  fsm::EventData::Global() = {};
  engine::Assets::UnloadAll();
  fuzzEngine.WriteContent(kPath, ".json", fuzz::AsText(data, size));

  const std::size_t errorsBefore = fuzzEngine.Errors() + fuzzEngine.Warnings();
  const std::shared_ptr<fsm::Graph> graph = fsm::Graph::Load(kPath);
  if (!graph) {
    FUZZ_CHECK(fuzzEngine.Errors() + fuzzEngine.Warnings() > errorsBefore, "a graph failed without a line");
    return 0;
  }
  FUZZ_CHECK(!graph->states().empty(), "a graph without states loaded");
  FUZZ_CHECK(graph->startState() >= 0 && graph->startState() < static_cast<int>(graph->states().size()),
             "the start state is not a state");
  FUZZ_CHECK(!graph->events().empty() && graph->events()[0] == "FINISHED", "event 0 is not FINISHED");
  CheckTransitions(*graph, graph->globalTransitions());
  for (const fsm::Graph::State& state : graph->states()) CheckTransitions(*graph, state.transitions);

  const std::size_t unhandledBefore = fuzzEngine.UnhandledExceptions();
  engine::GameObject* object = engine::GameObject::Create("Flow");
  auto* machine = object->AddComponent<fsm::StateMachine>();
  machine->graph = graph;
  fuzzEngine.Tick(8);
  for (std::size_t i = 0; i < graph->events().size() && i < 16; ++i) machine->SendEvent(graph->events()[i]);
  fuzzEngine.Tick(2);
  engine::Object::Destroy(object);
  fuzzEngine.Tick();
  FUZZ_CHECK(fuzzEngine.UnhandledExceptions() == unhandledBefore, "running the graph threw");
  return 0;
}
