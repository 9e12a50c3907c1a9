/*
 * Routes the events of the two full-screen views to the ads they belong to. Each static
 * HandleAdEvent takes the shared controller and picks a handler by the event word; the handler
 * looks the ad up by its id and passes the event on. Of these handlers only the "hidden" ones take
 * the ad out of the controller, so a click or show result that comes later ends in a warning.
 */
#include "framework/crosspromo/interstitial_controller.h"

#include "framework/crosspromo/android_callback_handler.h"
#include "framework/logging/log.h"

namespace Pellago::CrossPromo {

void InterstitialController::HandleAdEvent(const std::string& adId, const std::string& eventId,
                                           const std::string& data) {
  // The view is given a function with no object behind it, so the controller is looked up at each
  // event.
  auto controller = SharedController();
  if (!controller) {
    Log::Error("[CP] Interstitial event received, but the controller is not set!");
    return;
  }
  if (eventId == "shown") {
    controller->OnAdExecuted(adId, ParsePluginFlag(data));
  } else if (eventId == "click") {
    controller->OnAdClicked(adId);
  } else if (eventId == "hidden") {
    controller->OnAdHidden(adId);
  } else {
    Log::Error("[CP] Unrecognized ad event " + eventId + " for interstitial with id " + adId + " and data: " + data);
  }
}

void InterstitialController::OnAdClicked(const std::string& adId) {
  if (auto ad = FindAd(adId)) {
    ad->Click();
  } else {
    Log::Warning("Received a 'clicked' event for interstitial which is no longer available.");
  }
}

void InterstitialController::OnAdHidden(const std::string& adId) {
  auto ad = FindAd(adId);
  if (!ad) {
    Log::Warning("Received a 'hidden' event for interstitial which is no longer available.");
    return;
  }
  // The ad is told before it is removed, so Hidden handlers run while the controller still knows
  // it. An ad ended earlier by Hide raises nothing here but is still removed.
  ad->OnPluginHidden();
  RemoveAd(adId);
}

void InterstitialController::OnAdExecuted(const std::string& adId, bool success) {
  if (auto ad = FindAd(adId)) {
    ad->OnAdExecuted(success);
  } else {
    Log::Warning("Received an 'executed' event for interstitial which is no longer available.");
  }
}

void RewardedController::HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data) {
  auto controller = SharedController();
  if (!controller) {
    Log::Error("[CP] Rewarded event received, but the controller is not set!");
    return;
  }
  if (eventId == "shown") {
    controller->OnAdExecuted(adId, ParsePluginFlag(data));
  } else if (eventId == "click") {
    controller->OnAdClicked(adId);
  } else if (eventId == "hidden" || eventId == "OnAdHidden") {
    // For a close the data is the reward flag; for "shown" the same argument tells whether the
    // show succeeded.
    controller->OnAdHidden(adId, ParsePluginFlag(data));
  } else {
    Log::Error("[CP] Unrecognized ad event " + eventId + " for rewarded with id " + adId + " and data: " + data);
  }
}

void RewardedController::OnAdClicked(const std::string& adId) {
  if (auto ad = FindAd(adId)) {
    ad->Click();
  } else {
    Log::Warning("Received a 'clicked' event for rewarded which is no longer available.");
  }
}

void RewardedController::OnAdHidden(const std::string& adId, bool grantReward) {
  auto ad = FindAd(adId);
  // A repeated close for the same id stops here, since the first one removed the ad.
  if (!ad) {
    Log::Warning("Received a 'hidden' event for rewarded which is no longer available.");
    return;
  }
  ad->OnPluginHidden(grantReward);
  RemoveAd(adId);
}

void RewardedController::OnAdExecuted(const std::string& adId, bool success) {
  if (auto ad = FindAd(adId)) {
    // A failed show is passed on like a successful one; this handler does not remove the ad.
    ad->OnAdExecuted(success);
  } else {
    Log::Warning("Received an 'executed' event for rewarded which is no longer available.");
  }
}

}  // namespace Pellago::CrossPromo
