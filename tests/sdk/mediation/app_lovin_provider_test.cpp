// The mediation provider over the SDK stand-in: its start, consent, loading with back-off on
// the manual clock, one outcome per show however the SDK's callbacks come, the banner, and
// the paid-impression reports.
#include "sdk/mediation/app_lovin_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>

#include "base/text.h"
#include "platform/engine/transform.h"
#include "mediation_fixture.h"

namespace sdk_test {
namespace {

using vendor::MediationAdFormat;
using vendor::ShowStep;
using Kind = vendor::MediationCallback::Kind;

class AppLovinProviderTest : public MediationTest {};

TEST_F(AppLovinProviderTest, StartsTheSdkWithTheKeyTheDeviceIdAndTheConsentThenLoadsBothKinds) {
  struct Case {
    const char* name;
    ConsentStatus privacyPolicy;
    bool consent;
  };
  for (const Case& c : {Case{"granted", ConsentStatus::Granted, true}, Case{"denied", ConsentStatus::Denied, false}}) {
    SCOPED_TRACE(c.name);
    NewInstall();
    logs.Clear();
    // The stored consent has to be in place before StartAll, since the flags are sent ahead of
    // InitializeSdk. Analytics consent is 1 in both cases, so only the privacy policy can explain
    // a difference between them.
    engine::PlayerPrefs::SetInt("consent_status_PrivacyPolicy", static_cast<int>(c.privacyPolicy));
    engine::PlayerPrefs::SetInt("consent_status_Analytics", 1);
    StartAll();
    ASSERT_TRUE(WaitFor([] { return Provider() != nullptr && vendor::MediationSdk::IsInitialized(); }, 5.0));
    // One more frame with no time added, so that the two loads that follow initialisation are in
    // the call list before it is compared.
    Tick(0.0);

    const std::string device = "attribution-device-0042";  // the attribution stand-in's
    // The whole list is compared, which checks the order and rules out extra calls: both consent
    // flags, the user id and the key must come before InitializeSdk, and the loads after it.
    // SetDoNotSell carries the opposite of the consent, so granted gives true and then false.
    EXPECT_EQ(mediation->Calls(),
              (std::vector<vendor::SdkCall>{{"SetHasUserConsent", {base::ToText(c.consent)}},
                                            {"SetDoNotSell", {base::ToText(!c.consent)}},
                                            {"SetUserId", {device}},
                                            {"SetSdkKey", {"TestMediationKey-0815"}},
                                            {"InitializeSdk", {}},
                                            {"LoadRewardedAd", {kVideoId}},
                                            {"LoadInterstitial", {kInterstitialId}}}));
    const std::vector<std::string> socialCalls = social->CallNames();
    EXPECT_EQ(std::count(socialCalls.begin(), socialCalls.end(), "AdNetwork.setDataProcessingOptions"), c.consent ? 1 : 0)
        << "the ad network hears the consent only when it is given";
    EXPECT_EQ(logs.Count("START Init AppLovin"), 1u);
    EXPECT_EQ(logs.Count("END Init AppLivin"), 1u);
    AdImpressionTracker* tracker = Provider()->ImpressionTracker();
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->gameObject()->name(), "AdImpressionTracker");
    EXPECT_EQ(tracker->transform()->parent(), Provider()->transform());
    EXPECT_TRUE(Provider()->IsVideoAvailable("any"));
    EXPECT_TRUE(Provider()->IsInterstitialReady("any"));
  }
}

TEST_F(AppLovinProviderTest, ChangingTheConsentSetsBothFlagsAtOnce) {
  StartAds();
  // No frame runs between a change and its checks, so both flags must be set within the call
  // itself. Going to denied and back to granted shows that neither flag sticks.
  Provider()->ChangeConsent(false);
  EXPECT_FALSE(mediation->HasUserConsent());
  EXPECT_TRUE(mediation->DoNotSell());
  Provider()->ChangeConsent(true);
  EXPECT_TRUE(mediation->HasUserConsent());
  EXPECT_FALSE(mediation->DoNotSell());
  EXPECT_EQ(social->Calls().back(), (vendor::SdkCall{"AdNetwork.setDataProcessingOptions", {"[]", "0", "0"}}));
}

TEST_F(AppLovinProviderTest, NothingLoadsBeforeTheSdkIsInitialised) {
  // Holding the SDK's answer leaves a provider that exists while initialisation is still pending.
  // The second of frames below gives an early load time to appear, and the direct request for an
  // interstitial must be held back as well.
  mediation->SetAnswerMode(AnswerMode::Held);
  GrantStoredConsent();
  StartAll();
  ASSERT_TRUE(WaitFor([] { return Provider() != nullptr; }, 5.0));
  TickFor(1.0);
  EXPECT_EQ(CallCount("LoadRewardedAd") + CallCount("LoadInterstitial"), 0);
  EXPECT_FALSE(Provider()->IsVideoAvailable("shop"));
  Provider()->StartCachingInterstitial();
  EXPECT_EQ(CallCount("LoadInterstitial"), 0) << "automatic caching is on, and the SDK is not up";
}

TEST_F(AppLovinProviderTest, RetryDelaysGrowByTheSquareRootOfTwo) {
  // The delay is the square root of two raised to the number of failures, so it doubles with every
  // second failure: 2 gives 2 s, 4 gives 4 s, 12 gives 64 s. The expected values are rounded to
  // three decimals, hence the tolerance of half a thousandth.
  const std::vector<std::pair<float, double>> cases = {{1, 1.414}, {2, 2.0},  {3, 2.828},  {4, 4.0},
                                                       {5, 5.657}, {6, 8.0},  {10, 32.0}, {12, 64.0}};
  for (const auto& [failures, seconds] : cases) EXPECT_NEAR(AppLovinProvider::RetryDelay(failures), seconds, 5e-4);
}

// Failed loads are retried after 1.414 s, 2 s and 2.828 s of real time; a success resets the
// next delay to 1.414 s. Measured on the manual clock in 10 ms frames, from each failure's
// arrival to the next request.
TEST_F(AppLovinProviderTest, FailedLoadsAreRetriedWithGrowingDelaysAndASuccessResetsThem) {
  struct Case {
    const char* name;
    MediationAdFormat format;
  };
  for (const Case& k : {Case{"interstitial", MediationAdFormat::Interstitial}, Case{"rewarded", MediationAdFormat::Rewarded}}) {
    SCOPED_TRACE(k.name);
    NewInstall();
    // Three failures and a fill make up the first run of loads. The fifth load fails and the sixth
    // fills, for the check after the reset.
    mediation->ScriptLoads(k.format, {false, false, false, true, false, true});
    GrantStoredConsent();
    StartAll();
    // This stops as soon as the provider exists, not when the SDK is ready, because the listeners
    // below must be subscribed before the first load goes out. That load has to be requests[0] for
    // the indexes further down to line up.
    ASSERT_TRUE(TickUntil([] { return Provider() != nullptr; }, 5.0));
    AppLovinProvider* provider = Provider();
    const bool interstitial = k.format == MediationAdFormat::Interstitial;
    std::vector<double> failures, requests;
    auto now = [] { return engine::Time::realtimeSinceStartupAsDouble(); };
    (interstitial ? provider->InterstitialCachedFailEvent : provider->VideoCachedFailEvent).Subscribe([&] {
      failures.push_back(now());
    });
    (interstitial ? provider->GetInterstitialRequestEvent : provider->GetVideoRequestEvent).Subscribe([&] {
      requests.push_back(now());
    });
    // The three waits add up to about 6.24 s, so 1000 frames of 10 ms leave room for start-up and
    // still end the loop if a retry never comes.
    for (int frame = 0; frame < 1000 && requests.size() < 4; ++frame) Tick(0.01);
    ASSERT_EQ(requests.size(), 4u);
    ASSERT_EQ(failures.size(), 3u);
    // Failure i is answered by request i + 1, as requests[0] is the first load. A retry can only
    // go out on a frame, so it may be up to 10 ms late; the tolerance adds 1 ms for rounding.
    EXPECT_NEAR(requests[1] - failures[0], 1.414, 0.011);
    EXPECT_NEAR(requests[2] - failures[1], 2.0, 0.011);
    EXPECT_NEAR(requests[3] - failures[2], 2.828, 0.011);
    EXPECT_EQ(interstitial ? provider->RetryInterstitialAttempt() : provider->RetryAttempt(), 0.0f)
        << "the fourth load filled";

    // After the success, the next failure waits 1.414 s again.
    if (interstitial)
      provider->CacheInterstitial();
    else
      provider->CacheVideo();
    // The load asked for by hand is the fifth request and its retry the sixth. The limit of 3 s
    // matters: had the success not reset the count, this would be the fourth failure in a row with
    // a delay of 4 s, and the sixth request would not come in time.
    for (int frame = 0; frame < 300 && requests.size() < 6; ++frame) Tick(0.01);
    ASSERT_EQ(requests.size(), 6u);
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_NEAR(requests[5] - failures[3], 1.414, 0.011);
  }
}

TEST_F(AppLovinProviderTest, WithManualCachingTheFirstInterstitialWaitsForTheGameAndTheNextFollowsAShow) {
  // The setting is written before the start because the provider would otherwise have loaded an
  // interstitial by the time StartAds returns.
  WriteAdsConfig({{"manual_interstitial_caching", "TRUE"}});
  StartAds();
  EXPECT_FALSE(Provider()->AutoInterstitialCaching());
  EXPECT_EQ(CallCount("LoadInterstitial"), 0);
  Provider()->StartCachingInterstitial();
  Tick(0.0);
  EXPECT_EQ(CallCount("LoadInterstitial"), 1);
  Interstitials()->ShowInterstitial("menu");
  TickFor(1.5);
  EXPECT_EQ(outcomes.got, (Strings{"InterstitialDisplay", "InterstitialClose"}));
  EXPECT_EQ(CallCount("LoadInterstitial"), 2) << "after a show the next one is loaded anyway";
}

TEST_F(AppLovinProviderTest, ShowingAVideoWithNothingLoadedFailsAtTheEndOfTheFrameWithThePreviousPlacement) {
  mediation->SetFillRate(0.0);
  StartAds();
  // The call goes straight to the provider, past the rewarded mechanism, so the failure seen here
  // is the provider's own. Subscribing to the fail event only afterwards still works because the
  // failure waits for the end of the frame.
  Provider()->ShowVideo("shop");
  EXPECT_TRUE(outcomes.got.empty()) << "not at once";
  std::vector<std::string> placements;
  Rewarded()->VideoFailEvent.Subscribe([&](const std::string& p) { placements.push_back(p); });
  Tick(0.0);
  EXPECT_EQ(outcomes.got, Strings{"VideoFail"});
  EXPECT_EQ(placements, Strings{""}) << "no video was shown before, and the new placement is not stored";
  EXPECT_EQ(CallCount("ShowRewardedAd"), 0);
}

TEST_F(AppLovinProviderTest, AShowOfAnInterstitialWithNothingLoadedIsIgnored) {
  mediation->SetFillRate(0.0);
  StartAds();
  // Unlike a video with nothing loaded, this raises no failure event. IsAdShow must stay false
  // too, or the provider would go on reporting an advert that never appeared.
  Provider()->ShowAdWithLocation("menu");
  TickFor(1.0);
  EXPECT_TRUE(outcomes.got.empty());
  EXPECT_FALSE(Provider()->IsAdShow());
  EXPECT_EQ(CallCount("ShowInterstitial"), 0);
}

// Each rewarded show ends in exactly one outcome however the SDK's callbacks come: the
// reward within the half-second after the close counts, a later one does not (and never
// counts for the next video); a second close, a failure after the close, a late display
// and a second reward change nothing.
TEST_F(AppLovinProviderTest, EachRewardedShowHasExactlyOneOutcomeWhateverTheCallbackOrder) {
  struct Case {
    const char* name;
    vendor::ShowScript script;
    Strings heard;
  };
  // A step's delay counts from the step before it, and the half-second runs from the first close.
  // A reward 0.3 s after the close therefore still gives VideoSuccess, while one 0.7 s after it
  // comes when VideoCancel has already been sent. In the case with the late display, the close is
  // at 0.1 s and the display at 0.2 s, inside the wait that ends at 0.6 s, so the display is still
  // heard before the outcome.
  const std::vector<Case> cases = {
      {"reward before hidden",
       {{Kind::Displayed}, {Kind::RewardReceived, 0.2}, {Kind::Hidden, 0.2}},
       {"VideoDisplay", "VideoSuccess"}},
      {"reward within the half-second",
       {{Kind::Displayed}, {Kind::Hidden, 0.2}, {Kind::RewardReceived, 0.3}},
       {"VideoDisplay", "VideoSuccess"}},
      {"reward after the half-second",
       {{Kind::Displayed}, {Kind::Hidden, 0.2}, {Kind::RewardReceived, 0.7}},
       {"VideoDisplay", "VideoCancel"}},
      {"no reward", {{Kind::Displayed}, {Kind::Hidden, 0.2}}, {"VideoDisplay", "VideoCancel"}},
      {"hidden twice", {{Kind::Displayed}, {Kind::Hidden, 0.2}, {Kind::Hidden, 0.1}}, {"VideoDisplay", "VideoCancel"}},
      {"hidden twice, the second after the outcome",
       {{Kind::Displayed}, {Kind::RewardReceived, 0.1}, {Kind::Hidden, 0.1}, {Kind::Hidden, 0.8}},
       {"VideoDisplay", "VideoSuccess"}},
      {"display failed after displayed",
       {{Kind::Displayed}, {Kind::DisplayFailed, 0.1}},
       {"VideoDisplay", "VideoFail"}},
      {"display failed, then hidden", {{Kind::DisplayFailed}, {Kind::Hidden, 0.1}}, {"VideoFail"}},
      {"hidden, then display failed", {{Kind::Displayed}, {Kind::Hidden, 0.1}, {Kind::DisplayFailed, 0.1}},
       {"VideoDisplay", "VideoCancel"}},
      {"displayed after hidden, with the reward",
       {{Kind::RewardReceived}, {Kind::Hidden, 0.1}, {Kind::Displayed, 0.1}},
       {"VideoDisplay", "VideoSuccess"}},
      {"displayed twice, clicked", {{Kind::Displayed}, {Kind::Displayed}, {Kind::Clicked, 0.1}, {Kind::Hidden, 0.1}},
       {"VideoDisplay", "VideoClick", "VideoCancel"}},
  };
  StartAds();
  // The cases share one provider on purpose: a flag or a late reward left over from one show would
  // change what the next case hears. This also needs a new video to be loaded by the end of each
  // case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Provider()->IsVideoAvailable("shop"));
    mediation->ScriptNextShow(MediationAdFormat::Rewarded, c.script);
    outcomes.Clear();
    Rewarded()->ShowRewarded("shop");
    // The longest script lasts 1.0 s, so 2 s covers it together with the half-second wait and
    // leaves time for stray callbacks to do harm if they could.
    TickFor(2.0);
    EXPECT_EQ(outcomes.got, c.heard);
    EXPECT_TRUE(outcomes.allOnMainThread);
    EXPECT_FALSE(Provider()->IsVideoShowed());
  }
  // The late reward of "reward after the half-second" never counted for a later video.
  mediation->ScriptNextShow(MediationAdFormat::Rewarded, {{Kind::Displayed}, {Kind::Hidden, 0.2}});
  outcomes.Clear();
  Rewarded()->ShowRewarded("shop");
  TickFor(2.0);
  EXPECT_EQ(outcomes.got, (Strings{"VideoDisplay", "VideoCancel"}));
}

