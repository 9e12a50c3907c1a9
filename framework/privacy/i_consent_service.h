// IConsentService, in a header named after it; consent_service.h tells how it fits with the rest.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/event.h"
#include "base/task.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "framework/privacy/consent_types.h"

namespace base {
class ClassInfo;
}

namespace Pellago::Privacy {

class IAdvertisingIdService;

// What other modules call.
class IConsentService : public virtual ICoreService {
 public:
  // For one single type; a mask, None or All logs a warning and reads Unknown.
  virtual ConsentStatus GetConsentStatus(ConsentType consentType) = 0;
  // Stores `consentStatus` for every single type in `consentType` (a mask is allowed),
  // without raising ConsentStatusChanged and without saving.
  virtual void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) = 0;
  virtual base::Task<ConsentViewResult> AskForConsentAsync(ConsentType consentType) = 0;
  virtual base::Task<ConsentViewResult> OpenConsentManagementAsync() = 0;

  base::Event<ConsentType, ConsentStatus> ConsentStatusChanged;
};

}  // namespace Pellago::Privacy
