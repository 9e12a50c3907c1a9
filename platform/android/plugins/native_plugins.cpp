// NativePlugins: installs every stand-in.
#include "platform/android/plugins/native_plugins.h"

namespace android::plugins {

NativePlugins InstallNativePlugins(JavaRuntime& runtime) {
  NativePlugins p;
  p.privacyPopup = PrivacyPopupPlugin::Install(runtime);
  p.advertisingId = AdvertisingIdPlugin::Install(runtime);
  p.nativeAdvertisements = NativeAdvertisementsPlugin::Install(runtime);
  p.analytics = AnalyticsPlugin::Install(runtime);
  p.remoteConfig = RemoteConfigPlugin::Install(runtime);
  p.crashReport = CrashReportPlugin::Install(runtime);
  p.deviceUtility = DeviceUtilityPlugin::Install(runtime);
  p.crossPromotion = CrossPromotionPlugin::Install(runtime);
  return p;
}

// Goes through the plugins one after another and skips null handles, so a default-built
// NativePlugins can be waited on too. The device utility is left out because it answers inside the
// call itself, and the popup because its closing is driven by the main-thread queue rather than a
// thread of its own.
void NativePlugins::WaitForAnswers() const {
  if (advertisingId) advertisingId->WaitForAnswers();
  if (nativeAdvertisements) nativeAdvertisements->WaitForAnswers();
  if (analytics) analytics->WaitForAnswers();
  if (remoteConfig) remoteConfig->WaitForAnswers();
  if (crossPromotion) crossPromotion->WaitForAnswers();
}

}  // namespace android::plugins
