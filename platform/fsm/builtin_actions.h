// The actions every graph can use, besides those the game registers: waiting, sending
// events, calling a method of a game object by name, and working with variables and the
// global event data. Registered as "Fsm.<Name>" by RegisterFsmTypes.
//
// Main thread only.
#pragma once

#include "platform/fsm/action.h"
#include "platform/fsm/settings.h"

namespace fsm {

// Waits `time` seconds of game time (or real time with `realTime`), then sends
// `finishEvent` when set and finishes.
class WaitAction : public Action {
 public:
  FloatSetting time = 1.0f;
  EventSetting finishEvent;
  bool realTime = false;

  void OnEnter() override;
  void OnUpdate() override;

 private:
  double Now() const;
  double start_ = 0.0;
};

// Sends `eventName` to the machine named `machine` (empty: the own one) after `delay`
// seconds of game time (0: at once), then finishes. A machine that cannot be found is
// warned about.
class SendEventAction : public Action {
 public:
  StringSetting eventName;
  StringSetting machine;
  FloatSetting delay = 0.0f;

  void OnEnter() override;
  void OnUpdate() override;

 private:
  void Send();
  double due_ = 0.0;
};

// Calls the message handler `methodName` (engine::Behaviour::RegisterMessageHandler) of the
// active game object named `gameObject` (empty: the machine's own) with `message`, then
// finishes. No such object or handler is a warning.
class CallMethodAction : public Action {
 public:
  StringSetting gameObject;
  StringSetting methodName;
  StringSetting message;

  void OnEnter() override;
};

// Copies `value` into `variable`; values of different types are an error line. Finishes.
class SetVariableAction : public Action {
 public:
  AnySetting variable;
  AnySetting value;

  void OnEnter() override;
};

// Adds `add` to `variable`. Finishes.
class AddIntAction : public Action {
 public:
  IntSetting variable;
  IntSetting add = 1;

  void OnEnter() override;
};

// Sends `equalEvent`, `lessEvent` or `greaterEvent` by how `value` compares to `compareTo`,
// then finishes.
class CompareIntAction : public Action {
 public:
  IntSetting value;
  IntSetting compareTo;
  EventSetting equalEvent;
  EventSetting lessEvent;
  EventSetting greaterEvent;

  void OnEnter() override;
};

// Stores the global event data's slots in the bound settings. Finishes.
class GetEventDataAction : public Action {
 public:
  BoolSetting getBool;
  IntSetting getInt;
  FloatSetting getFloat;
  StringSetting getString;

  void OnEnter() override;
};

}  // namespace fsm
