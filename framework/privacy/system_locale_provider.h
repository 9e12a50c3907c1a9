// SystemLocaleProvider: the device's culture and region, read once from the Android
// runtime (java.util.Locale.getDefault()) when the scripts are loaded, before the first
// scene (the host program calls Initialize). Before that the culture is the invariant one
// and the region the runtime's current one. Both are settable (tests, the host program).
//
// A culture is named by a language code (2 or 3 letters) optionally followed by "-" and a
// country code (2 letters or 3 digits); anything else names no culture. A region is named
// by its country code.
//
// Threads: every member may be called from any thread.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/culture_info.h"

namespace Pellago::Privacy {

// A region by its country code ("DE").
struct RegionInfo {
  std::string Name;
  // The runtime's current region: the country of the process's current culture, "US"
  // when it names none.
  static RegionInfo CurrentRegion();
  friend bool operator==(const RegionInfo&, const RegionInfo&) = default;
};

class SystemLocaleProvider {
 public:
  SystemLocaleProvider() = delete;

  static Utility::CultureInfo CultureInfo();
  static void SetCultureInfo(const Utility::CultureInfo& culture);
  static Privacy::RegionInfo RegionInfo();
  static void SetRegionInfo(const Privacy::RegionInfo& region);

  // Reads the device's locale. Throws std::invalid_argument when the language names no
  // culture (the culture then keeps its earlier value); bridge failures propagate.
  static void Initialize();
  // Back to the state before Initialize (tests).
  static void Reset();

  // The culture's two-letter language, lower-cased: "de" for "de-AT"; "iv" for the
  // invariant culture.
  static std::string TwoLetterISOLanguageName(const Utility::CultureInfo& culture);
  static bool IsCultureName(std::string_view name);
  static bool IsRegionName(std::string_view name);
};

}  // namespace Pellago::Privacy
