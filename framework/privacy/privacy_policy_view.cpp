// PrivacyPolicyView and its message receiver.
#include "framework/privacy/privacy_policy_view.h"

#include <stdexcept>

#include "framework/core/config/config.h"
#include "framework/core/services/core.h"
#include "framework/logging/log.h"
#include "framework/privacy/native_proxy_utility.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {

// Runs one popup at a time and turns its closing message into a consent result. Show creates the
// receiver, subscribes to its event, gathers addresses and texts and calls the Java popup, then
// hands a pending task to Finish. The closing message raises PopupClosed, OnPopupClosed tears the
// receiver down and completes the task, and Finish resumes with the granted states.
// taskCompletionSource doubles as the pending flag, so each way out of a started Show has to clear
// it.
PrivacyPolicyViewController::PrivacyPolicyViewController() {
  RegisterMessageHandler("NativePopupClosed", &PrivacyPolicyViewController::NativePopupClosed);
}

void PrivacyPolicyViewController::NativePopupClosed(const std::string& /*message*/) { PopupClosed.Raise(); }

base::Task<ConsentViewResult> PrivacyPolicyView::Show(std::vector<ConsentState> consentsStates) {
  // A second call gets an ordinary error result and leaves the popup already pending untouched.
  if (taskCompletionSource)
    return base::Task<ConsentViewResult>::FromResult(ConsentViewResult(std::string("Can't show multiple consent screens at once")));

  taskCompletionSource.emplace();
  // The task is taken now because OnPopupClosed later moves the source out of the member.
  base::Task<bool> closed = taskCompletionSource->GetTask();
  try {
    auto& controller = NativeProxyUtility::GetOrAddNativeProxy<PrivacyPolicyViewController>(ProxyObjectName);
    controller_ = &controller;
    // The receiver holds the view while the popup is on screen; the view goes with it.
    std::shared_ptr<PrivacyPolicyView> self = shared_from_this();
    subscription_ = controller.PopupClosed.Subscribe([self] { self->OnPopupClosed(); });

    std::shared_ptr<IApplicationMetadataService> metadata = Core::GetService<IApplicationMetadataService>();
    // Thrown inside the try, so the caller sees a failed task, not an exception out of Show, and
    // the receiver made above is removed again.
    if (!metadata) throw std::runtime_error("IApplicationMetadataService is not available: the privacy policy addresses are unknown.");
    const std::string privacyPolicyUrl = metadata->GetPrivacyPolicyUrl();
    const std::string termsOfServiceUrl = metadata->GetTermsOfServiceUrl();

    std::shared_ptr<PrivacyPolicyViewConfigNode> node;
    if (std::shared_ptr<Config> config = Core::Config())
      node = config->GetDeserializedPropertyTree<PrivacyPolicyViewConfigNode>(PrivacyPolicyViewConfigNode::ConfigKey);
    // Without a configuration or a node, the defaults of the node class supply the texts and
    // flags.
    if (!node) node = std::make_shared<PrivacyPolicyViewConfigNode>();

    {
      android::AndroidJavaClass popup(kPopupClassName);
      popup.CallStatic("ConfigureTosAndPrivacyPolicyPopup", node->pauseVessenWhenDisplayingPopup);
    }

    std::string title = node->popupTitleText;
    std::string content = node->popupContentText;
    std::string termsLabel = node->termsOfServiceButtonLabelText;
    std::string privacyLabel = node->privacyPolicyButtonLabelText;
    std::string acknowledgeLabel = node->acknowledgeButtonLabelText;
    std::string cancel = node->cancelMessageText;
    // The node's own texts are already in place, so a missing localization service costs only a
    // logged error. When the service exists, its strings replace all six, with no fallback for a
    // single key.
    if (node->useLocalizationModule) {
      auto localization = std::dynamic_pointer_cast<Localization::ILocalizedStringsService>(
          Core::GetService<Localization::ILocalizationService>());
      if (localization) {
        title = localization->GetString(node->popupTitleKey);
        content = localization->GetString(node->popupContentKey);
        termsLabel = localization->GetString(node->termsOfServiceButtonLabelKey);
        privacyLabel = localization->GetString(node->privacyPolicyButtonLabelKey);
        acknowledgeLabel = localization->GetString(node->acknowledgeButtonLabelKey);
        cancel = localization->GetString(node->cancelMessageKey);
      } else {
        Log::Error("There is no Localization module in the project. Check your Privacy Policy View Config Node.");
      }
    }

    {
      android::AndroidJavaClass popup(kPopupClassName);
      // All eight arguments are strings, so the compiler cannot catch a swap: terms come before
      // privacy both in the labels and in the addresses.
      popup.CallStatic("ShowTosAndPrivacyPolicyPopup", title, content, termsLabel, privacyLabel, acknowledgeLabel,
                       termsOfServiceUrl, privacyPolicyUrl, cancel);
    }
  } catch (...) {
    // No popup is on screen: nothing will ever close it.
    Abort();
    return base::Task<ConsentViewResult>::FromException(std::current_exception());
  }
  return Finish(std::move(consentsStates), std::move(closed));
}

base::Task<ConsentViewResult> PrivacyPolicyView::Finish(std::vector<ConsentState> states, base::Task<bool> closed) {
  co_await closed;
  // The incoming status is overwritten whatever it was: Analytics passed in as Denied comes back
  // as Granted.
  for (ConsentState& s : states) s.consentStatus = ConsentStatus::Granted;
  co_return ConsentViewResult(std::move(states));
}

void PrivacyPolicyView::Abort() {
  if (auto* controller = controller_.Get()) controller->PopupClosed.Unsubscribe(subscription_);
  controller_.Reset();
  NativeProxyUtility::RemoveNativeProxy<PrivacyPolicyViewController>(ProxyObjectName);
  taskCompletionSource.reset();
}

void PrivacyPolicyView::OnPopupClosed() {
  // A closing message that arrives after the first finds no pending source and does nothing.
  if (!taskCompletionSource) return;
  // Keeps the view alive past the removal of the receiver, which holds the last reference.
  std::shared_ptr<PrivacyPolicyView> self = shared_from_this();
  // Moving from an optional leaves it engaged, so the reset below is what makes IsPending() false.
  std::optional<base::TaskCompletionSource<bool>> completion = std::move(taskCompletionSource);
  taskCompletionSource.reset();
  if (auto* controller = controller_.Get()) controller->PopupClosed.Unsubscribe(subscription_);
  controller_.Reset();
  NativeProxyUtility::RemoveNativeProxy<PrivacyPolicyViewController>(ProxyObjectName);
  // Completed last, when the receiver is gone and the pending flag is clear, so code waiting on
  // the result can call Show again.
  completion->TrySetResult(true);
}

}  // namespace Pellago::Privacy
