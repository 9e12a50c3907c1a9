// PrivacyPolicyView: the consent view that shows the publisher's native privacy-policy and
// terms-of-service popup (Java class com.ostrevan.privacy.PrivacyPopup) and grants every
// type it was asked about once the user has acknowledged it. The popup cannot decline.
//
// The popup's closing message, "NativePopupClosed", reaches the engine object
// "core_default_pp_tos_view", a receiver (PrivacyPolicyViewController) kept by
// NativeProxyUtility only while a popup is pending. The texts come from the localization
// service when the node "core.default_pp_screen" asks for it and one exists, else from the
// node's own texts; the addresses come from IApplicationMetadataService.
//
// Threads: main thread; the closing message is delivered on the main thread.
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
#include "framework/privacy/i_localized_strings_service.h"
#include "framework/privacy/privacy_policy_view_config_node.h"

namespace Pellago::Privacy {

// The receiver of the popup's closing message.
class PrivacyPolicyViewController : public engine::Behaviour {
 public:
  PrivacyPolicyViewController();
  // The message handler; the text is ignored.
  void NativePopupClosed(const std::string& message);

  base::Event<> PopupClosed;
};

class PrivacyPolicyView : public IConsentView, public std::enable_shared_from_this<PrivacyPolicyView> {
 public:
  static constexpr const char* ProxyObjectName = "core_default_pp_tos_view";
  static constexpr const char* kPopupClassName = "com.ostrevan.privacy.PrivacyPopup";

  ConsentType SupportedConsentTypes() const override {
    return ConsentType::PrivacyPolicy | ConsentType::Analytics | ConsentType::Profiling | ConsentType::Over16YearsOld;
  }
  base::Task<ConsentViewResult> Show(std::vector<ConsentState> consentsStates) override;

  bool IsPending() const { return taskCompletionSource.has_value(); }

 private:
  static base::Task<ConsentViewResult> Finish(std::vector<ConsentState> states, base::Task<bool> closed);
  void OnPopupClosed();
  void Abort();

  std::optional<base::TaskCompletionSource<bool>> taskCompletionSource;
  engine::Ref<PrivacyPolicyViewController> controller_;
  base::Subscription subscription_{};
};

}  // namespace Pellago::Privacy
