// The facade's ad API: the consent warning, the no-ads rule, the banner hand-off around
// full-screen adverts, the event wiring with its analytics, review mode and the Wi-Fi
// settings. The mechanisms are given a scripted provider before the facade's own exists.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "base/type_registry.h"
#include "framework/privacy/i_consent_view.h"
#include "platform/android/android_java.h"
#include "platform/vendor/mediation_sdk.h"
#include "sdk/mediation/banner_mechanism.h"
#include "sdk/mediation/interstitial_mechanism.h"
#include "sdk/mediation/rewarded_mechanism.h"
#include "sdk_fixture.h"

namespace sdk_test {
namespace {

using Pellago::Privacy::ConsentState;
using Pellago::Privacy::ConsentViewResult;

// A provider whose readiness the test sets; it records what it is asked to do.
class ProviderDouble : public engine::Behaviour, public IAdsProvider {
 public:
  // The three flags are returned as they stand and change only when a test sets them. A show does
  // not use up readiness, so a test that wants the next call to fail has to clear the flag itself.
  bool interstitialReady = false;
  bool videoReady = false;
  bool videoShowed = false;
  // Requests are kept in call order with their placement, which lets a test check that the banner
  // was hidden before a show and not merely that both happened.
  Strings calls;

  void Initialize(bool) override { calls.push_back("Initialize"); }
  // Consent is not recorded, so a consent change passed on to the provider cannot disturb an exact
  // comparison of the call list.
  void SetConsent(bool) override {}
  void StartCachingInterstitial() override { calls.push_back("StartCachingInterstitial"); }
  bool IsInterstitialReady(const std::string&) override { return interstitialReady; }
  void ShowAdWithLocation(const std::string& placement) override { calls.push_back("ShowAdWithLocation " + placement); }
  bool IsVideoAvailable(const std::string&) override { return videoReady; }
  bool IsVideoShowed() override { return videoShowed; }
  void ShowVideo(const std::string& placement) override { calls.push_back("ShowVideo " + placement); }
  void ShowBanner() override { calls.push_back("ShowBanner"); }
  void HideBanner() override { calls.push_back("HideBanner"); }
};

// Every facade ad event, by name, in the order raised.
class FacadeEvents {
 public:
  FacadeEvents() {
    // The name is copied into each handler, and this is the key under which the destructor removes
    // them. Only events raised during the object's lifetime are collected, so tests create it
    // after the set-up whose events they want to leave out.
    for (const Velkor::NamedAdEvent& e : Velkor::AdEvents())
      e.event->Subscribe(this, [this, name = std::string(e.name)] { raised.push_back(name); });
  }
  ~FacadeEvents() {
    for (const Velkor::NamedAdEvent& e : Velkor::AdEvents()) e.event->UnsubscribeAll(this);
  }
  Strings raised;
};

// The advertising-identifier consent view of the review-mode tests: it counts how often it is
// shown and answers with the states it was given, or fails.
class ScriptedAdIdView : public Pellago::Privacy::IConsentView {
 public:
  // The counter and the switch are static because the configuration names the view only by its
  // type name, so a test holds no pointer to the instance that is shown. They are atomic, so they
  // can be read and written from different threads.
  static inline std::atomic<int> shows{0};
  static inline std::atomic<bool> fail{false};
  Pellago::Privacy::ConsentType SupportedConsentTypes() const override { return ConsentType::AdvertisingIdentifier; }
  base::Task<ConsentViewResult> Show(std::vector<ConsentState> states) override {
    // The show is counted before the failure is thrown, so a failed request still counts as one
    // show.
    ++shows;
    if (fail) throw std::runtime_error("the view could not be shown");
    // The task is already complete and returns the states exactly as they were passed in, so this
    // view never changes an answer.
    return base::Task<ConsentViewResult>::FromResult(ConsentViewResult(std::move(states)));
  }
};

class VelkorAdsTest : public SdkTest {
 protected:
  VelkorAdsTest() {
    base::TypeRegistry& registry = base::TypeRegistry::Instance();
    // The type registry is a singleton that outlives the single test, while this constructor runs
    // for each one. The module mark lets only the first run register the view.
    if (registry.MarkModuleRegistered("SdkTests.ConsentViews"))
      registry.Class<ScriptedAdIdView>("SdkTests.ScriptedAdIdView", "SdkTests.ConsentViews")
          .Interface<Pellago::Privacy::IConsentView>();
    // Static state carries over from the previous test, so both values are put back before each
    // test.
    ScriptedAdIdView::shows = 0;
    ScriptedAdIdView::fail = false;
    // A rewarded failure is tracked only after the connectivity probe has answered, so a fixed
    // online answer keeps the analytics independent of the real network.
    AnalyticsTracker::SetConnectivityProbe(std::make_shared<ProbeDouble>(ProbeDouble::Mode::Online));
    // The facade's own provider starts the mediation SDK; it answers on the main thread.
    vendor::MediationSdk::Install()->SetAnswerMode(AnswerMode::Immediately);
  }
  // The SDK installed by the constructor is removed again, so the next test starts with a fresh
  // one.
  ~VelkorAdsTest() override { vendor::MediationSdk::Reset(); }

