/*
 * Implements the stock actions, nearly all of which do their work in OnEnter. The wait and the
 * delayed send instead note a time on entry and compare the clock with it on each update. Those
 * that act at once call Finish first, so a branch that only logs a problem and returns still
 * leaves the action finished.
 */
#include "platform/fsm/builtin_actions.h"

#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/engine/message_delivery.h"
#include "platform/engine/time.h"
#include "platform/fsm/state_machine.h"

namespace fsm {

namespace {
// Frame steps are summed in float by the clock's users; a wait within this of its end is over.
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

double WaitAction::Now() const {
  return realTime ? engine::Time::realtimeSinceStartupAsDouble() : engine::Time::timeAsDouble();
}

void WaitAction::OnEnter() {
  start_ = Now();
  // Checks at once, so a wait of zero ends on entry rather than a frame later.
  OnUpdate();
}

void WaitAction::OnUpdate() {
  // For a wait of 1 s, 0.999995 s elapsed counts as over, since adding 0.00001 passes 1. The
  // setting is read again on each check, so a changed time applies to a wait already running.
  if (Now() - start_ + kTimeEpsilon < static_cast<double>(time.Value())) return;
  Finish();
  SendEvent(finishEvent);
}

void SendEventAction::OnEnter() {
  // The due time is fixed on entry; unlike in WaitAction, a later change of delay doesn't move it.
  due_ = engine::Time::timeAsDouble() + static_cast<double>(delay.Value());
  if (delay.Value() <= 0.0f) Send();
}

void SendEventAction::OnUpdate() {
  if (engine::Time::timeAsDouble() + kTimeEpsilon >= due_) Send();
}

void SendEventAction::Send() {
  // Finishing stops further updates, so the event goes out once even when the target machine isn't
  // found.
  Finish();
  const std::string target = machine.Value();
  if (target.empty()) {
    SendEvent(eventName.Value());
    return;
  }
  StateMachine* other = StateMachine::Find(target);
  if (other == nullptr) {
    engine::Debug::LogWarning("Fsm.SendEvent in state \"" + StateName() + "\": no state machine '" + target + "'");
    return;
  }
  other->SendEvent(eventName.Value());
}

void CallMethodAction::OnEnter() {
  Finish();
  const std::string name = gameObject.Value();
  engine::GameObject* target = name.empty() ? Owner() : engine::GameObject::Find(name);
  const std::string where = "Fsm.CallMethod in state \"" + StateName() + "\": ";
  if (target == nullptr) {
    engine::Debug::LogWarning(where + "no active game object '" + name + "'");
    return;
  }
  if (!engine::SendMessage(*target, methodName.Value(), message.Value()))
    engine::Debug::LogWarning(where + "'" + target->name() + "' has no method '" + methodName.Value() + "'", target);
}

void SetVariableAction::OnEnter() {
  Finish();
  // CopyFrom reports failure when the types don't match; that is logged, and the action counts as
  // finished either way.
  if (!variable.CopyFrom(value))
    engine::Debug::LogError("Fsm.SetVariable in state \"" + StateName() + "\": a value of type " +
                            std::string(VariableTypeName(value.type())) + " cannot be stored in a variable of type " +
                            std::string(VariableTypeName(variable.type())));
}

void AddIntAction::OnEnter() {
  Finish();
  variable.Set(variable.Value() + add.Value());
}

void CompareIntAction::OnEnter() {
  Finish();
  const int a = value.Value(), b = compareTo.Value();
  // With value 3 and compareTo 5 this picks lessEvent. An outcome whose event is unset sends
  // nothing.
  SendEvent(a == b ? equalEvent : a < b ? lessEvent : greaterEvent);
}

void GetEventDataAction::OnEnter() {
  Finish();
  const EventData& data = EventData::Global();
  // Slots left unbound are skipped, so a graph binds only the data it wants.
  if (getBool.IsBound()) getBool.Set(data.boolValue);
  if (getInt.IsBound()) getInt.Set(data.intValue);
  if (getFloat.IsBound()) getFloat.Set(data.floatValue);
  if (getString.IsBound()) getString.Set(data.stringValue);
}

}  // namespace fsm
