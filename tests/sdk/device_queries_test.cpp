// The device queries: installed apps through the package manager, and the device's country
// through the native utility and the conversion table, checked against ISO 3166-1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/android/android_java.h"
#include "sdk/device_region_mechanism.h"
#include "sdk/whitelist_mechanism.h"
#include "sdk_fixture.h"

namespace sdk_test {
namespace {

// The standard's current countries, alpha-3 to alpha-2, as Debian's iso-codes package lists
// them (scripts/setup installs it).
std::map<std::string, std::string> Iso3166() {
  const std::filesystem::path file = "/usr/share/iso-codes/json/iso_3166-1.json";
  std::ifstream in(file);
  // A missing file gives an empty map instead of an exception; the caller's size check turns that
  // into a failure with a readable message.
  if (!in) return {};
  const nlohmann::json document = nlohmann::json::parse(in);
  std::map<std::string, std::string> codes;
  for (const auto& country : document.at("3166-1"))
    codes[country.at("alpha_3").get<std::string>()] = country.at("alpha_2").get<std::string>();
  return codes;
}

// The countries the table names, as the SDK has always listed them.
const char* const kTableKeys =
    "AFG ALB ARE ARG ARM AUS AUT AZE BEL BGD BGR BHR BIH BLR BLZ BOL BRA BRN CAN CHE CHL CHN COL CRI CZE DEU "
    "DNK DOM DZA ECU EGY ESP EST ETH FIN FRA FRO GBR GEO GRC GRL GTM HKG HND HRV HUN IDN IND IRL IRN IRQ ISL "
    "ISR ITA JAM JOR JPN KAZ KEN KGZ KHM KOR KWT LAO LBN LBY LIE LKA LTU LUX LVA MAC MAR MCO MDV MEX MKD MLT "
    "MNE MNG MYS NGA NIC NLD NOR NPL NZL OMN PAK PAN PER PHL POL PRI PRT PRY QAT ROU RUS RWA SAU SCG SEN SGP "
    "SLV SRB SVK SVN SWE SYR TAJ THA TKM TTO TUN TUR TWN UKR URY USA UZB VEN VNM YEM ZAF ZWE";

TEST(DeviceRegionTableTest, EveryKeyMapsToItsIso3166CodeButTheTwoKeptExceptions) {
  const std::map<std::string, std::string> iso = Iso3166();
  ASSERT_GT(iso.size(), 240u) << "the iso-codes package is missing";
  std::set<std::string> expectedKeys;
  std::istringstream words(kTableKeys);
  for (std::string key; words >> key;) expectedKeys.insert(key);
  // Checks the list itself: the set drops duplicates, so a key lost or repeated in the text above
  // changes the count.
  ASSERT_EQ(expectedKeys.size(), 126u);

  std::set<std::string> keys;
  const auto [begin, end] = DeviceRegionMechanism::ConversionTable();
  for (const auto* entry = begin; entry != end; ++entry) {
    const std::string key(entry->iso3), value(entry->iso2);
    SCOPED_TRACE(key);
    keys.insert(key);
    // The entry is also looked up through the function. Were a key listed twice with different
    // values, one of its entries would fail here.
    EXPECT_EQ(DeviceRegionMechanism::ConvertISO3ToISO2(key), value);
    // These two have to leave the loop body early, since the assertion below would end the test on
    // a key that the standard lacks.
    if (key == "SCG" || key == "TAJ") {
      EXPECT_FALSE(iso.contains(key)) << "not a code of the standard";
      EXPECT_EQ(value, key == "SCG" ? "CS" : "TJ");
      continue;
    }
    ASSERT_TRUE(iso.contains(key)) << "not a code of the standard";
    EXPECT_EQ(value, iso.at(key));
  }
  // Comparing whole sets catches a key added to the table as well as one removed from it.
  EXPECT_EQ(keys, expectedKeys);

  // Every other country of the standard reads "US".
  int others = 0;
  for (const auto& [iso3, iso2] : iso) {
    if (keys.contains(iso3) || iso3 == "USA") continue;
    ++others;
    EXPECT_EQ(DeviceRegionMechanism::ConvertISO3ToISO2(iso3), "US") << iso3;
  }
  // Shows that the loop had real work: of at least 241 codes, 124 are table keys, which leaves 117
  // or more.
  EXPECT_GT(others, 100);
}

TEST(DeviceRegionTableTest, CodesAreUpperCasedAndAnythingElseReadsUS) {
  // "TAJ" is the table's key, so the standard's own code for that country, "tjk", reads "US".
  // Input is upper-cased but not trimmed or shortened: "DEU " and "DEUT" do not match, and a
  // two-letter "DE" is not passed through.
  const std::pair<const char*, const char*> cases[] = {
      {"deu", "DE"}, {"DeU", "DE"}, {"SCG", "CS"}, {"TAJ", "TJ"}, {"tjk", "US"}, {"ATA", "US"},
      {"", "US"},    {"DE", "US"},  {"DEU ", "US"}, {"DEUT", "US"}, {"D\xC3\xA9U", "US"},
  };
  for (const auto& [iso3, iso2] : cases) EXPECT_EQ(DeviceRegionMechanism::ConvertISO3ToISO2(iso3), iso2) << iso3;
  // A text of 1,048,576 letters is handled like any other unknown code.
  EXPECT_EQ(DeviceRegionMechanism::ConvertISO3ToISO2(std::string(1 << 20, 'a')), "US");
}

class DeviceQueriesTest : public SdkTest {};

TEST_F(DeviceQueriesTest, TheRegionIsTheUtilitysCountryInTwoLettersAndItsFailuresReachTheCaller) {
  GrantStoredConsent();
  StartAll();
  struct Case {
    std::optional<std::string> country;
    const char* region;
  };
  // A country outside the table and no country at all both read "US"; only a failing call throws,
  // as checked further down.
  for (const Case& c : {Case{"DEU", "DE"}, Case{"fra", "FR"}, Case{"ATA", "US"}, Case{std::nullopt, "US"}}) {
    plugins.deviceUtility->SetCountry(c.country);
    EXPECT_EQ(Velkor::GetDeviceRegion(), c.region) << c.country.value_or("(none)");
    EXPECT_EQ(Velkor::Instance()->DeviceRegion()->GetDeviceLocalization(), c.region);
  }
  // Taken after the successful queries, so that any difference at the end comes from the two
  // failing ones.
  const int liveHandles = android::JavaRuntime::Instance().LiveHandles();
  plugins.deviceUtility->SetFailure("no telephony service");
  EXPECT_THROW(Velkor::GetDeviceRegion(), android::AndroidJavaException);
  // Has to follow the failure set on the utility, because once the class is gone there is nothing
  // left to fail in that way.
  android::JavaRuntime::Instance().RemoveClass(DeviceRegionMechanism::NativeUtilityClass);
  EXPECT_THROW(Velkor::GetDeviceRegion(), android::AndroidJavaException) << "no utility at all";
  EXPECT_EQ(android::JavaRuntime::Instance().LiveHandles(), liveHandles) << "every handle is released, failures included";

  // The native class is still missing at this point, so the empty answer shows that without the
  // facade the native side is not asked: the same call threw a moment ago.
  engine::Object::Destroy(Velkor::Instance()->gameObject());
  Tick();
  EXPECT_EQ(Velkor::GetDeviceRegion(), "");
}

TEST_F(DeviceQueriesTest, AnAppIsInstalledWhenThePackageManagerCanLaunchIt) {
  GrantStoredConsent();
  StartAll();
  WhitelistMechanism* whitelist = WhitelistMechanism::instance.Get();
  ASSERT_NE(whitelist, nullptr);
  android::JavaRuntime& runtime = android::JavaRuntime::Instance();
  const int liveHandles = runtime.LiveHandles();
  runtime.InstallPackage("com.example.installed");
  EXPECT_TRUE(whitelist->HasApp("com.example.installed"));
  EXPECT_FALSE(whitelist->HasApp("com.example.absent"));
  EXPECT_FALSE(whitelist->HasApp(""));
  EXPECT_EQ(runtime.LiveHandles(), liveHandles);

  // The package stays installed, so false now comes from the failure alone. The bridge is broken
  // at two depths, first the package manager and then the player class, and the handle count must
  // hold after both.
  runtime.RemoveClass("android.content.pm.PackageManager");
  EXPECT_FALSE(whitelist->HasApp("com.example.installed")) << "a bridge failure answers false";
  runtime.RemoveClass(std::string(android::kPlayerClassName));
  EXPECT_FALSE(whitelist->HasApp("com.example.installed"));
  EXPECT_EQ(runtime.LiveHandles(), liveHandles);
}

TEST_F(DeviceQueriesTest, TheSocialAppsAreAskedForInOrderUntilOneIsFound) {
  GrantStoredConsent();
  StartAll();
  WhitelistMechanism* whitelist = WhitelistMechanism::instance.Get();
  android::JavaRuntime& runtime = android::JavaRuntime::Instance();
  // Each question asks the player class for the activity once.
  auto questions = [&] { return runtime.HandlesCreated(android::kPlayerClassName); };
  // One more app installed each time, from the last one asked for to the first.
  struct Case {
    const char* installed;  // nullptr: none
    bool found;
    int asked;
  };
  // Installed packages stay for the following rows, so the order matters. With only katana present
  // all four apps are asked for; by the last row all four are installed and the first question,
  // for orca, already succeeds.
  for (const Case& c : {Case{nullptr, false, 4}, Case{"com.facebook.katana", true, 4}, Case{"com.facebook.lite", true, 3},
                        Case{"com.facebook.mlite", true, 2}, Case{"com.facebook.orca", true, 1}}) {
    SCOPED_TRACE(c.installed != nullptr ? c.installed : "none");
    if (c.installed != nullptr) runtime.InstallPackage(c.installed);
    const int before = questions();
    EXPECT_EQ(whitelist->IsFbInstalled(), c.found);
    EXPECT_EQ(questions() - before, c.asked);
  }
}

}  // namespace
}  // namespace sdk_test