  // The stored answers of an earlier run; the advertising identifier's consent comes from
  // the identifier plugin, which answers with tracking allowed unless told otherwise.
  void GrantEveryConsent() { GrantStoredConsent(); }

  // Framework and facade up, the provider double with the mechanisms, ads started.
  void StartWithProvider() {
    // The facade has to exist before its mechanisms can be reached, so everything is started first
    // and the double is handed over afterwards.
    StartAll();
    provider = engine::GameObject::Create("ProviderDouble")->AddComponent<ProviderDouble>();
    // Interstitials and rewarded adverts get the double before the ticks below finish the ad
    // start.
    Velkor::Instance()->Interstitials()->SetAdsProvider(provider);
    Velkor::Instance()->Rewarded()->SetAdsProvider(provider);
    ASSERT_TRUE(TickUntil(Velkor::InitializationComplete, 2.0));
    // The banner mechanism gets the double only after the ad start has completed, so this is the
    // last provider it was given and ShowBanner and HideBanner arrive in the double's list.
    BannerMechanism::Instance()->SetAdsProvider(provider);
    // Whatever the start-up asked of the double is dropped, so a test's list begins with its own
    // calls.
    provider->calls.clear();
  }

  Strings AnalyticsEvents() const { return plugins.analytics->EventNames(); }