TEST_F(AppLovinProviderTest, ANewVideoDuringTheHalfSecondEndsTheOldOneFirst) {
  StartAds();
  // With no delays, display, reward and close arrive together, so after 0.1 s the first show is
  // closed but about 0.4 s of its wait remain.
  mediation->ScriptNextShow(MediationAdFormat::Rewarded, {{Kind::Displayed}, {Kind::RewardReceived}, {Kind::Hidden}});
  Rewarded()->ShowRewarded("shop");
  TickFor(0.1);  // closed, reward in, the half-second running; the next video has loaded
  ASSERT_TRUE(Provider()->IsVideoAvailable("shop"));
  mediation->ScriptNextShow(MediationAdFormat::Rewarded, {{Kind::Displayed}, {Kind::Hidden, 0.2}});
  // Starting the second show has to settle the first one at once, with the reward it already has;
  // otherwise VideoSuccess would come after the second VideoDisplay or be lost. The second show
  // gets no reward and ends in VideoCancel, so the first reward is not carried over.
  Rewarded()->ShowRewarded("level");
  TickFor(2.0);
  EXPECT_EQ(outcomes.got, (Strings{"VideoDisplay", "VideoSuccess", "VideoDisplay", "VideoCancel"}));
}

TEST_F(AppLovinProviderTest, EachInterstitialShowClosesOrFailsOnceAndTheNextIsLoaded) {
  struct Case {
    const char* name;
    vendor::ShowScript script;
    Strings heard;
  };
  // The first ending decides: a close 0.1 s after a failed display adds no InterstitialClose, and
  // a click 0.1 s after the close is not passed on.
  const std::vector<Case> cases = {
      {"closed", {{Kind::Displayed}, {Kind::Clicked, 0.1}, {Kind::Hidden, 0.1}},
       {"InterstitialDisplay", "InterstitialClick", "InterstitialClose"}},
      {"hidden twice", {{Kind::Displayed}, {Kind::Hidden, 0.1}, {Kind::Hidden, 0.1}},
       {"InterstitialDisplay", "InterstitialClose"}},
      {"display failed after displayed", {{Kind::Displayed}, {Kind::DisplayFailed, 0.1}, {Kind::Hidden, 0.1}},
       {"InterstitialDisplay", "InterstitialFail"}},
      {"a click after the close", {{Kind::Hidden}, {Kind::Clicked, 0.1}}, {"InterstitialClose"}},
  };
  StartAds();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Provider()->IsInterstitialReady("menu"));
    // Counting before the show makes the check below independent of earlier cases. A second close
    // that also started a load would give loads + 2.
    const int loads = CallCount("LoadInterstitial");
    mediation->ScriptNextShow(MediationAdFormat::Interstitial, c.script);
    outcomes.Clear();
    Interstitials()->ShowInterstitial("menu");
    // Read before a frame has run, so the flag must be set within the show call and not by the
    // display callback, which the last case never sends.
    EXPECT_TRUE(Provider()->IsAdShow());
    TickFor(1.0);
    EXPECT_EQ(outcomes.got, c.heard);
    EXPECT_FALSE(Provider()->IsAdShow());
    EXPECT_EQ(CallCount("LoadInterstitial"), loads + 1) << "one new load per show";
  }
}

