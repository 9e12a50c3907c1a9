// The banner mechanism: rotation over mediation and cross-promotion on the real-time clock,
// the hand-off around full-screen adverts, the queued early banner, the held cross-promotion
// banner's lifetime, and its remote settings.
#include "sdk/mediation/banner_mechanism.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/text.h"

#include "mechanism_fixture.h"

namespace sdk_test {
namespace {

// Exercises the banner rotation with a fake facade, provider and cross-promotion source that write
// their calls to one shared log. A test sets the remote values, builds the mechanism, shows a
// banner and moves the clock in steps; it then reads the log, often from a remembered position so
// that earlier entries do not count. The values are read again when a banner is shown, so a test
// can change them between a hide and the next show. BannerOnScreen and Instance are static, so
// tests that build several mechanisms in a row destroy each one before making the next.
class BannerMechanismTest : public MechanismTest {
 protected:
  // The interval picks the source of a turn: "0" gives mediation only, "1" cross-promotion at
  // every turn, and "2" alternates, beginning with cross-promotion. A cross-promotion banner is
  // made available here, so a test that wants none must take it away after this call.
  BannerMechanism* MakeWith(const char* interval, const char* refresh = "20") {
    facade->parameters["TavikBannerInterval"] = interval;
    facade->parameters["BannerRefreshTime"] = refresh;
    crossPromo->available[AdUnit::Banner] = true;
    BannerMechanism* m = MakeBanner();
    m->SetAdsProvider(provider);
    return m;
  }
  // The displays since log entry `from`: "M" for a mediation banner, the ad's name for a
  // cross-promotion one, "-" when the banner goes (hidden for a full-screen advert).
  struct Display {
    double at;
    std::string what;
  };
  void Watch(double seconds, std::vector<Display>& displays, std::size_t& from, double step = 0.25) {
    // The small margin stops rounding in the sum from adding a frame: ten steps of 0.1 add up to
    // slightly less than 1.0.
    for (double t = 0; t < seconds - 1e-9; t += step) {
      Tick(step);
      Collect(displays, from);
    }
  }
  // Entries get the time of this call, not the time they were logged, so it must run right after a
  // frame or an action. Moving the position to the end of the log keeps an entry from being
  // collected twice.
  void Collect(std::vector<Display>& displays, std::size_t& from) {
    const double now = engine::Time::realtimeSinceStartupAsDouble();
    for (const std::string& e : LogFrom(from)) {
      if (e == "provider.ShowBanner") displays.push_back({now, "M"});
      // "cpBanner1.Show" becomes "cpBanner1", while "cpBanner1.Shown" and "cpBanner1.Hide" do not
      // match. The length check comes first because the subtraction would wrap around on a shorter
      // entry.
      if (e.rfind("cpBanner", 0) == 0 && e.size() > 5 && e.substr(e.size() - 5) == ".Show")
        displays.push_back({now, e.substr(0, e.size() - 5)});
    }
    from = log->size();
  }
};

TEST_F(BannerMechanismTest, NothingBeforeAdInitialisationStarted) {
  facade->initializationComplete = false;
  BannerMechanism* m = MakeWith("0");
  logs.Clear();
  m->ShowBanner();
  Tick(2.0);
  EXPECT_TRUE(Only("provider.").empty());
  EXPECT_FALSE(m->BannerShouldBeShowed());
  std::size_t lines = 0;
  // Counting matching lines, and expecting one, checks that the reason is logged and that it is
  // not repeated during the 2 s.
  for (const std::string& line : logs.Texts(engine::LogType::Log))
    lines += line.find("Why no ad: banner: ad initialisation not started") != std::string::npos;
  EXPECT_EQ(lines, 1u);
}

TEST_F(BannerMechanismTest, AShowBeforeTheProviderExistsIsShownWithinASecondOfIt) {
  facade->parameters["TavikBannerInterval"] = "0";
  // Built without MakeWith, which would hand over the provider at once; here the show has to come
  // first.
  BannerMechanism* m = MakeBanner();
  m->ShowBanner();
  m->ShowBanner();  // queued once
  EXPECT_TRUE(m->BannerQueued());
  for (int i = 0; i < 30; ++i) Tick(0.1);
  EXPECT_TRUE(Only("provider.").empty());
  m->SetAdsProvider(provider);
  const double setAt = engine::Time::realtimeSinceStartupAsDouble();
  while (Only("provider.ShowBanner").empty() && engine::Time::realtimeSinceStartupAsDouble() - setAt < 2.0) Tick(0.05);
  EXPECT_EQ(Only("provider.ShowBanner").size(), 1u);
  // The queue may take up to a second to notice the provider, and the loop sees the result at most
  // one 0.05 s step later.
  EXPECT_LE(engine::Time::realtimeSinceStartupAsDouble() - setAt, 1.0 + 0.05);
  EXPECT_FALSE(m->BannerQueued());
  EXPECT_EQ(m->Count(), 0) << "the queued show is not counted as a display";
  EXPECT_FALSE(BannerMechanism::BannerOnScreen());
}

TEST_F(BannerMechanismTest, WithIntervalZeroOnlyMediationShowsAndTheRotationNeverReloads) {
  BannerMechanism* m = MakeWith("0");
  m->ShowBanner();
  std::vector<Display> displays;
  std::size_t from = 0;
  Collect(displays, from);
  // Three refresh periods of 20 s pass in this time, so a rotation that reloaded the mediation
  // banner would add displays.
  Watch(65.0, displays, from, 0.5);
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_EQ(displays[0].what, "M");
  EXPECT_TRUE(Only("cp.").empty());
  EXPECT_EQ(m->Count(), 1);
}

// Interval 2, refresh 20: cross-promotion for 20 s, mediation for 20 s, and so on; a
// rewarded video in the middle of a mediation display takes the banner away, and when it
// ends the banner comes back with the next display of the rotation.
TEST_F(BannerMechanismTest, TheRotationAlternatesBothSourcesAroundAFullScreenAdvert) {
  BannerMechanism* m = MakeWith("2");
  std::vector<Display> displays;
  std::size_t from = 0;
  m->ShowBanner();
  crossPromo->Last()->Shown();
  Collect(displays, from);
  Watch(25.0, displays, from);  // t = 25: the mediation banner is up since t = 20
  ASSERT_EQ(displays.size(), 2u);

  m->FullscreenAdShowed();
  EXPECT_FALSE(BannerMechanism::BannerOnScreen());
  EXPECT_TRUE(m->BannerShouldBeShowed()) << "it comes back afterwards";
  Watch(5.0, displays, from);
  EXPECT_EQ(displays.size(), 2u) << "no banner during the full-screen advert";
  facade->videoSuccess();  // the advert ended with its reward
  // Collected before another frame runs, so the returning banner is stamped 30 and must have been
  // put up by the end event itself.
  Collect(displays, from);
  // The period starts afresh when the banner returns at 30 s, which puts the next turns at 50.25
  // and 70.5; watching until 71 s just includes the last.
  Watch(41.0, displays, from);

  // A rotation comes in the first frame (of 0.25 s) past its period.
  const std::vector<std::pair<double, std::string>> expected = {
      {0, "cpBanner1"}, {20.25, "M"}, {30, "cpBanner2"}, {50.25, "M"}, {70.5, "cpBanner3"}};
  ASSERT_EQ(displays.size(), expected.size()) << [&] {
    std::string text;
    for (const Display& d : displays) text += base::ToText(d.at) + ":" + d.what + " ";
    return text;
  }();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(displays[i].at, expected[i].first, 0.01);
    EXPECT_EQ(displays[i].what, expected[i].second);
  }
  // The first banner was up from 0 to 20.25 s, just over the 20 s period.
  EXPECT_TRUE(Only("cpBanner1.Destroy").size() == 1) << "on screen longer than one period: destroyed";
  EXPECT_TRUE(onMainThread);
}

TEST_F(BannerMechanismTest, AFullScreenAdvertsEndBringsTheBannerBackUnlessTheGameHidIt) {
  struct Case {
    const char* name;
    std::function<void(FakeFacade&)> end;
  };
  const std::vector<Case> cases = {
      {"interstitial closed", [](FakeFacade& f) { f.interstitialClose(); }},
      {"interstitial failed", [](FakeFacade& f) { f.interstitialFail(); }},
      {"video cancelled", [](FakeFacade& f) { f.videoCancel(); }},
      {"video failed", [](FakeFacade& f) { f.videoFail(); }},
      {"video rewarded", [](FakeFacade& f) { f.videoSuccess(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool hiddenByGame : {false, true}) {
      SCOPED_TRACE(hiddenByGame);
      BannerMechanism* m = MakeWith("0");
      m->ShowBanner();
      m->FullscreenAdShowed();
      m->ShowBanner();
      EXPECT_FALSE(BannerMechanism::BannerOnScreen()) << "not while the advert is on screen";
      // Hiding during the advert changes nothing on screen at that moment, but it must cancel the
      // return that the end event would otherwise bring.
      if (hiddenByGame) m->HideBanner(true);
      c.end(*facade);
      EXPECT_EQ(BannerMechanism::BannerOnScreen(), !hiddenByGame);
      EXPECT_FALSE(m->InterstitialOnScreen());
      // Destroyed before the next pass, so that an old mechanism cannot react to the facade's next
      // event or leave its state behind.
      engine::Object::DestroyImmediate(m->gameObject());
    }
  }
}

TEST_F(BannerMechanismTest, TheRefreshPeriodAndIntervalReadTheirRemoteValues) {
  struct Case {
    const char* refresh;
    const char* interval;
    float period;
    std::int32_t readInterval;
    std::string warning;
  };
  // A missing or zero period falls back to 20 s, and an unreadable interval to 0, which means
  // mediation only. Only text that is not a number gives a warning.
  const std::vector<Case> cases = {
      {"", "", 20.0f, 0, ""},
      {"0", "3", 20.0f, 3, ""},
      {"12.5", "1", 12.5f, 1, ""},
      {"abc", "", 20.0f, 0, "tavik banner time refresh parse error: 'abc' is not a decimal number"},
      {"7", "two", 7.0f, 0, "jes banner config parse error: 'two' is not a decimal integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.refresh) + " / " + c.interval);
    BannerMechanism* m = MakeWith(c.interval, c.refresh);
    logs.Clear();
    m->ShowBanner();
    EXPECT_EQ(m->RefreshTimer(), c.period);
    EXPECT_EQ(m->Interval(), c.readInterval);
    EXPECT_EQ(logs.Count(c.warning), c.warning.empty() ? 0u : 1u);
    engine::Object::DestroyImmediate(m->gameObject());
  }
  // An unreadable period keeps the one read before.
  BannerMechanism* m = MakeWith("0", "9");
  m->ShowBanner();
  facade->parameters["BannerRefreshTime"] = "soon";
  // Hiding and showing again makes the mechanism read the period once more. The result is 9, the
  // last good value, and not the default of 20.
  m->HideBanner(true);
  m->ShowBanner();
  EXPECT_EQ(m->RefreshTimer(), 9.0f);
}

TEST_F(BannerMechanismTest, ACrossPromotionBannerIsKeptUntilItWasOnScreenLongerThanOnePeriod) {
  BannerMechanism* m = MakeWith("1");
  m->ShowBanner();
  Tick(12.0);
  m->HideBanner(true);
  EXPECT_EQ(Only("cpBanner1."), (Strings{"cpBanner1.Show", "cpBanner1.Hide"}));
  m->ShowBanner();
  // Time on screen adds up across shows: 12 s is less than the 20 s period, so the first hide
  // keeps the banner, but 24 s exceeds it and the second hide destroys it. Both shows use one
  // GetAd call.
  Tick(12.0);
  m->HideBanner(true);
  // The show hides what is held before it puts it up again.
  EXPECT_EQ(Only("cpBanner1."), (Strings{"cpBanner1.Show", "cpBanner1.Hide", "cpBanner1.Hide", "cpBanner1.Show",
                                        "cpBanner1.Destroy"}));
  EXPECT_EQ(m->TavikBannerTime(), 0.0f);
  EXPECT_EQ(Only("cp.GetAd").size(), 1u);
  m->ShowBanner();
  EXPECT_EQ(Only("cp.GetAd").size(), 2u) << "a fresh one at the next cross-promotion turn";
  EXPECT_EQ(Only("cpBanner2."), Strings{"cpBanner2.Show"});
}

TEST_F(BannerMechanismTest, ATurnWithoutACrossPromotionBannerShowsNothingUntilTheNextRotation) {
  BannerMechanism* m = MakeWith("2");
  crossPromo->available[AdUnit::Banner] = false;
  logs.Clear();
  m->ShowBanner();
  EXPECT_TRUE(Only("provider.ShowBanner").empty());
  EXPECT_EQ(m->Count(), 1) << "the turn counts as a display";
  EXPECT_TRUE(BannerMechanism::BannerOnScreen());
  std::size_t lines = 0;
  for (const std::string& line : logs.Texts(engine::LogType::Log))
    lines += line.find("Why no ad: banner: pacing interval (TavikBannerInterval = 2") != std::string::npos;
  EXPECT_EQ(lines, 1u);
  // 41 frames of 0.5 s make 20.5 s, just past one period, so exactly one rotation happens and its
  // turn belongs to mediation.
  for (int i = 0; i < 41; ++i) Tick(0.5);
  EXPECT_EQ(Only("provider.ShowBanner").size(), 1u) << "the mediation display of the next period";
}

TEST_F(BannerMechanismTest, TheMediationBannerGivesWayWhileACrossPromotionBannerIsUp) {
  BannerMechanism* m = MakeWith("1");
  m->ShowBanner();
  const std::size_t from = log->size();
  // Raised by hand to act as a provider about to show its banner during a cross-promotion display;
  // the mechanism must answer by hiding it.
  provider->BannerShowEvent();  // the provider is about to show its banner
  EXPECT_EQ(Only("provider.", from), Strings{"provider.HideBanner"});
  m->HideBanner(true);
  facade->parameters["TavikBannerInterval"] = "0";
  m->ShowBanner();
  const std::size_t later = log->size();
  provider->BannerShowEvent();
  EXPECT_TRUE(Only("provider.HideBanner", later).empty()) << "a mediation display is left alone";
}

// The held banner's Shown raises BannerShown on the main thread while the banner is
// displayed, and no longer once it is hidden.
TEST_F(BannerMechanismTest, ACrossPromotionBannerShownOnAnotherThreadIsAnnouncedOnTheMainThreadThread) {
  BannerMechanism* m = MakeWith("1");
  m->ShowBanner();
  IAd* banner = crossPromo->Last();
  // Joining first means the callback has finished before the frames run, so its announcement can
  // only be waiting for the main thread.
  std::thread([banner] { banner->Shown(); }).join();
  Ticks(2);
  EXPECT_EQ(Only("banner."), Strings{"banner.Shown"});
  EXPECT_TRUE(onMainThread);
  m->HideBanner(true);
  // The banner was up for far less than a period, so the hide kept it and the pointer is still
  // valid. The log must still hold the one earlier announcement and no second.
  banner->Shown();
  Ticks(2);
  EXPECT_EQ(Only("banner."), Strings{"banner.Shown"});
}

TEST_F(BannerMechanismTest, TheInstanceIsTheLiveMechanism) {
  EXPECT_EQ(BannerMechanism::Instance(), nullptr);
  BannerMechanism* m = MakeWith("0");
  EXPECT_EQ(BannerMechanism::Instance(), m);
  EXPECT_EQ(&m->BannerShowedEvent(), &m->BannerShown);
  // Destroying the object has to clear the static instance and the on-screen flag, or later
  // callers would see a mechanism that is gone.
  engine::Object::DestroyImmediate(m->gameObject());
  EXPECT_EQ(BannerMechanism::Instance(), nullptr);
  EXPECT_FALSE(BannerMechanism::BannerOnScreen());
}

}  // namespace
}  // namespace sdk_test
