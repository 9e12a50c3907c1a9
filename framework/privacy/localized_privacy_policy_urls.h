// LocalizedPrivacyPolicyUrls, in a header named after it; application_metadata_service.h tells how it fits with the rest.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"

namespace Pellago::Privacy {

struct LocalizedPrivacyPolicyUrls {
  std::string isoLanguageCode;
  std::string privacyPolicyUrl;
  std::string termsOfServiceUrl;
};

}  // namespace Pellago::Privacy
