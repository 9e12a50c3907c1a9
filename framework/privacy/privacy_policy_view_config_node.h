// PrivacyPolicyViewConfigNode, in a header named after it; privacy_policy_view.h tells how it fits with the rest.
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
#include "framework/privacy/localized_privacy_policy_urls.h"
#include "platform/engine/behaviour.h"

namespace Pellago::Privacy {

// Holds the settings of the privacy popup, with defaults that make it usable when no node is
// configured. PrivacyPolicyView::Show reads it once per popup: the pause flag goes to the Java
// side first, then useLocalizationModule decides whether the six Key fields are looked up or the
// six Text fields are shown as they stand.
class PrivacyPolicyViewConfigNode : public ConfigNode {
 public:
  static constexpr const char* ConfigKey = "core.default_pp_screen";
  static constexpr const char* DefaultAssetName = "Privacy Policy View Config Node";
  std::string Key() const override { return ConfigKey; }

  // Not in the configuration document and not read by the view.
  std::string termsOfServiceUrl;
  std::string privacyPolicyUrl;
  std::vector<LocalizedPrivacyPolicyUrls> localizedUrls;
  int companyIndex = 0;

  bool pauseVessenWhenDisplayingPopup = true;
  // With the default true and no localization service, the view logs an error and shows the Text
  // fields.
  bool useLocalizationModule = true;
  // Each Key field has a Text partner below, so a new label needs both, plus a line in each branch
  // of Show.
  std::string popupTitleKey = "pp_popup_title";
  std::string popupContentKey = "pp_popup_contents_both";
  std::string privacyPolicyButtonLabelKey = "pp_privacy_policy_button_label";
  std::string termsOfServiceButtonLabelKey = "pp_tos_button_label";
  std::string acknowledgeButtonLabelKey = "pp_ack_button_label";
  std::string cancelMessageKey = "pp_cancel_label";
  std::string popupTitleText = "Important Notice";
  std::string popupContentText = "I confirm I have read and accept the Privacy Policy and Terms of Service.";
  std::string privacyPolicyButtonLabelText = "Privacy Policy";
  std::string termsOfServiceButtonLabelText = "Terms of Service";
  std::string acknowledgeButtonLabelText = "Accept & Continue";
  std::string cancelMessageText = "You need to accept the privacy policy first.";
};

}  // namespace Pellago::Privacy
