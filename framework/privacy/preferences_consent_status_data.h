// PreferencesConsentStatusData, in a header named after it; consent_status_data.h tells how it fits with the rest.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/event.h"
#include "base/task.h"
#include "framework/core/services/identifying_services.h"
#include "framework/core/smart_property.h"
#include "framework/privacy/consent_types.h"

namespace Pellago::Privacy {

class PreferencesConsentStatusData : public IConsentStatusData {
 public:
  base::Task<> WaitForInitialization() override;
  ConsentStatus GetConsentStatus(ConsentType consentType) override;
  void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
  base::Task<bool> SaveConsentStatuses() override;
};

}  // namespace Pellago::Privacy
