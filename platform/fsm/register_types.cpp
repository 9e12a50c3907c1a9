/*
 * Makes graphs loadable as assets and the package's classes known to the type registry. A load
 * request for a Graph ends in a loader that finds the JSON file, checks its size, parses it and
 * hands the document to Graph::FromJson. That step then finds action classes and their fields
 * through the names registered here, so registration has to come before the first graph is loaded.
 * The names are therefore part of the content format, not just labels.
 */
#include "platform/fsm/register_types.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/text.h"
#include "base/type_registry.h"
#include "platform/engine/assets/assets.h"
#include "platform/engine/assets/object_fields.h"
#include "platform/engine/assets/object_reader.h"
#include "platform/engine/debug.h"
#include "platform/engine/resources.h"
#include "platform/fsm/action.h"
#include "platform/fsm/builtin_actions.h"
#include "platform/fsm/event_proxy.h"
#include "platform/fsm/graph.h"
#include "platform/fsm/state_machine.h"

namespace fsm {

namespace {

// Far above any authored graph; a file past it is not read at all.
constexpr std::uintmax_t kMaxGraphFileBytes = 4u << 20;

// Each failure gives null. A path with no .json file is not logged here, while an oversized or
// unreadable file is.
std::shared_ptr<Graph> LoadGraph(std::string_view path) {
  const std::optional<std::filesystem::path> file = engine::Resources::Find(path, {".json"});
  if (!file) return nullptr;
  std::error_code error;
  // The error_code overload reports a failure through `error` instead of throwing, so a file that
  // vanishes after Find() ends in the same message as one that is too large. The limit is 4194304
  // bytes, and a file of exactly that size is still read.
  const std::uintmax_t size = std::filesystem::file_size(*file, error);
  if (error || size > kMaxGraphFileBytes) {
    engine::Debug::LogError(std::string(path) + ": the graph file is larger than " + base::ToText(kMaxGraphFileBytes) +
                            " bytes or cannot be read");
    return nullptr;
  }
  std::optional<nlohmann::json> document = engine::detail::ReadContentJson(path);
  if (!document) return nullptr;
  return Graph::FromJson(*document, std::string(path));
}

}  // namespace

// The loader is registered on every call, the types only on the first, because
// MarkModuleRegistered returns false once "Fsm" is marked.
void RegisterFsmTypes() {
  auto& reg = base::TypeRegistry::Instance();
  engine::Assets::RegisterLoader<Graph>(&LoadGraph);
  if (!reg.MarkModuleRegistered("Fsm")) return;
  const std::string module = "Fsm";
  // Graph reading looks this class up to test that a named type is an action; without it every
  // action would be refused.
  reg.Class<Action>("Fsm.Action", module).Abstract();

  // The texts are what graphs write under "type" and "fields". Renaming a field here makes graphs
  // that still use the old name fail to load.
  reg.Class<WaitAction>("Fsm.Wait", module)
      .Base<Action>()
      .Field("time", &WaitAction::time)
      .Field("finishEvent", &WaitAction::finishEvent)
      .Field("realTime", &WaitAction::realTime);
  reg.Class<SendEventAction>("Fsm.SendEvent", module)
      .Base<Action>()
      .Field("eventName", &SendEventAction::eventName)
      .Field("machine", &SendEventAction::machine)
      .Field("delay", &SendEventAction::delay);
  reg.Class<CallMethodAction>("Fsm.CallMethod", module)
      .Base<Action>()
      .Field("gameObject", &CallMethodAction::gameObject)
      .Field("methodName", &CallMethodAction::methodName)
      .Field("message", &CallMethodAction::message);
  reg.Class<SetVariableAction>("Fsm.SetVariable", module)
      .Base<Action>()
      .Field("variable", &SetVariableAction::variable)
      .Field("value", &SetVariableAction::value);
  reg.Class<AddIntAction>("Fsm.AddInt", module)
      .Base<Action>()
      .Field("variable", &AddIntAction::variable)
      .Field("add", &AddIntAction::add);
  reg.Class<CompareIntAction>("Fsm.CompareInt", module)
      .Base<Action>()
      .Field("value", &CompareIntAction::value)
      .Field("compareTo", &CompareIntAction::compareTo)
      .Field("equalEvent", &CompareIntAction::equalEvent)
      .Field("lessEvent", &CompareIntAction::lessEvent)
      .Field("greaterEvent", &CompareIntAction::greaterEvent);
  reg.Class<GetEventDataAction>("Fsm.GetEventData", module)
      .Base<Action>()
      .Field("getBool", &GetEventDataAction::getBool)
      .Field("getInt", &GetEventDataAction::getInt)
      .Field("getFloat", &GetEventDataAction::getFloat)
      .Field("getString", &GetEventDataAction::getString);

  // Components, not actions: a graph that names one of these as an action is refused as "not an
  // action".
  engine::RegisterComponent<StateMachine>(reg, "Fsm.StateMachine", module)
      .Field("graph", &StateMachine::graph)
      .Field("machineName", &StateMachine::machineName);
  engine::RegisterComponent<EventProxy>(reg, "Fsm.EventProxy", module)
      .Field("target", &EventProxy::target)
      .Field("eventName", &EventProxy::eventName)
      .Field("debug", &EventProxy::debug);
}

}  // namespace fsm
