// The device country and its conversion table.
#include "sdk/device_region_mechanism.h"

#include <algorithm>
#include <array>

#include "framework/core/culture_info.h"
#include "platform/android/android_java.h"

namespace {

// Keys in ascending order, so a lookup is a binary search. Each value is the country's
// ISO 3166-1 alpha-2 code, except two kept as they always were: "SCG" (Serbia and Montenegro,
// no longer in the standard) reads "CS", and "TAJ" (not an ISO code; Tajikistan is "TJK")
// reads "TJ".
constexpr std::array<DeviceRegionMechanism::Entry, 126> kTable{{
    {"AFG", "AF"}, {"ALB", "AL"}, {"ARE", "AE"}, {"ARG", "AR"}, {"ARM", "AM"}, {"AUS", "AU"}, {"AUT", "AT"},
    {"AZE", "AZ"}, {"BEL", "BE"}, {"BGD", "BD"}, {"BGR", "BG"}, {"BHR", "BH"}, {"BIH", "BA"}, {"BLR", "BY"},
    {"BLZ", "BZ"}, {"BOL", "BO"}, {"BRA", "BR"}, {"BRN", "BN"}, {"CAN", "CA"}, {"CHE", "CH"}, {"CHL", "CL"},
    {"CHN", "CN"}, {"COL", "CO"}, {"CRI", "CR"}, {"CZE", "CZ"}, {"DEU", "DE"}, {"DNK", "DK"}, {"DOM", "DO"},
    {"DZA", "DZ"}, {"ECU", "EC"}, {"EGY", "EG"}, {"ESP", "ES"}, {"EST", "EE"}, {"ETH", "ET"}, {"FIN", "FI"},
    {"FRA", "FR"}, {"FRO", "FO"}, {"GBR", "GB"}, {"GEO", "GE"}, {"GRC", "GR"}, {"GRL", "GL"}, {"GTM", "GT"},
    {"HKG", "HK"}, {"HND", "HN"}, {"HRV", "HR"}, {"HUN", "HU"}, {"IDN", "ID"}, {"IND", "IN"}, {"IRL", "IE"},
    {"IRN", "IR"}, {"IRQ", "IQ"}, {"ISL", "IS"}, {"ISR", "IL"}, {"ITA", "IT"}, {"JAM", "JM"}, {"JOR", "JO"},
    {"JPN", "JP"}, {"KAZ", "KZ"}, {"KEN", "KE"}, {"KGZ", "KG"}, {"KHM", "KH"}, {"KOR", "KR"}, {"KWT", "KW"},
    {"LAO", "LA"}, {"LBN", "LB"}, {"LBY", "LY"}, {"LIE", "LI"}, {"LKA", "LK"}, {"LTU", "LT"}, {"LUX", "LU"},
    {"LVA", "LV"}, {"MAC", "MO"}, {"MAR", "MA"}, {"MCO", "MC"}, {"MDV", "MV"}, {"MEX", "MX"}, {"MKD", "MK"},
    {"MLT", "MT"}, {"MNE", "ME"}, {"MNG", "MN"}, {"MYS", "MY"}, {"NGA", "NG"}, {"NIC", "NI"}, {"NLD", "NL"},
    {"NOR", "NO"}, {"NPL", "NP"}, {"NZL", "NZ"}, {"OMN", "OM"}, {"PAK", "PK"}, {"PAN", "PA"}, {"PER", "PE"},
    {"PHL", "PH"}, {"POL", "PL"}, {"PRI", "PR"}, {"PRT", "PT"}, {"PRY", "PY"}, {"QAT", "QA"}, {"ROU", "RO"},
    {"RUS", "RU"}, {"RWA", "RW"}, {"SAU", "SA"}, {"SCG", "CS"}, {"SEN", "SN"}, {"SGP", "SG"}, {"SLV", "SV"},
    {"SRB", "RS"}, {"SVK", "SK"}, {"SVN", "SI"}, {"SWE", "SE"}, {"SYR", "SY"}, {"TAJ", "TJ"}, {"THA", "TH"},
    {"TKM", "TM"}, {"TTO", "TT"}, {"TUN", "TN"}, {"TUR", "TR"}, {"TWN", "TW"}, {"UKR", "UA"}, {"URY", "UY"},
    {"USA", "US"}, {"UZB", "UZ"}, {"VEN", "VE"}, {"VNM", "VN"}, {"YEM", "YE"}, {"ZAF", "ZA"}, {"ZWE", "ZW"},
}};

constexpr bool KeysAscend() {
  for (std::size_t i = 1; i < kTable.size(); ++i)
    if (!(kTable[i - 1].iso3 < kTable[i].iso3)) return false;
  return true;
}
static_assert(KeysAscend(), "the lookup is a binary search over the keys");

}  // namespace

std::pair<const DeviceRegionMechanism::Entry*, const DeviceRegionMechanism::Entry*> DeviceRegionMechanism::ConversionTable() {
  return {kTable.data(), kTable.data() + kTable.size()};
}

std::string DeviceRegionMechanism::ConvertISO3ToISO2(std::string_view iso3) {
  // Three characters are at most 12 bytes of UTF-8; longer text cannot upper-case to a key.
  if (iso3.size() > 12) return DefaultRegion;
  const std::string key = Pellago::Utility::CultureInfo::InvariantCulture().ToUpper(iso3);
  const auto* found = std::lower_bound(kTable.begin(), kTable.end(), key,
                                       [](const Entry& entry, const std::string& k) { return entry.iso3 < k; });
  if (found == kTable.end() || found->iso3 != key) return DefaultRegion;
  return std::string(found->iso2);
}

std::string DeviceRegionMechanism::GetDeviceLocalization() const {
  android::AndroidJavaClass utilityClass(NativeUtilityClass);
  android::AndroidJavaObject utility = utilityClass.GetStatic<android::AndroidJavaObject>("instance");
  return ConvertISO3ToISO2(utility.Call<std::string>("getISOCountry"));
}
