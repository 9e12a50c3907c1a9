/*
 * Looks up the state and UI services once at start and afterwards only watches whether both still
 * exist.
 */
#include "framework/core/services/activity_service.h"

#include "framework/core/services/core.h"
#include "framework/logging/log.h"

namespace Pellago {

bool ActivityService::CanShowActivities() const { return IsInitialized() && !states_.expired() && !ui_.expired(); }

void ActivityService::InitializeService() {
  std::shared_ptr<States::IStateService> states = Core::States();
  std::shared_ptr<UI::IUIService> ui = Core::UI();
  // Held weakly, so this service does not keep either one alive.
  states_ = states;
  ui_ = ui;
  if (!states || !ui) Log::Info("ActivityService has no state or UI service: no activity window can be shown.");
}

void ActivityService::DeinitializeService() {
  states_.reset();
  ui_.reset();
}

}  // namespace Pellago
