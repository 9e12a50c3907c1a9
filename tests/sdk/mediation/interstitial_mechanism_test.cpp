// Interstitial pacing between mediation and cross-promotion, the outcomes of both kinds, the
// banner around a cross-promotion interstitial, and the "why no ad" lines.
#include "sdk/mediation/interstitial_mechanism.h"

#include <gtest/gtest.h>

#include <thread>

#include "framework/adapters/i_firebase_remote_config_service.h"
#include "mechanism_fixture.h"

namespace sdk_test {
namespace {

// Drives one interstitial mechanism through whole shows and checks who was asked, what was
// reported and in which order. A test puts parameters in the fake facade, makes the mechanism, has
// it read its configuration and asks for a show. It then raises the provider's or the fake ad's
// events by hand, because the fakes never finish an interstitial themselves. Requests and reported
// outcomes land in one shared log, so tests remember its length first and read only what came
// after. Cross-promotion ends and failures are reported a frame later, so a tick must run before
// they can be checked.
class InterstitialMechanismTest : public MechanismTest {
 protected:
  // Shows one interstitial and completes it as its kind would; returns "M", "CP" or "fail".
  std::string ShowOne(InterstitialMechanism& m) {
    // The log grows for the whole test, so this position separates this show's requests from those
    // of earlier shows.
    const std::size_t from = log->size();
    m.ShowInterstitial("menu");
    // LogFrom returns a copy, and the loop needs one: the events raised inside it append to the
    // log, which could invalidate iterators into the log itself.
    const Strings asked = LogFrom(from);
    // Stays "fail" when neither the provider nor a cross-promotion ad was asked to show.
    std::string kind = "fail";
    for (const std::string& e : asked) {
      if (e == "provider.ShowAdWithLocation(menu)") {
        kind = "M";
        provider->InterstitialDisplayEvent("menu");
        provider->EndOfAdEvent();
      } else if (e.size() > 5 && e.substr(e.size() - 5) == ".Show") {
        // The size test comes first because size() - 5 is unsigned and would wrap for shorter
        // entries. "cpInterstitial1.Show" has 20 characters, so substr(15) gives ".Show" whatever
        // the ad's number is.
        kind = "CP";
        crossPromo->Last()->Shown();
        crossPromo->Last()->Hidden();
      }
    }
    // Lets an outcome that waits for the next frame arrive, so the following show starts with the
    // previous one finished.
    Tick(0.0);
    return kind;
  }
  // The shows run on the same mechanism because its counter carries over from one to the next, and
  // that is what produces the pattern.
  std::vector<std::string> Run(InterstitialMechanism& m, int shows) {
    std::vector<std::string> kinds;
    for (int i = 0; i < shows; ++i) kinds.push_back(ShowOne(m));
    return kinds;
  }
};

TEST_F(InterstitialMechanismTest, TheIntervalPacesMediationAndCrossPromotion) {
  // The length of kinds also sets how many shows are run, and counter is NormalAdsCounter() after
  // the last of them.
  struct Case {
    const char* interval;
    bool mediation;
    bool crossPromotion;
    std::vector<std::string> kinds;
    int counter;
  };
  // A mediation show raises the counter and a cross-promotion show resets it. With interval 2 it
  // goes M (1), CP (0), M (1), CP (0); with 3, two M come before each CP. Without cross-promotion,
  // interval 2 gives four M and leaves 4. Zero and "abc" set no pace, so mediation keeps every
  // turn while it is ready; at zero cross-promotion still fills in when it is not. A negative
  // interval rules out even that.
  const std::vector<Case> cases = {
      {"2", true, true, {"M", "CP", "M", "CP"}, 0},
      {"3", true, true, {"M", "M", "CP", "M", "M", "CP"}, 0},
      {"1", true, true, {"CP", "CP", "CP"}, 0},
      {"0", true, true, {"M", "M", "M"}, 3},
      {"", true, true, {"M", "M"}, 2},
      {"abc", true, true, {"M", "M"}, 2},
      {"2", true, false, {"M", "M", "M", "M"}, 4},
      {"0", false, true, {"CP", "CP"}, 0},
      {"-1", true, true, {"M", "M", "M"}, 3},
      {"-1", false, true, {"fail"}, 0},
      {"0", false, false, {"fail"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("interval '") + c.interval + "', mediation " + (c.mediation ? "ready" : "not ready") +
                 ", cross-promotion " + (c.crossPromotion ? "available" : "not available"));
    facade->parameters["TavikInterstitialInterval"] = c.interval;
    provider->interstitialReady = c.mediation;
    crossPromo->available[AdUnit::Interstitial] = c.crossPromotion;
    InterstitialMechanism* m = MakeInterstitials();
    m->SetAdsProvider(provider);
    // Comes after the parameters are set, so that the mechanism works with this case's interval.
    m->GetConfiguration();
    const std::size_t from = log->size();
    EXPECT_EQ(Run(*m, static_cast<int>(c.kinds.size())), c.kinds);
    EXPECT_EQ(m->NormalAdsCounter(), c.counter);
    // Cross-promotion is available in both "-1" cases, so the missing request shows that the
    // interval held it back, not a lack of ads.
    if (std::string(c.interval) == "-1") {
      EXPECT_TRUE(Only("cp.GetAd", from).empty()) << "never asked";
    }
    // The provider is shared by all cases, so each mechanism is removed before the next one is
    // attached to it.
    engine::Object::DestroyImmediate(m->gameObject());
  }
}

TEST_F(InterstitialMechanismTest, ACrossPromotionAdAvailableAtLastTakesTheTurnAndResetsTheCounter) {
  facade->parameters["TavikInterstitialInterval"] = "2";
  provider->interstitialReady = true;
  InterstitialMechanism* m = MakeInterstitials();
  m->SetAdsProvider(provider);
  m->GetConfiguration();
  // Three mediation shows take the counter to 3, past the interval of 2. The turn must therefore
  // stay due once the interval has been reached; an exact match would miss it.
  EXPECT_EQ(Run(*m, 3), (std::vector<std::string>{"M", "M", "M"}));
  crossPromo->available[AdUnit::Interstitial] = true;
  // The overdue turn is taken once, not repeated: the reset to 0 gives one M before the next CP.
  EXPECT_EQ(Run(*m, 3), (std::vector<std::string>{"CP", "M", "CP"}));
}

TEST_F(InterstitialMechanismTest, CrossPromotionFirstIsShownButNotReportedReadyUnlessPossibleFirst) {
  for (const char* possibleFirst : {"", "TRUE"}) {
    SCOPED_TRACE(possibleFirst);
    facade->parameters["CpInterstitialPossibleFirst"] = possibleFirst;
    crossPromo->available[AdUnit::Interstitial] = true;
    InterstitialMechanism* m = MakeInterstitials();
    m->SetAdsProvider(provider);
    m->GetConfiguration();
    // The provider's interstitialReady is still false here, so a positive answer can only come
    // from cross-promotion.
    EXPECT_EQ(m->IsInterstitialReady("menu"), std::string(possibleFirst) == "TRUE");
    EXPECT_EQ(ShowOne(*m), "CP") << "the fallback shows it anyway";
    engine::Object::DestroyImmediate(m->gameObject());
  }
}

TEST_F(InterstitialMechanismTest, NothingToShowFailsOneFrameLaterAndSaysWhy) {
  struct Case {
    const char* name;
    bool withProvider;
    const char* interval;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"no provider", false, "0", "Why no ad: interstitial 'menu': provider missing; cross-promotion not available"},
      {"not ready", true, "0", "Why no ad: interstitial 'menu': not ready; cross-promotion not available"},
      {"cross-promotion off", true, "-1",
       "Why no ad: interstitial 'menu': not ready; negative interval (TavikInterstitialInterval = -1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    facade->parameters["TavikInterstitialInterval"] = c.interval;
    InterstitialMechanism* m = MakeInterstitials();
    if (c.withProvider) m->SetAdsProvider(provider);
    m->GetConfiguration();
    // Drops the lines logged during setup, so that the count below covers this request alone.
    logs.Clear();
    const std::size_t from = log->size();
    m->ShowInterstitial("menu");
    // The caller gets control back from ShowInterstitial before it hears of the failure.
    EXPECT_TRUE(Only("interstitial.", from).empty()) << "not at once";
    Tick(0.0);
    EXPECT_EQ(Only("interstitial.", from), Strings{"interstitial.Fail"});
    std::size_t lines = 0;
    // Each matching line adds 1. The text is searched for anywhere in the line, so a prefix does
    // not matter, but a reason logged twice would fail the test.
    for (const std::string& line : logs.Texts(engine::LogType::Log)) lines += line.find(c.why) != std::string::npos;
    EXPECT_EQ(lines, 1u) << c.why;
    engine::Object::DestroyImmediate(m->gameObject());
  }
}

TEST_F(InterstitialMechanismTest, ACrossPromotionInterstitialHidesTheBannerAndBringsItBackBeforeItsClose) {
  BannerMechanism* banner = MakeBanner();
  banner->SetAdsProvider(provider);
  // FakeProvider raises its show event inside ShowBanner, so the banner counts as on screen
  // without a frame in between.
  banner->ShowBanner();
  ASSERT_TRUE(BannerMechanism::BannerOnScreen());
  facade->parameters["TavikInterstitialInterval"] = "1";
  crossPromo->available[AdUnit::Interstitial] = true;
  InterstitialMechanism* m = MakeInterstitials();
  m->SetAdsProvider(provider);
  m->GetConfiguration();

  const std::size_t from = log->size();
  m->ShowInterstitial("menu");
  crossPromo->Last()->Shown();
  EXPECT_FALSE(BannerMechanism::BannerOnScreen());
  crossPromo->Last()->Hidden();
  EXPECT_TRUE(Only("interstitial.", from) == Strings{"interstitial.Display(menu)"}) << "the close comes a frame later";
  Tick(0.0);
  EXPECT_EQ(Only("facade.", from), (Strings{"facade.HideBanner", "facade.ShowBanner"}));
  // Both searches below must run over this one copy, since iterators from two LogFrom calls would
  // belong to different vectors and could not be compared.
  const Strings after = LogFrom(from);
  const auto shown = std::find(after.begin(), after.end(), "facade.ShowBanner");
  const auto closed = std::find(after.begin(), after.end(), "interstitial.Close");
  EXPECT_LT(shown, closed) << "the banner is back before the close is reported";
  EXPECT_TRUE(BannerMechanism::BannerOnScreen());
  // The cast holds because FakeCrossPromo makes a FakeAd for interstitials, and its handedOut list
  // keeps the ad alive after the mechanism lets go of it.
  EXPECT_TRUE(static_cast<FakeAd*>(crossPromo->Last())->destroyed);
}

TEST_F(InterstitialMechanismTest, ACrossPromotionInterstitialEndsOnceWhateverItsEventsSay) {
  struct Case {
    const char* name;
    std::vector<std::string> events;
    Strings heard;
  };
  const std::vector<Case> cases = {
      {"hidden twice", {"Shown", "Hidden", "Hidden"}, {"interstitial.Display(menu)", "interstitial.Close"}},
      {"failed after hidden", {"Shown", "Hidden", "ShowFailed"}, {"interstitial.Display(menu)", "interstitial.Close"}},
      {"shown twice", {"Shown", "Shown", "Clicked", "Hidden"},
       {"interstitial.Display(menu)", "interstitial.Click", "interstitial.Close"}},
      {"failed", {"ShowFailed", "Hidden"}, {"interstitial.Fail"}},
  };
  facade->parameters["TavikInterstitialInterval"] = "1";
  crossPromo->available[AdUnit::Interstitial] = true;
  // One mechanism serves all the cases, so each also shows that the previous ending left it able
  // to show again.
  InterstitialMechanism* m = MakeInterstitials();
  m->GetConfiguration();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t from = log->size();
    m->ShowInterstitial("menu");
    IAd* ad = crossPromo->Last();
    // The events are raised with no frame between them, so the repeated ones arrive while the
    // first ending is still waiting to be reported.
    for (const std::string& e : c.events) {
      if (e == "Shown") ad->Shown();
      if (e == "Hidden") ad->Hidden();
      if (e == "ShowFailed") ad->ShowFailed();
      if (e == "Clicked") ad->Clicked();
    }
    Tick(0.0);
    // A second frame would bring out an extra ending that was queued behind the first.
    Tick(0.0);
    EXPECT_EQ(Only("interstitial.", from), c.heard);
    EXPECT_FALSE(m->HoldsCpInterstitial()) << "destroyed after its end";
  }
}

// A cross-promotion ad's events raised on another thread reach the game on the main thread,
// in the ad's order.
TEST_F(InterstitialMechanismTest, CrossPromotionEventsFromAnotherThreadArriveOnTheMainThreadInOrderThread) {
  facade->parameters["TavikInterstitialInterval"] = "1";
  crossPromo->available[AdUnit::Interstitial] = true;
  InterstitialMechanism* m = MakeInterstitials();
  m->GetConfiguration();
  const std::size_t from = log->size();
  m->ShowInterstitial("menu");
  // Fetched before the thread starts, so the thread touches only the ad and not the fake's list.
  IAd* ad = crossPromo->Last();
  std::thread plugin([ad] {
    ad->Shown();
    ad->Clicked();
    ad->Hidden();
    ad->Hidden();
  });
  // Joining first means the ad has raised everything before a frame runs, and this thread does not
  // read the log while the other could still be using it.
  plugin.join();
  Ticks(3);
  EXPECT_EQ(Only("interstitial.", from),
            (Strings{"interstitial.Display(menu)", "interstitial.Click", "interstitial.Close"}));
  // Heard clears this flag for good at the first outcome that arrives off the main thread.
  EXPECT_TRUE(onMainThread);
}

TEST_F(InterstitialMechanismTest, TheConfigurationFollowsEveryRemoteLoadAndPreloadsWhenItMay) {
  InterstitialMechanism* m = MakeInterstitials();
  // GetConfiguration is not called in this test, so these values can only reach the mechanism
  // through the remote load raised below.
  facade->parameters = {{"TavikInterstitialInterval", "3"}, {"CpInterstitialPossibleFirst", "TRUE"}};
  crossPromo->available[AdUnit::Interstitial] = true;
  auto remote = Pellago::Core::GetService<Pellago::Firebase::IFirebaseRemoteConfigService>();
  ASSERT_NE(remote, nullptr);
  remote->RemoteConfigLoadingSucceeded({});
  Tick(0.0);
  EXPECT_EQ(m->CpInterstitialInterval(), 3);
  EXPECT_TRUE(m->FirstNonCPFired());
  EXPECT_TRUE(m->HoldsCpInterstitial()) << "preloaded";

  // This replaces the whole map, so CpInterstitialPossibleFirst is gone as well and the facade
  // answers an empty string for it.
  facade->parameters = {{"TavikInterstitialInterval", ""}};
  remote->RemoteConfigLoadingSucceeded({});
  Tick(0.0);
  EXPECT_EQ(m->CpInterstitialInterval(), 3) << "an empty value keeps the interval";
  EXPECT_TRUE(m->FirstNonCPFired()) << "never cleared";

  IAd* held = crossPromo->Last();
  StopCore();
  EXPECT_TRUE(static_cast<FakeAd*>(held)->destroyed) << "destroyed when the framework stops";
  EXPECT_FALSE(m->HoldsCpInterstitial());
}

TEST_F(InterstitialMechanismTest, OnlyTheFirstProviderIsTakenAndCachingGoesToIt) {
  InterstitialMechanism* m = MakeInterstitials();
  // An empty provider does not use up the one place; the real one set next is still taken.
  m->SetAdsProvider({});
  m->SetAdsProvider(provider);
  FakeProvider* second = Make<FakeProvider>("Second");
  m->SetAdsProvider(second);
  EXPECT_EQ(m->AdsProvider(), provider);
  m->StartCachingInterstitial();
  EXPECT_EQ(Only("provider."), Strings{"provider.StartCachingInterstitial"});
  const std::size_t from = log->size();
  // Both providers raise the same event, so a single Close shows that one was ignored. No tick is
  // needed, because a mediation close is passed on at once.
  second->EndOfAdEvent();
  provider->EndOfAdEvent();
  EXPECT_EQ(Only("interstitial.", from), Strings{"interstitial.Close"}) << "the second provider is not heard";
}

}  // namespace
}  // namespace sdk_test
