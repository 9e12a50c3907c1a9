/*
 * Gives actions their way back to the machine that runs them. Finish and SendEvent reach it only
 * while IsActive holds, so a callback arriving after the state was left has no effect on it.
 */
#include "platform/fsm/action.h"

#include "platform/engine/component.h"
#include "platform/fsm/state_machine.h"

namespace fsm {

bool Action::IsActive() const { return machine_ != nullptr && entered_ && machine_->active_ == state_; }

engine::GameObject* Action::Owner() const { return machine_ != nullptr ? machine_->gameObject() : nullptr; }

// Returns a reference, so the empty fallback is a static that outlives the call.
const std::string& Action::StateName() const {
  static const std::string none;
  if (machine_ == nullptr || machine_->graph == nullptr || state_ < 0) return none;
  return machine_->graph->states()[static_cast<std::size_t>(state_)].name;
}

void Action::Finish() {
  if (finished_) return;
  // Set even when the state is inactive; only the report to the machine depends on IsActive.
  finished_ = true;
  if (IsActive()) machine_->OnActionFinished();
}

void Action::SendEvent(const EventSetting& event) {
  if (event.IsSet()) SendEvent(event.name());
}

void Action::SendEventOrFinish(const EventSetting& event) {
  if (event.IsSet())
    SendEvent(event);
  else
    Finish();
}

void Action::SendEvent(std::string_view eventName) {
  if (!IsActive()) return;
  machine_->SendEvent(eventName);
}

}  // namespace fsm