// The promise under shuffling: a rewarded show whose callbacks come in a random order, from
// the SDK's thread and from threads of their own, still reaches the game on the main thread
// as at most one display and then exactly one outcome.
TEST_F(AppLovinProviderTest, ShuffledCallbacksFromSeveralThreadsStillGiveOneOutcomeOnTheMainThread) {
  mediation->SetAnswerMode(AnswerMode::OnPluginThread);
  StartAds();
  // The fixed seed repeats the same sequence of random numbers on every run, though the
  // interleaving of the threads can still differ.
  std::mt19937 random(20261224);
  const std::vector<Kind> kinds = {Kind::Displayed, Kind::Clicked, Kind::RewardReceived, Kind::Hidden,
                                   Kind::Hidden, Kind::DisplayFailed};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // The load is answered on the SDK's thread, so the round waits for the next video instead of
    // counting on a set number of frames.
    ASSERT_TRUE(WaitFor([] { return Provider()->IsVideoAvailable("shop"); }, 1.0));
    std::vector<Kind> order = kinds;
    std::shuffle(order.begin(), order.end(), random);
    // With six kinds this keeps between 2 and 6 callbacks, so some rounds lack a display, a reward
    // or an ending.
    order.resize(2 + random() % (order.size() - 1));
    vendor::ShowScript script;
    for (Kind k : order)
      script.push_back({k, (random() % 4) * 0.2, random() % 2 == 0});
    // A cut order such as Displayed, Clicked would leave the show open and no outcome could come.
    // It gets a close 0.1 s after its last step.
    if (std::find(order.begin(), order.end(), Kind::Hidden) == order.end() &&
        std::find(order.begin(), order.end(), Kind::DisplayFailed) == order.end())
      script.push_back({Kind::Hidden, 0.1, true});  // every real show ends somehow
    mediation->ScriptNextShow(MediationAdFormat::Rewarded, script);
    outcomes.Clear();
    Rewarded()->ShowRewarded("shop");
    // At most three steps that do not end the show can precede the first that does, so with delays
    // of up to 0.6 s the ending comes by 2.4 s and the outcome by 2.9 s. All six steps take at
    // most 3.6 s, so even the last stray callback falls within the 4 s.
    TickFor(4.0, 0.1);
    EXPECT_EQ(outcomes.RewardedOutcomes(), 1) << testing::PrintToString(outcomes.got);
    ASSERT_FALSE(outcomes.got.empty());
    const std::string& last = outcomes.got.back();
    EXPECT_TRUE(last == "VideoSuccess" || last == "VideoCancel" || last == "VideoFail") << "the outcome comes last";
    // Zero displays is also correct: the order may have lost Displayed in the cut, or it may
    // arrive after the outcome.
    EXPECT_LE(std::count(outcomes.got.begin(), outcomes.got.end(), "VideoDisplay"), 1);
    EXPECT_TRUE(outcomes.allOnMainThread);
  }
}

