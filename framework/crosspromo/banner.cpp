/*
 * Drives the plugin's banner view through static Java calls: showing hands over the local paths
 * and the creative as JSON, and the plugin's events come back through the listener to
 * BannerController::HandleAdEvent, which finds the banner by its identifier.
 */
#include "framework/crosspromo/banner.h"

#include <memory>
#include <string>

#include "framework/crosspromo/android_callback_handler.h"
#include "framework/crosspromo/banner_controller.h"
#include "framework/logging/log.h"
#include "platform/android/android_java.h"

namespace Pellago::CrossPromo {

void Banner::Show() {
  if (!CheckUsable()) return;
  const std::string content = ContentJson(LocalContentAssetUrl());
  Log::Info("[CP] Show banner with id " + Identifier() + ".\nHost asset " + LocalHostAssetUrl() +
            "\nContents:" + content);
  android::AndroidJavaClass view{std::string(kPluginClass)};
  // Set before ShowBanner, so the listener is in place for this showing's first event.
  view.CallStatic("SetAdEventListener", std::make_shared<AndroidCallbackHandler>(&BannerController::HandleAdEvent));
  view.CallStatic("ShowBanner", Identifier(), LocalHostAssetUrl(), content);
}

void Banner::Hide() {
  Log::Info("[CP] Hide banner");
  android::AndroidJavaClass(std::string(kPluginClass)).CallStatic("HideBanner");
  Hidden.Raise();
}

void Banner::Destroy() {
  // Marked first, so the banner already counts as destroyed when "unloaded" comes back.
  MarkDestroyed();
  android::AndroidJavaClass(std::string(kPluginClass)).CallStatic("UnloadBanner");
}

}  // namespace Pellago::CrossPromo
