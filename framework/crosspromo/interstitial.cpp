/*
 * Shows and ends the two full-screen ad kinds. Both Show methods go through ShowInView, which
 * hands the ad to a Java view and registers the controller's static HandleAdEvent, the way the
 * view's later events come back. An ad ends once, through its own hide method or through the
 * plugin's report, and is marked destroyed before its events are raised.
 */
#include "framework/crosspromo/interstitial.h"

#include <exception>
#include <memory>
#include <string>

#include "base/unhandled_exception.h"
#include "framework/crosspromo/android_callback_handler.h"
#include "framework/crosspromo/interstitial_controller.h"
#include "framework/logging/log.h"
#include "platform/android/android_java.h"

namespace Pellago::CrossPromo {

namespace {

// Shows a full-screen ad in `pluginClass`'s view, then listens to it: the listener goes
// after the show, as the views expect.
void ShowInView(const WebViewAd& ad, const char* showLine, const char* pluginClass, const char* showMethod,
                AndroidAdEventReceivedDelegate handler) {
  const std::string content = WebViewAd::ContentJson(ad.LocalContentAssetUrl());
  Log::Info(showLine + ad.Identifier() + ".\nHost asset " +
            ad.LocalHostAssetUrl() + "\nContents:" + content);
  android::AndroidJavaClass view{std::string(pluginClass)};
  view.CallStatic(showMethod, ad.Identifier(), ad.LocalHostAssetUrl(), content);
  view.CallStatic("SetAdEventListener", std::make_shared<AndroidCallbackHandler>(std::move(handler)));
}

}  // namespace

void Interstitial::Show() {
  try {
    if (!CheckUsable()) return;
    ShowInView(*this, "[CP] Show interstitial with id ", kPluginClass, "ShowInterstitial", &InterstitialController::HandleAdEvent);
  } catch (...) {
    base::ReportUnhandledException("Interstitial.Show", std::current_exception());
  }
}

void Interstitial::Hide() {
  if (!CheckUsable()) return;
  // Marked first, so that a Hidden handler which calls Hide again fails CheckUsable and cannot
  // raise the event a second time.
  MarkDestroyed();
  Hidden.Raise();
}

void Interstitial::OnPluginHidden() {
  // A close reported for an ad that has ended here already is expected, so it is dropped quietly
  // instead of going through CheckUsable, which would report an error.
  if (IsDestroyed()) return;
  MarkDestroyed();
  Hidden.Raise();
}

void Rewarded::Show() {
  try {
    if (!CheckUsable()) return;
    ShowInView(*this, "[CP] Show rewarded with id ", kPluginClass, "ShowRewarded", &RewardedController::HandleAdEvent);
  } catch (...) {
    base::ReportUnhandledException("Rewarded.Show", std::current_exception());
  }
}

void Rewarded::HideWithResult(bool grantReward) {
  if (!CheckUsable()) return;
  End(grantReward);
}

void Rewarded::OnPluginHidden(bool grantReward) {
  if (IsDestroyed()) return;
  End(grantReward);
}

void Rewarded::End(bool grantReward) {
  MarkDestroyed();
  // Stored before either event, so that handlers of both read the final answer from GrantReward.
  SetGrantReward(grantReward);
  HiddenWithResult.Raise(grantReward);
  Hidden.Raise();
}

}  // namespace Pellago::CrossPromo
