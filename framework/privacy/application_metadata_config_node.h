// ApplicationMetadataConfigNode, in a header named after it; application_metadata_service.h tells how it fits with the rest.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "framework/privacy/localized_privacy_policy_urls.h"

namespace Pellago::Privacy {

// The attribution-report endpoint, and the address it had before (which UpgradeVersion
// replaces).
inline constexpr const char* kAttributionReportEndpoint = "https://attribution.pellago.net/api/v2/report";

inline constexpr const char* kFormerAttributionReportEndpoint = "https://attribution.pellago.net/api/report";

class ApplicationMetadataConfigNode : public ConfigNode, public IVersionedConfigNode {
 public:
  static constexpr const char* ConfigKey = "core_applicationMetadata";
  static constexpr const char* DefaultAssetName = "Application Metadata Config Node";
  std::string Key() const override { return ConfigKey; }

  int companyIndex = 0;  // not in the configuration document
  std::string termsOfServiceUrl;
  std::string privacyPolicyUrl;
  std::vector<LocalizedPrivacyPolicyUrls> localizedUrls;
  std::string advertisingAttributionReportEndpoint = kAttributionReportEndpoint;  // not in the document
  std::string appStoreId;  // not in the document

  // Replaces the former endpoint address by the current one; true when it did.
  bool UpgradeVersion() override;
};

}  // namespace Pellago::Privacy
