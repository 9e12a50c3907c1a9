// NativePlugins: every native plugin stand-in of the device, installed together.
//
// The host program and tests install them once per run (after JavaRuntime::Reset) and
// script them through the returned handles. Installing defines the plugins' Java classes
// in the runtime, which keeps the stand-ins alive until its next Reset.
#pragma once

#include <memory>

#include "platform/android/plugins/advertising_id_plugins.h"
#include "platform/android/plugins/app_services_plugins.h"
#include "platform/android/plugins/device_utility_plugin.h"
#include "platform/android/plugins/cross_promotion_plugin.h"
#include "platform/android/plugins/privacy_popup_plugin.h"

namespace android::plugins {

struct NativePlugins {
  std::shared_ptr<PrivacyPopupPlugin> privacyPopup;
  std::shared_ptr<AdvertisingIdPlugin> advertisingId;
  std::shared_ptr<NativeAdvertisementsPlugin> nativeAdvertisements;
  std::shared_ptr<AnalyticsPlugin> analytics;
  std::shared_ptr<RemoteConfigPlugin> remoteConfig;
  std::shared_ptr<CrashReportPlugin> crashReport;
  std::shared_ptr<DeviceUtilityPlugin> deviceUtility;
  std::shared_ptr<CrossPromotionPlugin> crossPromotion;

  // Waits for every answer the plugins have started on threads of their own.
  void WaitForAnswers() const;
};

NativePlugins InstallNativePlugins(JavaRuntime& runtime);

}  // namespace android::plugins
