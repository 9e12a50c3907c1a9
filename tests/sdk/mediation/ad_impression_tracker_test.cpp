// The lifetime revenue: threshold events, the stored total in the invariant culture, and the
// total across a restart whatever the process's locale.
#include "sdk/mediation/ad_impression_tracker.h"

#include <gtest/gtest.h>

#include <locale>
#include <optional>

#include "base/text.h"
#include "framework/core/culture_info.h"
#include "../sdk_fixture.h"

namespace sdk_test {
namespace {

class AdImpressionTrackerTest : public SdkTest {
 protected:
  AdImpressionTrackerTest() {
    GrantStoredConsent();
    // EXPECT is used because GoogleTest's ASSERT macros return from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(StartCore());
  }
  AdImpressionTracker* MakeTracker() {
    AdImpressionTracker* tracker = engine::GameObject::Create("AdImpressionTracker")->AddComponent<AdImpressionTracker>();
    tracker->Initialize();
    return tracker;
  }
  Strings ThresholdEvents() const {
    Strings out;
    // Keeps only names that start with the prefix, so other events the tracker or the framework
    // logs do not disturb the comparison.
    for (const std::string& name : plugins.analytics->EventNames())
      if (name.rfind("ad_revenue_over_", 0) == 0) out.push_back(name);
    return out;
  }
  static std::string Stored() { return engine::PlayerPrefs::GetString(AdImpressionTracker::LifetimeRevenueKey); }
};

TEST_F(AdImpressionTrackerTest, EachThresholdTheTotalPassesIsLoggedOnceInOrder) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    double revenue;
    Strings events;
    double total;
  };
  // A threshold is passed only when the total is above it: 0.1 + 0.1 gives 0.2, which logs 0_1 but
  // not 0_2. A new tracker has logged nothing yet, so 0.35 + 0.2 = 0.55 logs all five from 0_1 to
  // 0_5, those below the stored total included.
  const std::vector<Case> cases = {
      {"a new run over a stored total", "0.35", 0.2,
       {"ad_revenue_over_0_1", "ad_revenue_over_0_2", "ad_revenue_over_0_3", "ad_revenue_over_0_4",
        "ad_revenue_over_0_5"},
       0.35 + 0.2},
      {"equal to a threshold does not pass it", std::nullopt, 0.1, {}, 0.1},
      {"the second threshold reached exactly", "0.1", 0.1, {"ad_revenue_over_0_1"}, 0.2},
      {"a stored text that is no number counts as 0", "lots", 0.05, {}, 0.05},
      {"any number style", " 1e-1 ", 0.15, {"ad_revenue_over_0_1", "ad_revenue_over_0_2"}, 0.25},
      {"past every threshold", "2.5", 0.0,
       {"ad_revenue_over_0_1", "ad_revenue_over_0_2", "ad_revenue_over_0_3", "ad_revenue_over_0_4",
        "ad_revenue_over_0_5", "ad_revenue_over_1", "ad_revenue_over_2"},
       2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stored text has to be set or deleted before MakeTracker(), because the tracker starts
    // from it.
    if (c.stored)
      engine::PlayerPrefs::SetString(AdImpressionTracker::LifetimeRevenueKey, *c.stored);
    else
      engine::PlayerPrefs::DeleteKey(AdImpressionTracker::LifetimeRevenueKey);
    // The analytics events pile up over the rows, so only those after this position belong to the
    // current one.
    const std::size_t before = ThresholdEvents().size();
    AdImpressionTracker* tracker = MakeTracker();
    const ImpressionRecord record = {{"revenue", c.revenue}};
    tracker->TrackImpression(&record, "AppLovinMAX", c.revenue);
    const Strings events = ThresholdEvents();
    EXPECT_EQ(Strings(events.begin() + static_cast<std::ptrdiff_t>(before), events.end()), c.events);
    EXPECT_EQ(tracker->LifetimeRevenue(), c.total);
    // The comparison is exact, so the stored text must keep enough digits to give back the same
    // double.
    EXPECT_EQ(base::ParseDouble(Stored()), c.total) << Stored();
    engine::Object::DestroyImmediate(tracker->gameObject());
  }
}

TEST_F(AdImpressionTrackerTest, AThresholdPassedEarlierInTheRunIsNotLoggedAgainAndNoRecordAddsNothing) {
  AdImpressionTracker* tracker = MakeTracker();
  // The total of 0.15 passes 0.1; the next call brings it to 0.25, which passes 0.2 and must not
  // log 0.1 again.
  tracker->IncreaseLifetimeRevenue(0.15);
  tracker->IncreaseLifetimeRevenue(0.1);
  // Without a record the 5.0 is ignored; counted, it would have passed every remaining threshold.
  tracker->TrackImpression(nullptr, "AppLovinMAX", 5.0);
  EXPECT_EQ(ThresholdEvents(), (Strings{"ad_revenue_over_0_1", "ad_revenue_over_0_2"}));
  EXPECT_EQ(tracker->LifetimeRevenue(), 0.25);
}

// A process whose C++ global locale writes "," as decimal separator, and whose culture is
// German, stores and reads the total exactly as any other.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // Groups digits in threes, so output that followed this locale would read "1.234,75".
  std::string do_grouping() const override { return "\3"; }
};

TEST_F(AdImpressionTrackerTest, TheTotalSurvivesARestartInTheInvariantCultureWhateverTheLocale) {
  // The locale object takes ownership of the facet, so nothing here deletes it. The global locale
  // and the current culture are both changed, as either could affect how numbers are written.
  const std::locale previousLocale = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  const Pellago::Utility::CultureInfo previousCulture = Pellago::Utility::CultureInfo::CurrentCulture();
  Pellago::Utility::CultureInfo::SetCurrentCulture(Pellago::Utility::CultureInfo("de-DE"));

  AdImpressionTracker* tracker = MakeTracker();
  tracker->IncreaseLifetimeRevenue(0.25);
  tracker->IncreaseLifetimeRevenue(1234.5);
  // 0.25 + 1234.5 is exact in binary, so both the text and the total read back can be compared
  // without a tolerance.
  EXPECT_EQ(Stored(), "1234.75");

  RestartApplication();
  ASSERT_TRUE(StartCore());
  EXPECT_EQ(MakeTracker()->LifetimeRevenue(), 1234.75);

  Pellago::Utility::CultureInfo::SetCurrentCulture(previousCulture);
  std::locale::global(previousLocale);
}

TEST_F(AdImpressionTrackerTest, WithoutTheAppServicesTheTotalStillGrowsAndIsStored) {
  // Undoes the framework start made by the fixture's constructor.
  StopCore();
  AdImpressionTracker* tracker = MakeTracker();
  tracker->IncreaseLifetimeRevenue(0.3);
  EXPECT_EQ(Stored(), "0.3");
  // 0.3 lies above 0.1 and 0.2 but only equals the third threshold, hence 2.
  EXPECT_EQ(tracker->ActualFloor(), 2) << "the thresholds passed, without events to log";
}

}  // namespace
}  // namespace sdk_test