TEST_F(AppLovinProviderTest, TheBannerIsCreatedOnceAtTheBottomAndItsClicksNameTheAdUnit) {
  GrantStoredConsent();
  // The latency opens a gap in which the provider exists, within 1 s, but the SDK is not up until
  // about 5 s. The first show and hide fall into that gap and must raise no events.
  mediation->SetInitializeLatency(5.0);
  StartAll();
  ASSERT_TRUE(TickUntil([] { return Provider() != nullptr; }, 1.0));
  AppLovinProvider* provider = Provider();
  int shows = 0, hides = 0;
  Strings clicks;
  provider->BannerShowEvent.Subscribe([&] { ++shows; });
  provider->BannerHideEvent.Subscribe([&] { ++hides; });
  provider->ClickOnBannerEvent.Subscribe([&](const std::string& id) { clicks.push_back(id); });
  provider->ShowBanner();
  provider->HideBanner();
  EXPECT_EQ(shows + hides, 0) << "the SDK is not initialised yet";

  ASSERT_TRUE(TickUntil([] { return vendor::MediationSdk::IsInitialized(); }, 6.0));
  Tick(0.0);
  // Show, hide, show gives two show events and one hide event, but a single CreateBanner, as the
  // later show reuses the banner.
  provider->ShowBanner();
  provider->HideBanner();
  provider->ShowBanner();
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(CallCount("CreateBanner"), 1);
  // Fourth from the end, because the show, hide and show calls follow the creation.
  EXPECT_EQ(mediation->Calls()[mediation->Calls().size() - 4],
            (vendor::SdkCall{"CreateBanner", {kBannerId, "BottomCenter"}}));
  EXPECT_TRUE(mediation->BannerVisible(kBannerId));
  // The click is sent as an SDK callback and reaches the listener only once a frame has run, hence
  // the tick before the check.
  vendor::MediationSdk::Send(mediation->MakeCallback(Kind::Clicked, MediationAdFormat::Banner, kBannerId));
  Tick(0.0);
  EXPECT_EQ(clicks, Strings{kBannerId});
}

