// IApplicationMetadataService, in a header named after it; application_metadata_service.h tells how it fits with the rest.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"

namespace Pellago::Privacy {

class IApplicationMetadataService : public virtual ICoreService {
 public:
  // The package identifier as the engine reports it, read at initialisation.
  virtual std::string StoreApplicationIdentifier() const = 0;
  virtual std::string GetPrivacyPolicyUrl() const = 0;
  virtual std::string GetTermsOfServiceUrl() const = 0;
};

}  // namespace Pellago::Privacy
