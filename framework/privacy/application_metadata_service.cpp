// ApplicationMetadataService.
#include "framework/privacy/application_metadata_service.h"

#include "base/text.h"
#include "framework/core/config/config.h"
#include "framework/core/services/core.h"
#include "framework/privacy/system_locale_provider.h"
#include "platform/engine/application.h"

namespace Pellago::Privacy {

// Brings an outdated report endpoint up to date and decides which legal addresses the application
// shows. Initialisation loads the configuration node once, and both address getters then try the
// entry for the device's language before the node's general addresses.
bool ApplicationMetadataConfigNode::UpgradeVersion() {
  if (advertisingAttributionReportEndpoint != kFormerAttributionReportEndpoint) return false;
  advertisingAttributionReportEndpoint = kAttributionReportEndpoint;
  return true;
}

void ApplicationMetadataService::InitializeService() {
  storeApplicationIdentifier = engine::Application::identifier();
  if (std::shared_ptr<Config> config = Core::Config())
    configNode = config->GetDeserializedPropertyTree<ApplicationMetadataConfigNode>(ApplicationMetadataConfigNode::ConfigKey);
  // Covers a missing configuration as well as a missing node; the addresses are then empty texts.
  if (!configNode) configNode = std::make_shared<ApplicationMetadataConfigNode>();
}

const LocalizedPrivacyPolicyUrls* ApplicationMetadataService::LocalizedEntry() const {
  // The pointer returned by this method points into the node's list, so it is valid only while
  // that list stays unchanged.
  if (!configNode || configNode->localizedUrls.empty()) return nullptr;
  // Worked out on each call, not kept from initialisation.
  const std::string language = SystemLocaleProvider::TwoLetterISOLanguageName(SystemLocaleProvider::CultureInfo());
  for (const LocalizedPrivacyPolicyUrls& entry : configNode->localizedUrls)
    if (base::EqualsIgnoreCase(entry.isoLanguageCode, language)) return &entry;
  return nullptr;
}

std::string ApplicationMetadataService::GetPrivacyPolicyUrl() const {
  if (const LocalizedPrivacyPolicyUrls* entry = LocalizedEntry()) return entry->privacyPolicyUrl;
  // Before initialisation there is no node, and the answer is an empty text.
  return configNode ? configNode->privacyPolicyUrl : std::string();
}

std::string ApplicationMetadataService::GetTermsOfServiceUrl() const {
  if (const LocalizedPrivacyPolicyUrls* entry = LocalizedEntry()) return entry->termsOfServiceUrl;
  return configNode ? configNode->termsOfServiceUrl : std::string();
}

}  // namespace Pellago::Privacy
