/*
 * Forwards a configured event name to a target state machine, logging a warning instead when
 * either is missing.
 */
#include "platform/fsm/event_proxy.h"

#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/fsm/state_machine.h"

namespace fsm {

void EventProxy::SendConfiguredEvent() {
  const std::string who = "EventProxy on '" + (gameObject() != nullptr ? gameObject()->name() : std::string()) + "'";
  StateMachine* machine = target.Get();
  // Checked before the event name, so a proxy lacking both warns only about the machine.
  if (machine == nullptr) {
    engine::Debug::LogWarning(who + ": no state machine to send \"" + eventName + "\" to", this);
    return;
  }
  if (eventName.empty()) {
    engine::Debug::LogWarning(who + ": no event configured", this);
    return;
  }
  machine->SendEvent(eventName);
}

}  // namespace fsm
