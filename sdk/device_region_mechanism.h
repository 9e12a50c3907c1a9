// DeviceRegionMechanism: the device's country as a two-letter code.
//
//   std::string region = Velkor::GetDeviceRegion();   // "DE"
//
// The facade creates it on its child object "DeviceRegionMechanism" at start-up. The country
// comes from the app's native device utility (a Java class reached through the engine's Java
// bridge, see platform/android/plugins/device_utility_plugin.h) as a three-letter ISO 3166-1
// code, and is turned into two letters with a fixed table of 126 countries. Every code the
// table lacks, a device that reports none included, reads "US". A failure of the bridge
// reaches the caller.
//
// Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/behaviour.h"

class DeviceRegionMechanism : public engine::Behaviour {
 public:
  // The Java class of the device utility and the member that answers the country.
  static constexpr const char* NativeUtilityClass = "com.ostrevan.sdk.utility.DeviceUtility";
  // What every code outside the table reads.
  static constexpr const char* DefaultRegion = "US";

  // The device's country, two letters. Throws android::AndroidJavaException (or
  // std::logic_error for a utility without its instance) when the bridge fails.
  std::string GetDeviceLocalization() const;
  // The two-letter code of a three-letter one, in any case; "US" when the table lacks it.
  static std::string ConvertISO3ToISO2(std::string_view iso3);

  // The conversion table, ordered by its three-letter keys.
  struct Entry {
    std::string_view iso3;
    std::string_view iso2;
  };
  static std::pair<const Entry*, const Entry*> ConversionTable();
};
