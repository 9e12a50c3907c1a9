// Action: one step of a state, the unit that graphs are made of.
//
// A state runs its actions in order. The machine calls, on each action:
//   Reset()     once, when it builds the action for its graph, before the graph's settings
//               are written into the action's fields (defaults go here or in the class).
//               Loading a graph also builds each action once to check its settings, so the
//               constructor and Reset must not reach outside the action;
//   OnEnter()   when the state is entered;
//   OnUpdate()  every frame while the state is active, until the action finishes;
//   OnExit()    when the state is left (also when the machine is destroyed while in it),
//               for every action whose OnEnter ran.
// An action either finishes (Finish()), or sends an event to its own machine (SendEvent),
// which moves the machine on when the active state has a transition for it. When every
// action of the state has finished the machine sends itself the built-in event "FINISHED".
// An action that waits for something outside (a callback, an event of another module)
// simply returns from OnEnter without finishing and sends or finishes when it arrives;
// whatever it subscribed to it unsubscribes in OnExit.
//
// An action that throws is logged as an error naming its graph, state and class and counts
// as finished; the frame goes on. Actions are registered with the type registry (a class
// derived from fsm::Action with an argumentless constructor) and their settings are its
// fields, which graphs fill by name (settings.h, graph.h).
//
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/fsm/settings.h"

namespace engine {
class GameObject;
}

namespace fsm {

class StateMachine;

class Action {
 public:
  virtual ~Action() = default;
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;

  virtual void Reset() {}
  virtual void OnEnter() {}
  virtual void OnUpdate() {}
  virtual void OnExit() {}

  bool IsFinished() const { return finished_; }
  // Whether the action's state is the machine's active state and its OnEnter has run.
  bool IsActive() const;

  StateMachine& Machine() const { return *machine_; }
  // The game object the machine runs on.
  engine::GameObject* Owner() const;
  const std::string& StateName() const;
  // The registered class name ("VelkorShowAd"), for messages.
  const std::string& ClassName() const { return className_; }

 protected:
  Action() = default;

  // Marks the action finished; the machine checks whether the whole state has finished.
  void Finish();
  // Sends the event to the own machine; an unset event sends nothing. Ignored once the
  // action's state is no longer active, so a late callback cannot move the machine.
  void SendEvent(const EventSetting& event);
  void SendEvent(std::string_view eventName);
  // Sends the event when it is set, else finishes: how an action ends that may or may not
  // have an event configured for the outcome.
  void SendEventOrFinish(const EventSetting& event);

 private:
  friend class StateMachine;
  friend class Graph;
  StateMachine* machine_ = nullptr;
  int state_ = -1;
  std::string className_;
  bool finished_ = false;
  bool entered_ = false;
};

}  // namespace fsm
