// The installed-app checks.
#include "sdk/whitelist_mechanism.h"

#include <exception>

#include "platform/android/android_java.h"

// Asks Android's package manager for a package's launch intent over the Java bridge, and the
// Facebook check puts that question for one listed package after another until one is found.
bool WhitelistMechanism::HasApp(const std::string& productName) const {
  try {
    android::AndroidJavaClass player{std::string(android::kPlayerClassName)};
    android::AndroidJavaObject activity = player.GetStatic<android::AndroidJavaObject>("currentActivity");
    android::AndroidJavaObject packages = activity.Call<android::AndroidJavaObject>("getPackageManager");
    android::AndroidJavaObject launch = packages.Call<android::AndroidJavaObject>("getLaunchIntentForPackage", productName);
    // A null intent also means an installed package with nothing to launch.
    return !launch.IsNull();
  } catch (const std::exception&) {
    // A device that cannot tell has none of the apps we ask about.
    return false;
  }
}

bool WhitelistMechanism::IsFbInstalled() const {
  for (const char* package : FacebookPackages)
    if (HasApp(package)) return true;
  return false;
}
