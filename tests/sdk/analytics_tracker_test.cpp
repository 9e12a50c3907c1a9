// The analytics tracker: which advert milestones become which analytics events, the
// connectivity rule before a failure is reported, and the tablet test.
#include "sdk/analytics_tracker.h"

#include <gtest/gtest.h>

#include "platform/android/java_runtime.h"
#include "sdk_fixture.h"

namespace sdk_test {
namespace {

class AnalyticsTrackerTest : public SdkTest {
 protected:
  AnalyticsTrackerTest() {
    // Consent is stored before the core starts, and the tracker is added once the start has
    // succeeded. It is an expectation because an ASSERT cannot be used in a constructor.
    GrantStoredConsent();
    EXPECT_TRUE(StartCore());
    tracker = engine::GameObject::Create("AnalyticsTracker")->AddComponent<AnalyticsTracker>();
  }
  // Each logged event as "name(key=value,...)", parameters in the order they were logged.
  Strings Logged() const {
    Strings out;
    for (const auto& event : plugins.analytics->Events()) {
      std::string text = event.name + "(";
      // A comma goes before each parameter but the first, giving
      // "ad(ad_location=shop,ad_type=rewarded)". std::get throws if a value is not a string, which
      // fails the test instead of printing something misleading.
      for (std::size_t i = 0; i < event.parameters.size(); ++i)
        text += (i ? "," : "") + event.parameters[i].first + "=" + std::get<std::string>(event.parameters[i].second);
      out.push_back(text + ")");
    }
    return out;
  }
  AnalyticsTracker* tracker = nullptr;
};

TEST_F(AnalyticsTrackerTest, DisplaysAndFillsOfInterstitialsAndRewardedVideosAreTrackedButNoBanners) {
  struct Case {
    const char* name;
    // Kept as a function so that the loop can count the events before the call is made.
    std::function<void()> track;
    Strings logged;
  };
  // A rewarded display gives two events, "ad" and then "ad_video"; an interstitial gives "ad"
  // alone.
  const std::vector<Case> cases = {
      {"rewarded display", [&] { tracker->TrackDisplay(AdType::rewarded, "shop"); },
       {"ad(ad_location=shop,ad_type=rewarded)", "ad_video(ad_location=shop)"}},
      {"interstitial display", [&] { tracker->TrackDisplay(AdType::interstitial, "menu"); },
       {"ad(ad_location=menu,ad_type=interstitial)"}},
      {"banner display", [&] { tracker->TrackDisplay(AdType::banner, "bottom"); }, {}},
      {"rewarded fill", [&] { tracker->TrackFill(AdType::rewarded); }, {"ad_fill(ad_type=rewarded)"}},
      {"interstitial fill", [&] { tracker->TrackFill(AdType::interstitial); }, {"ad_fill(ad_type=interstitial)"}},
      {"banner fill", [&] { tracker->TrackFill(AdType::banner); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Events pile up over the cases, so just those added after this count are compared; for a
    // banner that tail is empty.
    const std::size_t before = Logged().size();
    c.track();
    const Strings logged = Logged();
    EXPECT_EQ(Strings(logged.begin() + static_cast<std::ptrdiff_t>(before), logged.end()), c.logged);
  }
}

TEST_F(AnalyticsTrackerTest, AFailureIsReportedOnlyWhenTheProbeSucceeds) {
  struct Case {
    const char* name;
    // Shared, so that the case can still read the probe's counters after the tracker has been
    // given it.
    std::shared_ptr<ProbeDouble> probe;
    Strings logged;
    std::size_t warnings;
  };
  // A missing probe is treated like a failed one: no event and one warning.
  const std::vector<Case> cases = {
      {"online", std::make_shared<ProbeDouble>(ProbeDouble::Mode::Online), {"ad_fail(ad_location=shop,ad_type=rewarded)"}, 0},
      {"offline", std::make_shared<ProbeDouble>(ProbeDouble::Mode::Offline), {}, 1},
      {"no probe", nullptr, {}, 1},
  };
  AnalyticsTracker::SetProbeSettings({.address = "https://127.0.0.1:9/probe", .timeoutSeconds = 3.0f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalyticsTracker::SetConnectivityProbe(c.probe);
    const std::size_t before = Logged().size();
    // Clears the warnings of the previous case, so the count below belongs to this one.
    logs.Clear();
    tracker->TrackAdFail(AdType::rewarded, "shop");
    // The tracker puts off both the probe and the event, so the call itself changes nothing; the
    // Tick below carries them out.
    EXPECT_EQ(Logged().size(), before) << "nothing before the end of the frame";
    if (c.probe) {
      EXPECT_EQ(c.probe->calls, 0);
    }
    Tick();
    const Strings logged = Logged();
    EXPECT_EQ(Strings(logged.begin() + static_cast<std::ptrdiff_t>(before), logged.end()), c.logged);
    EXPECT_EQ(logs.Count("No internet connection"), c.warnings);
    if (c.probe) {
      EXPECT_EQ(c.probe->addresses, (Strings{"https://127.0.0.1:9/probe"}));
    }
  }
}

TEST_F(AnalyticsTrackerTest, AProbeThatNeverAnswersCountsAsOfflineAfterItsTimeOut) {
  // Pending leaves the probe's answers open, and the test gives them by hand through pending.
  auto probe = std::make_shared<ProbeDouble>(ProbeDouble::Mode::Pending);
  AnalyticsTracker::SetConnectivityProbe(probe);
  AnalyticsTracker::SetProbeSettings({.timeoutSeconds = 2.0f});
  tracker->TrackAdFail(AdType::interstitial, "menu");
  // A second failure starts a second probe, so that one can be answered while the other runs out
  // of time.
  tracker->TrackAdFail(AdType::interstitial, "menu");
  // Ends the frame of the two calls, which is when the probes start and fill the pending list.
  Tick(0.1);
  Tick(1.8);
  EXPECT_EQ(logs.Count("No internet connection"), 0u);
  // One probe answers late but in time; the other never does.
  probe->pending[0].TrySetResult(true);
  // Lets the tracker pick up the answer, given 1.9 s after the calls and so within the limit of
  // 2.0 s.
  Tick(0.05);
  EXPECT_EQ(plugins.analytics->EventNames(), (Strings{"ad_fail"}));
  Tick(0.1);
  EXPECT_EQ(logs.Count("No internet connection"), 0u) << "2.05 s after the probe started";
  // Brings the total since the calls to 2.15 s, which is past the limit.
  Tick(0.1);
  // One warning and not two: the probe that was answered no longer times out.
  EXPECT_EQ(logs.Count("No internet connection"), 1u);
  EXPECT_EQ(plugins.analytics->EventNames(), (Strings{"ad_fail"}));
}

TEST_F(AnalyticsTrackerTest, BannerFailuresAreNeverProbedOrTracked) {
  auto probe = std::make_shared<ProbeDouble>();
  AnalyticsTracker::SetConnectivityProbe(probe);
  tracker->TrackAdFail(AdType::banner, "bottom");
  // Probes start at the end of a frame, so without this Tick the count of 0 would prove nothing.
  Tick();
  EXPECT_EQ(probe->calls, 0);
  EXPECT_TRUE(plugins.analytics->Events().empty());
}

TEST_F(AnalyticsTrackerTest, TheScreenDiagonalDecidesWhatIsATablet) {
  struct Case {
    const char* name;
    android::DeviceDisplay display;
    bool tablet;
  };
  // The diagonal comes from each side's pixels divided by its own density. The phone is 1080/400 =
  // 2.7 by 2340/400 = 5.85 in, so 6.44 in; the uneven one is 10 by 5 in, so 11.2 in. The limit of
  // 7 in itself counts as a tablet. A density of 0 must give false, not an endless diagonal.
  const std::vector<Case> cases = {
      {"phone, 6.44 in", {.widthPixels = 1080, .heightPixels = 2340, .xdpi = 400, .ydpi = 400}, false},
      {"tablet, 9.43 in", {.widthPixels = 1600, .heightPixels = 2560, .xdpi = 320, .ydpi = 320}, true},
      // 4.2 x 5.6 in is 7 in on paper, but not in single precision; a diagonal of exactly 7
      // needs one side alone.
      {"exactly 7 in", {.widthPixels = 0, .heightPixels = 700, .xdpi = 100, .ydpi = 100}, true},
      {"just under 7 in", {.widthPixels = 0, .heightPixels = 699, .xdpi = 100, .ydpi = 100}, false},
      {"4.2 x 5.6 in", {.widthPixels = 420, .heightPixels = 560, .xdpi = 100, .ydpi = 100}, false},
      {"uneven densities", {.widthPixels = 1000, .heightPixels = 2000, .xdpi = 100, .ydpi = 400}, true},
      {"no density", {.widthPixels = 1080, .heightPixels = 2340, .xdpi = 0, .ydpi = 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The display changes between cases without a restart, so the tablet test has to read it anew
    // on each call.
    android::JavaRuntime::Instance().SetDisplay(c.display);
    EXPECT_EQ(AnalyticsTracker::_IsTablet(), c.tablet);
  }
  EXPECT_FALSE(AnalyticsTracker::IsLimitedAdTracking());
}

TEST_F(AnalyticsTrackerTest, NoTabletIsLoggedOncePerInstallAndNeverOnATablet) {
  // The tablet comes first to show that it also leaves the stored mark unset; if it set the mark,
  // the phone below would log nothing.
  android::JavaRuntime::Instance().SetDisplay({.widthPixels = 1600, .heightPixels = 2560, .xdpi = 320, .ydpi = 320});
  tracker->TrackNoTablet();
  EXPECT_TRUE(plugins.analytics->Events().empty());
  android::JavaRuntime::Instance().SetDisplay({.widthPixels = 1080, .heightPixels = 2340, .xdpi = 400, .ydpi = 400});
  tracker->TrackNoTablet();
  tracker->TrackNoTablet();
  EXPECT_EQ(plugins.analytics->EventNames(), (Strings{"no_tablet"}));
  // The mark lies in PlayerPrefs, which outlive a run of the app, so the event stays at one per
  // install.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("event_no_tablet_tracked"), 1);
}

// Uses SdkTest directly, because the constructor of AnalyticsTrackerTest would start the core and
// with it the analytics service.
TEST_F(SdkTest, TheTrackerLogsNothingWithoutTheAppServicesServiceAndABrokenBridgeMeansNoTablet) {
  // The framework never started: there is no analytics service.
  AnalyticsTracker* tracker = engine::GameObject::Create("AnalyticsTracker")->AddComponent<AnalyticsTracker>();
  AnalyticsTracker::SetConnectivityProbe(std::make_shared<ProbeDouble>());
  tracker->TrackDisplay(AdType::rewarded, "shop");
  tracker->TrackFill(AdType::rewarded);
  tracker->TrackAdFail(AdType::rewarded, "shop");
  tracker->TrackNoTablet();
  // The failure is handled at the end of the frame, so the check has to wait for it.
  Tick();
  EXPECT_TRUE(plugins.analytics->Events().empty());
  android::JavaRuntime::Instance().Reset();  // no activity, no display classes
  EXPECT_FALSE(AnalyticsTracker::_IsTablet());
}

}  // namespace
}  // namespace sdk_test
