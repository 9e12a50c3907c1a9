// SystemLocaleProvider.
#include "framework/privacy/system_locale_provider.h"

#include <cctype>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/android/android_java.h"

namespace Pellago::Privacy {

namespace {

// Guards both optionals below. It is held for one access at a time, so a reader running alongside
// Initialize can see the new region with the old culture.
std::mutex g_mutex;
std::optional<Utility::CultureInfo> g_culture;
std::optional<RegionInfo> g_region;

// True for empty text, so callers check the length first. The cast matters because the ctype tests
// are undefined for negative char values.
bool AllOf(std::string_view text, int (*test)(int)) {
  for (char c : text)
    if (!test(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// Culture "de-at" gives "AT"; plain "de" has no dash and gives "US", as does a part after the dash
// that is no region name.
RegionInfo RegionInfo::CurrentRegion() {
  const std::string name = Utility::CultureInfo::CurrentCulture().Name();
  std::size_t dash = name.find('-');
  if (dash != std::string::npos && SystemLocaleProvider::IsRegionName(name.substr(dash + 1)))
    return {Upper(name.substr(dash + 1))};
  return {"US"};
}

Utility::CultureInfo SystemLocaleProvider::CultureInfo() {
  std::lock_guard lock(g_mutex);
  return g_culture ? *g_culture : Utility::CultureInfo::InvariantCulture();
}

void SystemLocaleProvider::SetCultureInfo(const Utility::CultureInfo& culture) {
  std::lock_guard lock(g_mutex);
  g_culture = culture;
}

RegionInfo SystemLocaleProvider::RegionInfo() {
  {
    std::lock_guard lock(g_mutex);
    if (g_region) return *g_region;
  }
  // Computed on each call and not stored, so until a region is set the answer follows the
  // process's current culture.
  return Privacy::RegionInfo::CurrentRegion();
}

void SystemLocaleProvider::SetRegionInfo(const Privacy::RegionInfo& region) {
  std::lock_guard lock(g_mutex);
  g_region = region;
}

void SystemLocaleProvider::Reset() {
  std::lock_guard lock(g_mutex);
  g_culture.reset();
  g_region.reset();
}

bool SystemLocaleProvider::IsRegionName(std::string_view name) {
  return (name.size() == 2 && AllOf(name, &isalpha)) || (name.size() == 3 && AllOf(name, &isdigit));
}

bool SystemLocaleProvider::IsCultureName(std::string_view name) {
  std::size_t dash = name.find('-');
  // Without a dash the count is npos, which takes the whole name as the language.
  std::string_view language = name.substr(0, dash);
  if (language.size() < 2 || language.size() > 3 || !AllOf(language, &isalpha)) return false;
  return dash == std::string_view::npos || IsRegionName(name.substr(dash + 1));
}

std::string SystemLocaleProvider::TwoLetterISOLanguageName(const Utility::CultureInfo& culture) {
  if (culture.IsInvariant()) return "iv";
  // Only the part before the dash is kept, whatever its length: "fil-PH" gives "fil".
  std::string language = culture.Name().substr(0, culture.Name().find('-'));
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return language;
}

void SystemLocaleProvider::Initialize() {
  // The handles are released on every path, the failing ones included.
  android::AndroidJavaClass localeClass("java.util.Locale");
  android::AndroidJavaObject locale = localeClass.CallStatic<android::AndroidJavaObject>("getDefault");
  if (locale.IsNull()) {
    SetCultureInfo(Utility::CultureInfo::CurrentCulture());
    SetRegionInfo(Privacy::RegionInfo::CurrentRegion());
    return;
  }
  std::string country = locale.Call<std::string>("getCountry");
  // An empty country fails the name test and falls back to the current region. The region is
  // stored before the language is checked, so it stays set even when the throw below is reached.
  SetRegionInfo(IsRegionName(country) ? Privacy::RegionInfo{Upper(country)} : Privacy::RegionInfo::CurrentRegion());

  std::string language = locale.Call<std::string>("getLanguage");
  // With language "de" and no country this is "de-", which is refused because the region part is
  // empty; the next branch then accepts "de" alone. An empty language fails both tests and throws.
  std::string full = language + "-" + country;
  if (IsCultureName(full)) {
    SetCultureInfo(Utility::CultureInfo(full));
  } else if (IsCultureName(language)) {
    SetCultureInfo(Utility::CultureInfo(language));
  } else {
    throw std::invalid_argument("Culture is not supported. (Parameter 'name')\n" + language +
                                " is an invalid culture identifier.");
  }
}

}  // namespace Pellago::Privacy
