// ApplicationMetadataService: the application's store identifier and the addresses of its
// privacy policy and terms of service, chosen by the device's language.
//
// A framework service with no dependencies (identifying type: itself, reached as
// IApplicationMetadataService), configured by the node "core_applicationMetadata". The
// language comes from SystemLocaleProvider::CultureInfo(): the first localizedUrls entry
// whose isoLanguageCode equals the culture's two-letter language (ignoring case) wins, even
// with an empty address; otherwise the node's own addresses apply. Nothing is re-read
// after initialisation.
//
// Threads: main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "framework/privacy/localized_privacy_policy_urls.h"
#include "framework/privacy/application_metadata_config_node.h"
#include "framework/privacy/i_application_metadata_service.h"

namespace Pellago::Privacy {

class ApplicationMetadataService : public CoreService, public virtual IApplicationMetadataService {
 public:
  std::string StoreApplicationIdentifier() const override { return storeApplicationIdentifier; }
  std::string GetPrivacyPolicyUrl() const override;
  std::string GetTermsOfServiceUrl() const override;

  const std::shared_ptr<ApplicationMetadataConfigNode>& ConfigNode() const { return configNode; }

 protected:
  void InitializeService() override;
  void DeinitializeService() override {}

 private:
  const LocalizedPrivacyPolicyUrls* LocalizedEntry() const;

  std::shared_ptr<ApplicationMetadataConfigNode> configNode;
  std::string storeApplicationIdentifier;
};

}  // namespace Pellago::Privacy
