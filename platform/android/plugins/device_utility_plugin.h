// Stand-in for the app's native device utility, which tells the SDK the device's country.
//
// Java class "com.ostrevan.sdk.utility.DeviceUtility":
//   static field instance -> the utility object; on it
//   String getISOCountry()   the device's country as an ISO 3166-1 alpha-3 code ("DEU"), or
//                            null when the device knows none (no SIM card, no network).
//
// SetCountry chooses the answer (none until set); SetFailure makes the call throw a Java
// exception instead, as a utility that cannot read the telephony service would. The answer
// is given as it stands: the stand-in checks nothing, so tests can hand the SDK any text.
//
// Threads: every member may be called from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace android {
class JavaRuntime;
}

namespace android::plugins {

class DeviceUtilityPlugin {
 public:
  static constexpr const char* kClassName = "com.ostrevan.sdk.utility.DeviceUtility";

  static std::shared_ptr<DeviceUtilityPlugin> Install(JavaRuntime& runtime);

  // The code getISOCountry answers; none: null.
  void SetCountry(std::optional<std::string> iso3);
  // From now on getISOCountry throws java.lang.IllegalStateException with `message`; none:
  // it answers again.
  void SetFailure(std::optional<std::string> message);
  // How often getISOCountry was called.
  int CountryRequests() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> country_;
  std::optional<std::string> failure_;
  int requests_ = 0;
};

}  // namespace android::plugins