TEST_F(AppLovinProviderTest, WithTheAdvertisingIdentifierConsentGrantedNoCallWarns) {
  StartAds();
  ASSERT_EQ(Consent()->GetConsentStatus(ConsentType::AdvertisingIdentifier), ConsentStatus::Granted);
  // Clearing after the start leaves only warnings caused by the two calls below.
  logs.Clear();
  EXPECT_TRUE(Provider()->IsVideoAvailable("shop"));
  Provider()->ShowBanner();
  EXPECT_EQ(logs.Count("Advertising identifier consent not granted!"), 0u);
}

TEST_F(AppLovinProviderTest, WithoutTheAdvertisingIdentifierConsentEveryAdCallWarnsAndGoesOn) {
  // The device limits ad tracking: the identifier's consent reads denied.
  plugins.advertisingId->SetAnswer({.limitAdTracking = true});
  StartAds();
  ASSERT_EQ(Consent()->GetConsentStatus(ConsentType::AdvertisingIdentifier), ConsentStatus::Denied);
  logs.Clear();
  EXPECT_TRUE(Provider()->IsVideoAvailable("shop"));
  Provider()->ShowBanner();
  // One warning from IsVideoAvailable and one from ShowBanner: the warning is repeated per call,
  // not given once.
  EXPECT_EQ(logs.Count("Advertising identifier consent not granted!"), 2u);
  EXPECT_TRUE(mediation->BannerVisible(kBannerId)) << "the call goes on";
}

