// ActivityService: the framework's activity service. Activity windows are screens of the
// application's state service shown through its UI service; neither is part of this
// application, so the service only finds them when it starts and says whether it could show
// anything. It starts with the other services, after the logger configuration and the state
// and UI services when those exist.
//
// Threads: main thread only.
#pragma once

#include <memory>

#include "framework/core/services/core_service.h"
#include "framework/core/services/identifying_services.h"

namespace Pellago {

class ActivityService : public CoreService, public virtual IActivityService {
 public:
  // Whether activity windows can be shown: the service runs and both the state and the UI
  // service it found at its start still exist.
  bool CanShowActivities() const override;

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  std::weak_ptr<States::IStateService> states_;
  std::weak_ptr<UI::IUIService> ui_;
};

}  // namespace Pellago
