// ILocalizedStringsService, in a header named after it; privacy_policy_view.h tells how it fits with the rest.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/event.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/identifying_services.h"
#include "framework/privacy/application_metadata_service.h"
#include "framework/privacy/consent_types.h"
#include "platform/engine/behaviour.h"

namespace Pellago::Localization {

// The localization service's text lookup. The localization module is not part of this
// application; a build that brings one implements this.
class ILocalizedStringsService : public virtual ILocalizationService {
 public:
  virtual std::string GetString(const std::string& key) = 0;
};

}  // namespace Pellago::Localization