  // Null until StartWithProvider() has run. The component belongs to its game object in the
  // engine, and the test only borrows the pointer.
  ProviderDouble* provider = nullptr;
};

TEST(VelkorAdEventsTest, TheTenAdEventsAreNamedAfterThemselves) {
  // The expected list fixes the names, the order and the identity of the events: the pairs are
  // compared by name and by address, so a name wired to the wrong event fails as well.
  const std::vector<std::pair<std::string, base::Event<>*>> expected = {
      {"VideoSuccessEvent", &Velkor::VideoSuccessEvent},
      {"VideoFailEvent", &Velkor::VideoFailEvent},
      {"VideoCancelEvent", &Velkor::VideoCancelEvent},
      {"VideoDisplayEvent", &Velkor::VideoDisplayEvent},
      {"VideoClickEvent", &Velkor::VideoClickEvent},
      {"InterstitialCloseEvent", &Velkor::InterstitialCloseEvent},
      {"InterstitialDisplayEvent", &Velkor::InterstitialDisplayEvent},
      {"InterstitialClickEvent", &Velkor::InterstitialClickEvent},
      {"InterstitialFailEvent", &Velkor::InterstitialFailEvent},
      {"BannerDisplayEvent", &Velkor::BannerDisplayEvent}};
  std::vector<std::pair<std::string, base::Event<>*>> listed;
  for (const Velkor::NamedAdEvent& e : Velkor::AdEvents()) listed.emplace_back(e.name, e.event);
  EXPECT_EQ(listed, expected);
}

TEST_F(VelkorAdsTest, TheReadinessAndShowCallsWarnWhileAConsentIsUndefined) {
  GrantStoredConsent();
  // The mode has to be set before the start. The privacy policy is answered from storage, so the
  // missing identifier answer alone causes the warnings below.
  plugins.advertisingId->SetMode(AnswerMode::Never);  // the advertising identifier stays unknown
  StartWithProvider();
  struct Call {
    const char* name;
    std::function<void()> run;
    bool warns;
  };
  const Call calls[] = {
      {"IsInterstitialReady", [] { Velkor::IsInterstitialReady("menu"); }, true},
      {"ShowInterstitial", [] { Velkor::ShowInterstitial("menu"); }, true},
      {"IsRewardedReady", [] { Velkor::IsRewardedReady("shop", true); }, true},
      {"ShowRewarded", [] { Velkor::ShowRewarded("shop"); }, true},
      {"ShowBanner", [] { Velkor::ShowBanner(); }, true},
      {"CheckIfConsentDefined", [] { Velkor::CheckIfConsentDefined(); }, true},
      {"HideBanner", [] { Velkor::HideBanner(); }, false},
      {"IsRewardedShowed", [] { Velkor::IsRewardedShowed(); }, false},
      {"StartCachingInterstitial", [] { Velkor::StartCachingInterstitial(); }, false},
      {"TrackNoRewardedVideo", [] { Velkor::TrackNoRewardedVideo("shop"); }, false},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    // The log is cleared for each call, so the count shows that one call gives exactly one warning
    // and that an earlier call's warning is not counted again.
    logs.Clear();
    call.run();
    EXPECT_EQ(logs.Count(Velkor::UndefinedConsentMessage), call.warns ? 1u : 0u);
  }
  // The warning changes nothing: the banner went up and down.
  EXPECT_EQ(std::count(provider->calls.begin(), provider->calls.end(), "ShowBanner"), 1);
  // back() on an empty vector is undefined, so the test has to stop here if nothing was recorded.
  ASSERT_FALSE(provider->calls.empty());
  EXPECT_EQ(provider->calls.back(), "HideBanner");
}

TEST_F(VelkorAdsTest, TheWarningNeedsBothThePrivacyPolicyAndTheAdvertisingIdentifierAnswered) {
  struct Case {
    ConsentStatus privacyPolicy;
    bool identifierAnswered;
    bool limitAdTracking;  // the identifier's answer: tracking limited (denied) or not (granted)
    bool warns;
  };
  // What counts is whether there is an answer, not which one: a denied policy or a limited
  // identifier gives no warning. The fourth row lacks only the policy and the fifth only the
  // identifier, and either gap is enough to warn.
  const Case cases[] = {
      {ConsentStatus::Granted, true, false, false},  {ConsentStatus::Granted, true, true, false},
      {ConsentStatus::Denied, true, false, false},   {ConsentStatus::Unknown, true, false, true},
      {ConsentStatus::Granted, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.privacyPolicy) << " " << c.identifierAnswered << " "
                                    << c.limitAdTracking);
    // In this mode the plugin never delivers its answer, so the value set on the next line has no
    // effect in that case.
    if (!c.identifierAnswered) plugins.advertisingId->SetMode(AnswerMode::Never);
    plugins.advertisingId->SetAnswer({.limitAdTracking = c.limitAdTracking});
    StartAll();
    // The policy is set after the start, so the case's value replaces whatever the start-up left,
    // including in the case that sets it to Unknown.
    Consent()->SetConsentStatus(ConsentType::PrivacyPolicy, c.privacyPolicy);
    logs.Clear();
    Velkor::CheckIfConsentDefined();
    EXPECT_EQ(logs.Count(Velkor::UndefinedConsentMessage), c.warns ? 1u : 0u);
    // A new install drops the stored answers and the running SDK, so the next case does not
    // inherit this one's consent.
    NewInstall();
  }
}

TEST_F(VelkorAdsTest, AReadyFullScreenAdvertSendsTheBannerAwayFirst) {
  struct Case {
    const char* name;
    std::function<void(ProviderDouble&)> show;
    Strings calls;
  };
  // Each case makes only its own format ready and then shows it. The expected lists are ordered,
  // with the banner request first, because the full-screen advert must not start while the banner
  // is still up.
  const Case cases[] = {
      {"interstitial",
       [](ProviderDouble& p) {
         p.interstitialReady = true;
         Velkor::ShowInterstitial("menu");
       },
       {"HideBanner", "ShowAdWithLocation menu"}},
      {"rewarded",
       [](ProviderDouble& p) {
         p.videoReady = true;
         Velkor::ShowRewarded("shop");
       },
       {"HideBanner", "ShowVideo shop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrantEveryConsent();
    StartWithProvider();
    Velkor::ShowBanner();
    // The hand-off takes place only when a banner is up, so without this check the HideBanner
    // expectation could fail for the wrong reason.
    ASSERT_TRUE(BannerMechanism::BannerOnScreen());
    // The ShowBanner request made just above is removed, which leaves only the calls of the
    // hand-off for the exact comparison.
    provider->calls.clear();
    c.show(*provider);
    EXPECT_EQ(provider->calls, c.calls);
    NewInstall();
  }
}

TEST_F(VelkorAdsTest, NothingReadyMeansNoHandOffAndTheFailureOneFrameLater) {
  GrantEveryConsent();
  StartWithProvider();
  Velkor::ShowBanner();
  ASSERT_TRUE(BannerMechanism::BannerOnScreen());
  provider->calls.clear();
  // The listener is created after the banner went up, so BannerDisplayEvent cannot appear in its
  // list.
  FacadeEvents events;
  Velkor::ShowInterstitial("menu");
  Velkor::ShowRewarded("shop");
  // Both flags of the double are still false. The request is turned down before the provider is
  // asked for a show, and so also before the banner is sent away.
  EXPECT_TRUE(provider->calls.empty()) << "the banner stays";
  EXPECT_TRUE(BannerMechanism::BannerOnScreen());
  EXPECT_TRUE(events.raised.empty()) << "not at once";
  Tick();
  // Both failures arrive in the same frame and keep the order of the two show calls.
  EXPECT_EQ(events.raised, (Strings{"InterstitialFailEvent", "VideoFailEvent"}));
  Tick();
  // The analytics event comes one frame after the failure itself, because the connectivity probe
  // has to answer first. That is why a second tick is needed before this check.
  EXPECT_EQ(AnalyticsEvents().back(), "ad_fail") << "the failed rewarded request is tracked";
}

TEST_F(VelkorAdsTest, NoAdsStopsInterstitialsAndBannersButNotRewardedAdverts) {
  GrantEveryConsent();
  StartWithProvider();
  Velkor::ShowBanner();
  // The false argument limits the setting to this run. The banner is already on screen at this
  // point, which is what makes the next check on HideBanner meaningful.
  Velkor::DisableAds(false);
  EXPECT_TRUE(Velkor::Instance()->NoAds());
  FacadeEvents events;
  provider->interstitialReady = true;
  provider->videoReady = true;
  provider->calls.clear();

  Velkor::ShowInterstitial("menu");
  Velkor::HideBanner();
  Velkor::ShowBanner();
  Tick();
  // Three calls were made and none reached the provider. HideBanner is ignored too, so under
  // no-ads a banner that is already up is not removed by the game's own call.
  EXPECT_TRUE(provider->calls.empty()) << "no show, no hand-off, and the banner that was up stays";
  EXPECT_TRUE(Velkor::IsInterstitialReady("menu")) << "readiness is still told";

  Velkor::ShowRewarded("shop");
  // A rewarded advert still sends the banner away. The hand-off therefore works under no-ads
  // although the public HideBanner call above did nothing.
  EXPECT_EQ(provider->calls, (Strings{"HideBanner", "ShowVideo shop"}));
  // The double raises nothing by itself, so the test plays the provider's part and raises the
  // display and the success by hand.
  provider->VideoDisplayEvent("shop");
  provider->VideoSuccessEvent();
  EXPECT_EQ(events.raised, (Strings{"VideoDisplayEvent", "VideoSuccessEvent"}));

  // With nothing ready, an interstitial request would normally raise its failure one frame later.
  // Under no-ads the request ends earlier, so the list stays at the two video events.
  provider->interstitialReady = false;
  Velkor::ShowInterstitial("menu");
  Tick();
  EXPECT_EQ(events.raised.size(), 2u) << "no failure event either";
}

TEST_F(VelkorAdsTest, DisablingAdsForGoodSurvivesARestartAndForTheRunDoesNot) {
  GrantEveryConsent();
  StartAll();
  Velkor::DisableAds(false);
  EXPECT_TRUE(Velkor::Instance()->NoAds());
  // The restart creates a new facade over the same stored preferences. After DisableAds(false) it
  // finds nothing and allows adverts; after DisableAds(true) it finds the stored 1 and blocks
  // them.
  RestartApplication();
  StartAll();
  EXPECT_FALSE(Velkor::Instance()->NoAds());
  Velkor::DisableAds(true);
  RestartApplication();
  StartAll();
  EXPECT_TRUE(Velkor::Instance()->NoAds());
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Velkor_NO_ADS", 0), 1);
}

TEST_F(VelkorAdsTest, DisablingAdsStartsTheSdkWhenItIsNotRunningYet) {
  GrantEveryConsent();
  ASSERT_TRUE(StartCore());
  // Existing() only looks and does not create a facade, unlike Instance(), so the check leaves the
  // state under test as it is.
  ASSERT_EQ(Velkor::Existing(), nullptr);
  Velkor::DisableAds(false);
  // DisableAds has to start the facade itself, because the flag it sets is kept there.
  ASSERT_NE(Velkor::Existing(), nullptr);
  EXPECT_TRUE(Velkor::Existing()->NoAds());
}

TEST_F(VelkorAdsTest, TheMechanismsEventsBecomeTheFacadesInOrderWithTheirAnalytics) {
  GrantEveryConsent();
  StartWithProvider();
  struct Case {
    const char* name;
    std::function<void()> raise;
    Strings facade;
    Strings analytics;
  };
  // Each row raises one provider event and names the facade events and the analytics that must
  // follow. A loaded video gives a fill but no facade event, a click gives a facade event but no
  // analytics, and a cancelled video gives both.
  const Case cases[] = {
      {"interstitial shown", [&] { provider->InterstitialDisplayEvent("menu"); }, {"InterstitialDisplayEvent"}, {"ad"}},
      {"interstitial clicked", [&] { provider->InterstitialClickedEvent(); }, {"InterstitialClickEvent"}, {}},
      {"interstitial closed", [&] { provider->EndOfAdEvent(); }, {"InterstitialCloseEvent"}, {}},
      {"interstitial failed", [&] { provider->AdFailEvent(); }, {"InterstitialFailEvent"}, {}},
      {"video loaded", [&] { provider->VideoCachedSuccessfulEvent(); }, {}, {"ad_fill"}},
      {"video shown", [&] { provider->VideoDisplayEvent("shop"); }, {"VideoDisplayEvent"}, {"ad", "ad_video"}},
      {"video clicked", [&] { provider->VideoClickEvent(); }, {"VideoClickEvent"}, {}},
      {"video rewarded", [&] { provider->VideoSuccessEvent(); }, {"VideoSuccessEvent"}, {}},
      {"video cancelled", [&] { provider->VideoCaneceledEvent(); }, {"VideoCancelEvent"}, {"ad_fill"}},
      {"video failed", [&] { provider->VideoFailEvent("shop"); }, {"VideoFailEvent"}, {"ad_fail"}},
      {"mediation banner", [] { Velkor::Instance()->AdsProvider()->BannerShowEvent(); }, {"BannerDisplayEvent"}, {}},
      {"cross-promotion banner", [] { BannerMechanism::Instance()->BannerShown(); }, {"BannerDisplayEvent"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FacadeEvents events;
    // The tracked events accumulate over the run, so the length before the raise marks where this
    // row's own events begin.
    const std::size_t before = AnalyticsEvents().size();
    c.raise();
    Tick();  // a failure is tracked once the probe answered, a frame later
    EXPECT_EQ(events.raised, c.facade);
    const Strings all = AnalyticsEvents();
    // Only the tail is compared. If five events were tracked before the row and seven after it,
    // the elements at index 5 and 6 must equal the expected list.
    EXPECT_EQ(Strings(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.analytics);
  }
}

TEST_F(VelkorAdsTest, ACancelIsRaisedBeforeItsFillIsTrackedAndADisplayAfterItsTracking) {
  GrantEveryConsent();
  StartWithProvider();
  std::vector<std::pair<std::string, Strings>> seen;
  // Each handler stores a copy of everything tracked up to the moment the event reached it, and
  // that copy shows which came first, the event or its tracking.
  auto note = [&](const char* name) { seen.emplace_back(name, AnalyticsEvents()); };
  const base::Subscription cancel = Velkor::VideoCancelEvent.Subscribe([&] { note("cancel"); });
  const base::Subscription display = Velkor::VideoDisplayEvent.Subscribe([&] { note("display"); });
  provider->VideoCaneceledEvent();
  provider->VideoDisplayEvent("shop");
  // The handlers refer to local variables while the events are static, so they have to be removed
  // before the test returns.
  Velkor::VideoCancelEvent.Unsubscribe(cancel);
  Velkor::VideoDisplayEvent.Unsubscribe(display);
  ASSERT_EQ(seen.size(), 2u);
  const Strings& atCancel = seen[0].second;
  // The copy taken in the cancel handler must hold no fill at all, which requires that no fill was
  // tracked earlier in this run either.
  EXPECT_TRUE(std::find(atCancel.begin(), atCancel.end(), "ad_fill") == atCancel.end());
  // The size of that copy is the index of the first event tracked after it. With n events at the
  // cancel, element n has to be the fill.
  EXPECT_EQ(AnalyticsEvents()[atCancel.size()], "ad_fill") << "tracked right after";
  const Strings& atDisplay = seen[1].second;
  ASSERT_GE(atDisplay.size(), 2u);
  // For a display the tracking comes first, so both analytics events are already the last two in
  // the copy taken by the handler.
  EXPECT_EQ(Strings(atDisplay.end() - 2, atDisplay.end()), (Strings{"ad", "ad_video"}));
}

TEST_F(VelkorAdsTest, BeforeAdsStartTheMechanismsEventsReachNeitherTheFacadeNorAnalytics) {
  StartAll();  // the analytics consent is unanswered: no ad start
  FacadeEvents events;
  const std::size_t before = AnalyticsEvents().size();
  // The events are raised on the mechanisms themselves, because no provider was handed over. The
  // facade and the tracker hear them only once the ads have started.
  Velkor::Instance()->Interstitials()->InterstitialDisplayEvent("menu");
  Velkor::Instance()->Rewarded()->VideoFailEvent("shop");
  // The frame gives a failure that was tracked late the chance to show up before the list is
  // checked.
  Tick();
  EXPECT_TRUE(events.raised.empty());
  EXPECT_EQ(AnalyticsEvents().size(), before);
}

TEST_F(VelkorAdsTest, QueriesAndCallsFollowTheMechanismsAndAreUnavailableWithoutAFacade) {
  GrantEveryConsent();
  // This call and the three below must return without effect. If one of them went through
  // Instance(), the facade would be created and the check after them would fail.
  EXPECT_FALSE(Velkor::IsInterstitialReady("menu")) << "no facade: the calls do not start one";
  Velkor::ShowInterstitial("menu");
  Velkor::ShowRewarded("shop");
  Velkor::ShowBanner();
  EXPECT_EQ(Velkor::Existing(), nullptr);

  StartWithProvider();
  provider->interstitialReady = true;
  provider->videoReady = true;
  provider->videoShowed = true;
  EXPECT_TRUE(Velkor::IsInterstitialReady("menu"));
  EXPECT_TRUE(Velkor::IsRewardedReady("shop", false));
  EXPECT_TRUE(Velkor::IsRewardedShowed());
  // The answer is read from the provider each time and not remembered, so it changes as soon as
  // the flag does.
  provider->videoShowed = false;
  EXPECT_FALSE(Velkor::IsRewardedShowed());

  FacadeEvents events;
  engine::Object::Destroy(Velkor::Instance()->gameObject());
  // The destroyed facade is gone only after the frame, so the calls below have to wait for this
  // tick.
  Tick();
  provider->calls.clear();
  EXPECT_FALSE(Velkor::IsInterstitialReady("menu"));
  EXPECT_FALSE(Velkor::IsRewardedReady("shop", true));
  EXPECT_FALSE(Velkor::IsRewardedShowed());
  Velkor::ShowInterstitial("menu");
  Velkor::ShowRewarded("shop");
  Velkor::ShowBanner();
  Velkor::HideBanner();
  // These calls are made with no facade and all three flags of the double as they were, with both
  // formats still ready. Nothing reaching the provider therefore comes from the missing facade and
  // not from missing adverts.
  Velkor::TrackNoRewardedVideo("shop");
  Tick();
  EXPECT_TRUE(provider->calls.empty());
  EXPECT_TRUE(events.raised.empty());
}

TEST_F(VelkorAdsTest, NoRewardedVideoIsTrackedAsARewardedFailureWhenOnline) {
  GrantEveryConsent();
  StartWithProvider();
  // There was no show request, so the failure event is the only trace that the game had no video
  // to offer. It carries the advert type and the place, as a failed rewarded show does.
  Velkor::TrackNoRewardedVideo("shop");
  Tick();
  const auto logged = plugins.analytics->Events();
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back().name, "ad_fail");
  // The parameters are a list of pairs, and the map makes the check independent of their order.
  // at() throws when a key is missing and std::get when the value is not a string, so either one
  // fails the test.
  std::map<std::string, android::JavaValue> parameters(logged.back().parameters.begin(), logged.back().parameters.end());
  EXPECT_EQ(std::get<std::string>(parameters.at("ad_type")), "rewarded");
  EXPECT_EQ(std::get<std::string>(parameters.at("ad_location")), "shop");
}

// The consent node with a view for the advertising identifier.
const char* kConsentWithAdIdView = R"("consent": {
  "consentTypeViewConfigurations": [
    {"consentType": 3, "consentViewTypeName": "Pellago.Privacy.PrivacyPolicyView", "askForConsentAutomatically": true},
    {"consentType": 8, "consentViewTypeName": "SdkTests.ScriptedAdIdView", "askForConsentAutomatically": false}
  ],
  "consentManagementViewTypeName": "",
  "consentStatusDataTypeName": "Pellago.Privacy.PreferencesConsentStatusData"
})";

TEST_F(VelkorAdsTest, ReviewModeAsksForTheAdvertisingIdentifierOncePerRun) {
  WriteConfig(std::string(kConsentWithAdIdView) + ",\n" + kLoggerNode);
  GrantStoredConsent();
  StartAll();
  Velkor::SetReviewMode(false);
  // Turning review mode off neither asks nor marks the question as asked, so it does not use up
  // the one request of this run.
  EXPECT_FALSE(Velkor::Instance()->ReviewPopupShowed());
  Velkor::SetReviewMode(true);
  Velkor::SetReviewMode(true);
  Tick();
  EXPECT_TRUE(Velkor::Instance()->ReviewPopupShowed());
  // The second request is made before the first has had a frame, and still only one view is shown.
  EXPECT_EQ(ScriptedAdIdView::shows, 1);

  RestartApplication();
  StartAll();
  Velkor::SetReviewMode(true);
  Tick();
  // The counter is static and survives the restart, so the second run's single show brings it from
  // 1 to 2. The mark that prevents a repeat belongs to the facade and is not stored.
  EXPECT_EQ(ScriptedAdIdView::shows, 2) << "a new run asks again";
}

TEST_F(VelkorAdsTest, ReviewModeNeverAsksWhenTheSwitchIsFalseOrTheAnswerWasNo) {
  struct Case {
    const char* name;
    Pairs local;
    bool denied;
    bool marked;  // reviewPopupShowed afterwards
  };
  // The two kinds of refusal leave different marks. A switched-off popup stays unmarked, while a
  // denied identifier is marked as done although no view was shown.
  const Case cases[] = {
      {"switch false in lower case", {{"Velkor_SHOW_IDFA_POPUP", "false"}}, false, false},
      {"switch FALSE", {{"Velkor_SHOW_IDFA_POPUP", "FALSE"}}, false, false},
      {"identifier denied", {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(std::string(kConsentWithAdIdView) + ",\n" + kLoggerNode);
    WriteLocalConfig(c.local);
    GrantStoredConsent();
    // The identifier's answer must be known before the start. limitAdTracking set to true means
    // denied, and false means granted.
    plugins.advertisingId->SetAnswer({.limitAdTracking = c.denied});
    StartAll();
    Velkor::SetReviewMode(true);
    Tick();
    EXPECT_EQ(ScriptedAdIdView::shows, 0);
    EXPECT_EQ(Velkor::Instance()->ReviewPopupShowed(), c.marked);
    NewInstall();
  }
}

TEST_F(VelkorAdsTest, AFailedReviewModeRequestIsLoggedAndSwallowed) {
  WriteConfig(std::string(kConsentWithAdIdView) + ",\n" + kLoggerNode);
  GrantStoredConsent();
  StartAll();
  // The view is told to fail only after the start-up, so the failure belongs to the review-mode
  // request alone.
  ScriptedAdIdView::fail = true;
  EXPECT_NO_THROW(Velkor::SetReviewMode(true));
  Tick();
  EXPECT_EQ(ScriptedAdIdView::shows, 1);
  // The fixed message and the exception are logged as separate entries, each once. The caller sees
  // neither, since SetReviewMode does not throw.
  EXPECT_EQ(logs.Count("Error while showing popup"), 1u);
  EXPECT_TRUE(logs.Texts(engine::LogType::Exception).size() == 1u) << "with the reason beside it";
}

TEST_F(VelkorAdsTest, TheWifiSettingsOpenThroughTheActivityAndTheBridgeIsReleasedEvenWhenItFails) {
  android::JavaRuntime& runtime = android::JavaRuntime::Instance();
  // Handles may already be open from the set-up, so the count before the call is the baseline
  // instead of zero.
  const int live = runtime.LiveHandles();
  Velkor::ShowWifiSettings();
  EXPECT_EQ(runtime.StartedActivities(), Strings{"android.settings.WIFI_SETTINGS"});
  EXPECT_EQ(runtime.LiveHandles(), live);
  // The unchanged live count would also hold if no bridge object had ever been made, so the test
  // also checks that an intent handle was created.
  EXPECT_GT(runtime.HandlesCreated("android.content.Intent"), 0);

  // With the class gone the intent cannot be created, which makes the call fail partway while
  // other handles may already be open.
  runtime.RemoveClass("android.content.Intent");
  EXPECT_THROW(Velkor::ShowWifiSettings(), android::AndroidJavaException) << "the failure reaches the caller";
  EXPECT_EQ(runtime.LiveHandles(), live);
  // Every activity handle that was created has been released, over the successful and the failed
  // call together.
  EXPECT_EQ(runtime.HandlesReleased("android.app.Activity"), runtime.HandlesCreated("android.app.Activity"));
  EXPECT_EQ(runtime.StartedActivities().size(), 1u);
}

}  // namespace
}  // namespace sdk_test
