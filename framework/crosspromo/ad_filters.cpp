/*
 * Lets an ad through unless the package manager returns a launch intent for its bundle id; a
 * missing activity, a missing package manager and a standard exception from the bridge all end in
 * true.
 */
#include "framework/crosspromo/ad_filters.h"

#include <exception>
#include <string>

#include "platform/android/android_java.h"

namespace Pellago::CrossPromo {

bool LocalAdFilter::CanShowAd(const AdFilterArgs& args) {
  try {
    android::AndroidJavaClass player{std::string(android::kPlayerClassName)};
    auto activity = player.GetStatic<android::AndroidJavaObject>("currentActivity");
    if (!activity) return true;
    auto packageManager = activity.Call<android::AndroidJavaObject>("getPackageManager");
    if (!packageManager) return true;
    auto launchIntent = packageManager.Call<android::AndroidJavaObject>("getLaunchIntentForPackage", args.bundleId);
    return launchIntent.IsNull();
  } catch (const std::exception&) {
    return true;
  }
}

}  // namespace Pellago::CrossPromo
