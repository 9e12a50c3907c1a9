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

namespace Pellago::Privacy {

struct LocalizedPrivacyPolicyUrls {
  std::string isoLanguageCode;
  std::string privacyPolicyUrl;
  std::string termsOfServiceUrl;
};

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

class IApplicationMetadataService : public virtual ICoreService {
 public:
  // The package identifier as the engine reports it, read at initialisation.
  virtual std::string StoreApplicationIdentifier() const = 0;
  virtual std::string GetPrivacyPolicyUrl() const = 0;
  virtual std::string GetTermsOfServiceUrl() const = 0;
};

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
