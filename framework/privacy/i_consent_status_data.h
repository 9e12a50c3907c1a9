// IConsentStatusData, in a header named after it; consent_types.h tells how it fits with the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/task.h"
#include "framework/privacy/consent_types.h"

namespace Pellago::Privacy {

// A store of consent statuses, one per single type.
class IConsentStatusData {
 public:
  virtual ~IConsentStatusData() = default;
  // Completes when the store can be read.
  virtual base::Task<> WaitForInitialization() = 0;
  virtual ConsentStatus GetConsentStatus(ConsentType consentType) = 0;
  virtual void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) = 0;
  // Persists pending changes; the result tells success.
  virtual base::Task<bool> SaveConsentStatuses() = 0;
};

}  // namespace Pellago::Privacy
