// Graph: a state-machine graph as authored content, checked when it loads.
//
// A graph is a JSON file under the content folder, loaded (and shared) through
// engine::Assets like any other asset, so a StateMachine's `graph` field takes its resource
// path:
//
//   {"type": "StateMachineGraph",
//    "startState": "Boot",
//    "events": ["READY", "FAILED"],                       // besides the built-in "FINISHED"
//    "variables": [{"name": "fights", "type": "Int", "value": 0}],
//    "globalVariables": [{"name": "level", "type": "Int", "value": 1}],
//    "globalTransitions": [{"event": "QUIT", "to": "Menu"}],
//    "states": [
//      {"name": "Boot",
//       "actions": [{"type": "<registered action class>", "fields": {"<field>": value}}],
//       "transitions": [{"event": "FINISHED", "to": "Menu"}]}]}
//
// Action classes are found in the type registry by full (or former) name and their fields
// by name, so every setting of an action is a registered field; settings take literals,
// variables and events as settings.h describes, other fields take the values their type
// takes (numbers, texts, booleans, enumeration names, resource paths for shared assets).
//
// Loading checks everything a graph names: an unknown action class, field, state, event or
// variable, a variable of the wrong type or a value that does not fit makes the graph fail to
// load with one error line naming the file, the state and the offending name, e.g.
//   Graphs/Flow: state "Menu": action VelkorShowAd has no field "placment"
// and Load gives null, so no machine ever runs half a graph.
//
// A loaded graph is immutable; machines build their own actions and variables from it.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/type_desc.h"
#include "base/type_registry.h"
#include "platform/fsm/variable.h"

namespace fsm {

class Action;

// The built-in event every graph has: sent when all actions of the active state finished.
inline constexpr std::string_view kFinishedEvent = "FINISHED";

class Graph {
 public:
  // One field value of an action, as the graph gives it.
  struct FieldValue {
    enum class Form { Scalar, Literal, Variable, Global, Event, Asset };
    const base::FieldInfo* field = nullptr;
    Form form = Form::Scalar;
    base::Value scalar;   // Scalar: a plain field's value
    TypedValue literal;   // Literal: a setting's literal
    std::string name;     // Variable, Global: the variable; Event: the event; Asset: the path
  };
  struct ActionSpec {
    const base::ClassInfo* classInfo = nullptr;
    std::vector<FieldValue> fields;
  };
  struct Transition {
    int event = -1;
    int target = -1;
  };
  struct State {
    std::string name;
    std::vector<ActionSpec> actions;
    std::vector<Transition> transitions;
  };

  // The graph at resource path `path` (cached and shared), or null when there is none or it
  // failed to load (logged).
  static std::shared_ptr<Graph> Load(std::string_view path);
  // Reads a graph from a parsed document; `source` names it in messages. Null, with one
  // error line, when the graph is not sound.
  static std::shared_ptr<Graph> FromJson(const nlohmann::json& document, std::string source);

  const std::string& source() const { return source_; }
  const std::vector<State>& states() const { return states_; }
  int startState() const { return startState_; }
  // Event names by index; index 0 is "FINISHED".
  const std::vector<std::string>& events() const { return events_; }
  const std::vector<Variable>& variables() const { return variables_; }
  // The globals the graph declares, with their start values.
  const std::vector<Variable>& globalVariables() const { return globalVariables_; }
  const std::vector<Transition>& globalTransitions() const { return globalTransitions_; }

  int FindState(std::string_view name) const;
  int FindEvent(std::string_view name) const;
  int FindVariable(std::string_view name) const;
  // The state `event` leads to from `state` (its own transitions first, then the global
  // ones), or -1.
  int TransitionFor(int state, int event) const;

  // Creates the action of `spec` for a machine: Reset(), then the fields, variables bound
  // to `locals` (the machine's copies of variables(), by index) and the globals. Null, with
  // `error` set, when it cannot be made; a graph that loaded never fails here.
  std::shared_ptr<Action> BuildAction(const ActionSpec& spec, const std::vector<std::shared_ptr<Variable>>& locals,
                                      std::string& error) const;

 private:
  Graph() = default;
  class Reader;

  std::string source_;
  std::vector<State> states_;
  int startState_ = 0;
  std::vector<std::string> events_;
  std::vector<Variable> variables_;
  std::vector<Variable> globalVariables_;
  std::vector<Transition> globalTransitions_;
};

}  // namespace fsm
