/*
 * Turns the events of the plugin's banner view into calls on the ad they name. HandleAdEvent is
 * static and asks for the shared controller at each event, then picks a handler by event name; an
 * event whose ad is not found changes nothing. The supported size is kept apart from the
 * controllers, under its own lock.
 */
#include "framework/crosspromo/banner_controller.h"

#include <mutex>

#include "framework/crosspromo/android_callback_handler.h"
#include "framework/logging/log.h"

namespace Pellago::CrossPromo {

namespace {
std::mutex sizeLock;
engine::Vector2 supportedBannerSize;
}  // namespace

engine::Vector2 BannerController::GetSupportedBannerSize() {
  std::lock_guard lock(sizeLock);
  // A squared length of almost zero counts as "not set yet". The default gives 320² + 50² =
  // 104,900, so later calls leave it alone.
  if (supportedBannerSize.sqrMagnitude() < 1e-10f) supportedBannerSize = kDefaultBannerSize;
  return supportedBannerSize;
}

void BannerController::Initialize() {
  WebViewAdUnitController::Initialize();
  GetSupportedBannerSize();
}

void BannerController::HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data) {
  auto controller = SharedController();
  if (!controller) {
    Log::Error("[CP] Banner event received, but the controller is not set!");
    return;
  }
  if (eventId == "shown") {
    // "shown" is also how a failed showing is reported: the flag in the data tells the two apart.
    controller->OnAdExecuted(adId, ParsePluginFlag(data));
  } else if (eventId == "click") {
    controller->OnAdClicked(adId);
  } else if (eventId == "hidden") {
    controller->OnAdHidden(adId);
  } else if (eventId == "override") {
    controller->OnAdOverriden(adId);
  } else if (eventId == "unloaded") {
    controller->OnBannerUnloaded(adId);
  } else {
    Log::Error("[CP] Unrecognized ad event " + eventId + " for banner with id " + adId + " and data: " + data);
  }
}

void BannerController::OnAdClicked(const std::string& adId) {
  if (auto ad = FindAd(adId)) ad->Click();
}

void BannerController::OnAdHidden(const std::string& /*adId*/) { Log::Info("[CP] Banner hidden."); }

void BannerController::OnAdExecuted(const std::string& adId, bool success) {
  if (auto ad = FindAd(adId)) ad->OnAdExecuted(success);
}

void BannerController::OnAdOverriden(const std::string& adId) {
  Log::Warning("[CP] You've shown another banner w/o properly destroying previous banner.");
  if (auto ad = FindAd(adId)) ad->OnOverridden();
}

void BannerController::OnBannerUnloaded(const std::string& adId) { RemoveAd(adId); }

}  // namespace Pellago::CrossPromo