// Every paid impression goes to analytics, to the attribution SDK's ad-revenue module and,
// when the remote switch says so and the social SDK is up, to the social SDK; the lifetime
// total grows unless impressions are switched off for it.
TEST_F(AppLovinProviderTest, PaidImpressionsAreReportedToEveryTarget) {
  struct Case {
    const char* name;
    Pairs remote;
    // These two say what to expect: whether a purchase reaches the social SDK, and whether the
    // lifetime total grows. The analytics and attribution checks have no such switch, so they must
    // hold in every case, including the one with the total switched off.
    bool social;
    bool lifetime;
  };
  const std::vector<Case> cases = {
      {"plain", {}, false, true},
      {"social switch in any case", {{"FB_TRACKING_IMPRESSION", "true"}}, true, true},
      {"social switch off", {{"FB_TRACKING_IMPRESSION", "FALSE"}}, false, true},
      {"lifetime total off", {{"Velkor_DISABLE_SENDING_IMPRESSION_DATA_IS", "TRUE"}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstall();
    mediation->SetRevenue(0.015, "NetworkB");
    plugins.remoteConfig->SetValues(c.remote);
    StartAds();
    // The social SDK has to be up before the show, since an impression paid earlier would not be
    // sent to it and the cases that expect a purchase would fail.
    ASSERT_TRUE(TickUntil([] { return vendor::SocialSdk::IsInitialized(); }, 1.0));
    Rewarded()->ShowRewarded("shop");
    TickFor(1.5);

    // Without this flag the test would pass when no ad_impression event was logged, because the
    // loop would then check nothing.
    bool logged = false;
    for (const auto& event : plugins.analytics->Events()) {
      if (event.name != "ad_impression") continue;
      logged = true;
      std::map<std::string, std::string> p;
      for (const auto& [key, value] : event.parameters)
        p[key] = std::visit(
            [](const auto& v) -> std::string {
              using V = std::decay_t<decltype(v)>;
              // Numbers are turned into text so that one map can hold every parameter, as 0.015
              // becomes "0.015". Another type becomes "?" and fails the comparison.
              if constexpr (std::is_same_v<V, std::string>) return v;
              else if constexpr (std::is_arithmetic_v<V>) return base::ToText(v);
              else return "?";
            },
            value);
      // The ad_format parameter carries the placement passed to ShowRewarded, here "shop", and not
      // the kind of advert.
      EXPECT_EQ(p, (std::map<std::string, std::string>{{"ad_platform", "appLovinMAX"},
                                                       {"ad_source", "NetworkB"},
                                                       {"ad_format", "shop"},
                                                       {"ad_unit_name", kVideoId},
                                                       {"currency", "USD"},
                                                       {"value", "0.015"}}));
    }
    EXPECT_TRUE(logged);
    const std::vector<vendor::AdRevenueEvent> revenue = vendor::AttributionSdk::Current()->AdRevenueEvents();
    ASSERT_EQ(revenue.size(), 1u);
    EXPECT_EQ(revenue[0].networkName, "NetworkB");
    EXPECT_EQ(revenue[0].mediationNetwork, 3);
    EXPECT_EQ(revenue[0].revenue, 0.015);
    EXPECT_EQ(revenue[0].currency, "USD");
    EXPECT_EQ(revenue[0].parameters,
              (std::map<std::string, std::string>{{"ad_format", "shop"}, {"ad_unit_name", kVideoId}}));
    const std::vector<vendor::SocialSdk::Purchase> purchases = social->Purchases();
    ASSERT_EQ(purchases.size(), c.social ? 1u : 0u);
    if (c.social) {
      // The purchase amount is a float while the attribution revenue above is a double, so each is
      // compared with a literal of its own type; 0.015f and 0.015 are not equal.
      EXPECT_EQ(purchases[0].amount, 0.015f);
      EXPECT_EQ(purchases[0].currency, "USD");
      EXPECT_EQ(purchases[0].parameters.at("ad_platform"), "appLovinMAX");
      EXPECT_EQ(purchases[0].parameters.at("ad_source"), "NetworkB");
    }
    // Exact equality holds because the new install starts from zero and a single impression is
    // added.
    EXPECT_EQ(Provider()->ImpressionTracker()->LifetimeRevenue(), c.lifetime ? 0.015 : 0.0);
  }
}

}  // namespace
}  // namespace sdk_test
