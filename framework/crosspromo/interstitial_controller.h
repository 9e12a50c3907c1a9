// InterstitialController, RewardedController: the controllers of the two full-screen units,
// and the handlers of their plugin views' events.
//
// HandleAdEvent(adId, eventId, data) is the listener function the ads give the plugin; it
// runs on the main thread (AndroidCallbackHandler takes it there) and dispatches "shown",
// "click" and "hidden" (rewarded also "OnAdHidden") to the ad under adId. Events for an ad
// the controller no longer knows are warnings; words no view sends are errors.
//
// Threads: main thread, apart from the base's queries.
#pragma once

#include <string>

#include "framework/crosspromo/interstitial.h"
#include "framework/crosspromo/rewarded.h"
#include "framework/crosspromo/web_view_ad_unit_controller.h"

namespace Pellago::CrossPromo {

class InterstitialController : public WebViewAdUnitController<InterstitialController, Interstitial> {
 public:
  using WebViewAdUnitController::WebViewAdUnitController;
  AdUnit SupportedAdUnit() const override { return AdUnit::Interstitial; }

  static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);

  void OnAdClicked(const std::string& adId);
  void OnAdHidden(const std::string& adId);
  void OnAdExecuted(const std::string& adId, bool success);
};

class RewardedController : public WebViewAdUnitController<RewardedController, Rewarded> {
 public:
  using WebViewAdUnitController::WebViewAdUnitController;
  AdUnit SupportedAdUnit() const override { return AdUnit::Rewarded; }

  static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);

  void OnAdClicked(const std::string& adId);
  void OnAdHidden(const std::string& adId, bool grantReward);
  void OnAdExecuted(const std::string& adId, bool success);
};

}  // namespace Pellago::CrossPromo
