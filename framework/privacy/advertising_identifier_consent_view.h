// AdvertisingIdentifierConsentView, in a header named after it; advertising_id_service.h tells how it fits with the rest.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/event.h"
#include "base/task.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "framework/privacy/consent_types.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {

// The consent view of the AdvertisingIdentifier type: the platform asks the user nothing,
// so the states come back unchanged.
class AdvertisingIdentifierConsentView : public IConsentView {
 public:
  ConsentType SupportedConsentTypes() const override { return ConsentType::AdvertisingIdentifier; }
  base::Task<ConsentViewResult> Show(std::vector<ConsentState> consentsStates) override;
};

}  // namespace Pellago::Privacy
