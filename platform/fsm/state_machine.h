// StateMachine: the component that runs a graph on a game object.
//
// At Start the machine builds its own actions and local variables from its graph (graph.h)
// and enters the start state. From then on:
//   - every frame (Update) the unfinished actions of the active state get OnUpdate;
//   - SendEvent(name) moves the machine along the active state's transition for that event
//     (or a global one): the state's entered actions get OnExit, the new state's actions get
//     OnEnter in order. An event without a transition from the active state does nothing.
//   - when all actions of the active state have finished, the machine sends itself
//     "FINISHED" (once per visit of the state).
// Events sent while the machine is inside an action call are queued and taken in order when
// that call returns; an event that leads somewhere stops the entering of the current state
// (later actions of that state are not entered). A machine follows at most
// kMaxTransitionsPerFrame transitions in one frame: a graph that loops without waiting is
// stopped for the rest of the frame with an error line, never hangs it.
//
// Events sent before the machine has started, or while it is disabled, are dropped; a
// disabled machine runs no actions, and destroying the machine exits its active state. A machine without a sound graph logs one error and does nothing.
// Cloned with its settings (graph, name), never with a running state. Main thread only.
#pragma once

#include "base/event.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/fsm/graph.h"
#include "platform/fsm/variable.h"

namespace fsm {

class Action;

class StateMachine : public engine::Cloneable<StateMachine, engine::Behaviour> {
 public:
  static constexpr int kMaxTransitionsPerFrame = 1000;

  StateMachine() = default;
  StateMachine(const StateMachine& other);
  ~StateMachine() override;

  // Settings (content fields "graph" and "machineName").
  std::shared_ptr<Graph> graph;
  std::string machineName;  // empty: the game object's name

  // The machine's name: machineName, else its game object's name.
  std::string Name() const;
  // The first live machine of the loaded scenes with this Name(), or null.
  static StateMachine* Find(std::string_view name);

  bool IsRunning() const { return active_ >= 0; }
  // The active state's name, or empty before the start and without a graph.
  const std::string& ActiveStateName() const;

  // Raised with the state's name each time the machine enters a state, before its actions'
  // OnEnter, so that whoever follows the machine (a session log) sees every state, also those
  // that end within the frame they begin in.
  base::Event<const std::string&> StateEntered;

  // Sends an event by name. Unknown to the graph: a warning, nothing else.
  void SendEvent(std::string_view eventName);
  // A local variable of this machine, or null.
  std::shared_ptr<Variable> FindVariable(std::string_view name) const;
  // The actions of a state as this machine built them (empty before the start).
  std::vector<Action*> ActionsOf(std::string_view stateName) const;

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  friend class Action;

  struct BuiltState {
    std::vector<std::shared_ptr<Action>> actions;
  };

  void Build();
  void Queue(int event);
  void Process();
  void Enter(int state);
  void ExitActive();
  bool HasPendingTransition() const;
  void OnActionFinished();
  bool AllFinished() const;
  template <class F>
  void Call(Action& action, const char* step, F&& f);
  std::string Where() const;

  std::vector<BuiltState> built_;
  std::vector<std::shared_ptr<Variable>> locals_;
  std::deque<int> pending_;
  int active_ = -1;
  int entered_ = 0;  // actions of the active state whose OnEnter ran
  bool busy_ = false;
  bool finishedSent_ = false;
  bool failed_ = false;
  int transitionsFrame_ = -1;
  int transitions_ = 0;
  bool halted_ = false;  // past the transition limit for this frame
};

}  // namespace fsm
