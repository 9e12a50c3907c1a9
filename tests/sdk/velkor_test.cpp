// The SDK facade: start-up, the local configuration and parameters, and the provider gate
// with its waits, on the manual clock.
#include "sdk/velkor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "framework/adapters/firebase_services.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/transform.h"
#include "sdk/mediation/app_lovin_provider.h"
#include "sdk/mediation/banner_mechanism.h"
#include "sdk/mediation/conversion_value_reporter.h"
#include "sdk/mediation/interstitial_mechanism.h"
#include "sdk/mediation/rewarded_mechanism.h"
#include "sdk/tester_gui.h"
#include "sdk/velkor_core_modules.h"
#include "sdk/whitelist_mechanism.h"
#include "sdk_fixture.h"

namespace sdk_test {
namespace {

// Counts raises of a class-wide event while it lives.
class Raises {
 public:
  // The handler keeps a pointer to this object, so a Raises must stay where it was built. The
  // subscription is stored so that the destructor removes exactly this handler and no other
  // listener of the event.
  explicit Raises(base::Event<>& event) : event_(event), id_(event.Subscribe([this] { ++count; })) {}
  ~Raises() { event_.Unsubscribe(id_); }
  int count = 0;

 private:
  base::Event<>& event_;
  base::Subscription id_;
};

AppLovinProvider* Provider() {
  engine::GameObject* object = engine::GameObject::Find("AppLovinProvider");
  // A null result means that the ads have not started, since the facade creates the provider's
  // object only then. Tests use it for both outcomes.
  return object == nullptr ? nullptr : object->GetComponent<AppLovinProvider>();
}

// A plain function, so that it can be handed to TickUntil as the condition.
bool MediationStarted() { return Velkor::InitializationComplete(); }

class VelkorTest : public SdkTest {
 protected:
  // The time from the facade's start until InitializationStartEvent, in seconds of the
  // manual clock; -1 when it does not come within `limit`.
  double MediationDelay(double limit) {
    const double start = engine::Time::realtimeSinceStartupAsDouble();
    // The listener has to exist before StartVelkor(), because the event may already be raised
    // inside that call. The delay is then 0.0.
    Raises started(Velkor::InitializationStartEvent);
    Velkor::StartVelkor();
    double at = started.count > 0 ? 0.0 : -1.0;
    // The clock advances in steps of 0.05 s, so the result is exact only to one step. With a limit
    // of 20 the loop runs at most about 400 frames.
    for (double t = 0; t < limit && started.count == 0; t += 0.05) {
      Tick(0.05);
      if (started.count > 0) at = engine::Time::realtimeSinceStartupAsDouble() - start;
    }
    return at;
  }
};

TEST_F(VelkorTest, StartingTwiceMakesOneFacadeAndADestroyedOneIsNeverMadeAgain) {
  GrantStoredConsent();
  StartAll();
  Velkor* facade = Velkor::Instance();
  // The second start must find the running facade. Both the pointer and the number of objects are
  // checked, since a second object could exist without being the instance.
  Velkor::StartVelkor();
  EXPECT_EQ(Velkor::Instance(), facade);
  EXPECT_EQ(engine::Object::FindObjectsOfType<Velkor>().size(), 1u);
  EXPECT_EQ(facade->gameObject()->name(), "Velkor");
  EXPECT_EQ(facade->gameObject()->scene(), &engine::SceneManager::GetPersistentScene()) << "survives scene loads";
  for (const char* name : {"InterstitialMechanism", "RewardedMechanism", "WhitelistMechanism", "DeviceRegionMechanism",
                           "AnalyticsTracker", "BannerMechanism", "AppsFlyerProvider"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(Child(name), nullptr);
    EXPECT_EQ(Child(name)->transform()->parent(), facade->transform());
  }
  // The static instance pointers have to refer to the components on the facade's own children and
  // not to copies elsewhere.
  EXPECT_EQ(WhitelistMechanism::instance.Get(), Child("WhitelistMechanism")->GetComponent<WhitelistMechanism>());
  EXPECT_NE(BannerMechanism::Instance(), nullptr);

  engine::Object::Destroy(facade->gameObject());
  // The facade disappears with the frame and Instance() is null from then on. Unlike the first
  // use, this call does not create a new one.
  Tick();
  EXPECT_EQ(Velkor::Instance(), nullptr);
  Velkor::StartVelkor();
  EXPECT_TRUE(engine::Object::FindObjectsOfType<Velkor>().empty());
  // With the facade gone, the parameter calls return an empty text instead of failing, so callers
  // can still use them during shutdown.
  EXPECT_EQ(Velkor::GetLocalParameter("AppsFlyer_appId"), "");
  EXPECT_EQ(Velkor::GetParameter("AppsFlyer_appId"), "");
  EXPECT_EQ(Velkor::GetAppId(), "");
}

TEST_F(VelkorTest, InstanceStartsTheSdkOnFirstUse) {
  GrantStoredConsent();
  ASSERT_TRUE(StartCore());
  Velkor* facade = Velkor::Instance();
  // No StartVelkor() call comes before this, so Instance() itself must have created the facade and
  // its children.
  ASSERT_NE(facade, nullptr);
  EXPECT_NE(Child("AnalyticsTracker"), nullptr);
}

TEST_F(VelkorTest, UnknownAnalyticsConsentHoldsEveryProviderWhateverTheSettings) {
  const std::vector<Pairs> settings = {
      {},
      {{"wait_for_deeplink", "TRUE"}},
      {{"initialize_after_remote_config", "TRUE"}, {"manual_interstitial_caching", "TRUE"}},
  };
  for (const Pairs& values : settings) {
    SCOPED_TRACE(values.empty() ? "no settings" : values[0].first);
    WriteLocalConfig(values);
    StartAll();
    // Twenty seconds are longer than the six-second deep-link wait and the ten-second limits used
    // elsewhere, so no timed release can be mistaken for an answered consent.
    Tick(20.0);
    Tick();
    EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown);
    // Neither provider object exists and the attribution SDK received no call. The consent is
    // checked before the individual settings, so heldBy names the consent even when a setting
    // would also wait.
    EXPECT_EQ(Child("AppsFlyerProvider"), nullptr);
    EXPECT_EQ(Provider(), nullptr);
    EXPECT_FALSE(MediationStarted());
    EXPECT_TRUE(attribution->Calls().empty()) << "the attribution SDK is not even initialised";
    const Velkor::GateProgress progress = Velkor::Instance()->Progress();
    EXPECT_FALSE(progress.consentAnswered);
    EXPECT_EQ(progress.heldBy, "the analytics consent is not answered");
    NewInstall();
  }
}

TEST_F(VelkorTest, AnsweringTheConsentEitherWayStartsAttributionAndMediationThroughTheChangeNotification) {
  struct Case {
    const char* name;
    bool grantThroughThePopup;
    ConsentStatus analytics;
  };
  for (const Case& c : {Case{"granted in the popup", true, ConsentStatus::Granted},
                        Case{"denied", false, ConsentStatus::Denied}}) {
    SCOPED_TRACE(c.name);
    Raises started(Velkor::InitializationStartEvent);
    // There is no stored consent here, so the start has to stop at the gate. Only the answer below
    // can open it.
    StartAll();
    Tick();
    ASSERT_EQ(Child("AppsFlyerProvider"), nullptr);
    if (c.grantThroughThePopup)
      ASSERT_TRUE(plugins.privacyPopup->Close());
    else
      Answer(ConsentType::Analytics, ConsentStatus::Denied);
    Tick();
    ASSERT_NE(Velkor::Instance()->AppsFlyer(), nullptr);
    // A denied consent also starts attribution. The answer decides only what the provider is told,
    // not whether it starts.
    EXPECT_EQ(Velkor::Instance()->AppsFlyer()->HasGdprConsent(), c.analytics == ConsentStatus::Granted);
    const std::vector<vendor::SdkCall> calls = attribution->Calls();
    ASSERT_FALSE(calls.empty());
    // The first call carries the developer key, the application id and the name of the object that
    // receives the callbacks, in that order.
    EXPECT_EQ(calls[0], (vendor::SdkCall{"InitSdk", {"TestDevKey-4711", "com.ostrevan.arena", "AppsFlyerProvider"}}));
    // Without the deep-link and remote-configuration settings the gate waits only a frame, so two
    // ticks are enough for the mediation provider to appear.
    Tick();
    Tick();
    ASSERT_NE(Provider(), nullptr);
    EXPECT_EQ(started.count, 1);
    // In the denied case only the analytics consent was answered. The privacy policy stays open,
    // and the provider is therefore told false.
    EXPECT_EQ(Provider()->Consent(), c.grantThroughThePopup) << "the provider follows the PrivacyPolicy consent";
    EXPECT_TRUE(Velkor::Instance()->Progress().mediationStarted);
    NewInstall();
  }
}

TEST_F(VelkorTest, ThreadConsentChangeRaisedOnAPluginThreadRunsTheGateOnTheMainThread) {
  StartAll();
  Tick();
  // The status is stored first and the notification is then raised by hand from another thread,
  // because the gate reads the stored status when it runs.
  Consent()->SetConsentStatus(ConsentType::Analytics, ConsentStatus::Granted);
  std::thread plugin([&] { Consent()->ConsentStatusChanged(ConsentType::Analytics, ConsentStatus::Granted); });
  // The thread has ended before the check, so a missing provider means the work was queued and not
  // that it has yet to be requested. The next tick runs the queue.
  plugin.join();
  EXPECT_EQ(Child("AppsFlyerProvider"), nullptr) << "not on the plugin's thread";
  Tick();
  EXPECT_NE(Child("AppsFlyerProvider"), nullptr);
}

TEST_F(VelkorTest, GetParameterPrefersANonEmptyRemoteValue) {
  GrantStoredConsent();
  WriteLocalConfig({{"appId", "local-app"}, {"key", "local"}, {"blank remote", "local-blank"}, {"local only", "l"}});
  // The fetch is held back, so the configuration has values to offer but has not loaded them. That
  // separates the state before the load from the state after it.
  plugins.remoteConfig->SetFetchMode(AnswerMode::Held);
  plugins.remoteConfig->SetValues({{"key", "remote"}, {"blank remote", ""}, {"remote only", "r"}});
  StartAll();
  EXPECT_EQ(Velkor::GetRemoteParameter("key"), "") << "nothing is loaded yet";
  EXPECT_EQ(Velkor::GetParameter("key"), "local");

  plugins.remoteConfig->ReleaseHeld();
  // The held answer is delivered first and awaited, and the tick then lets the main thread take it
  // in. Reading earlier could still give the local values.
  plugins.remoteConfig->WaitForAnswers();
  Tick();
  struct Case {
    const char* key;
    const char* remote;
    const char* local;
    const char* parameter;
  };
  // An empty remote value counts as absent, so "blank remote" falls back to "local-blank". A key
  // that is only remote is found remotely, and a key in neither place gives an empty text.
  for (const Case& c : {Case{"key", "remote", "local", "remote"}, Case{"blank remote", "", "local-blank", "local-blank"},
                        Case{"remote only", "r", "", "r"}, Case{"local only", "", "l", "l"},
                        Case{"absent", "", "", ""}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Velkor::GetRemoteParameter(c.key), c.remote);
    EXPECT_EQ(Velkor::GetLocalParameter(c.key), c.local);
    EXPECT_EQ(Velkor::GetParameter(c.key), c.parameter);
  }
  EXPECT_EQ(Velkor::GetAppId(), "local-app");
}

TEST_F(VelkorTest, LocalValuesAreReadInTheirTextForm) {
  Pairs members;
  // The required keys are added so that the file is complete, and only the text form of the values
  // below is under test.
  for (const auto& [key, value] : kRequiredKeys) members.emplace_back(key, Str(value));
  const std::vector<std::tuple<const char*, std::string, const char*>> cases = {
      {"text", "<string>a &amp; b</string>", "a & b"},
      {"integer", "<integer>-42</integer>", "-42"},
      {"real", "<real>2.5</real>", "2.5"},
      {"whole real", "<real>6.0</real>", "6"},
      {"true", "<true/>", "True"},
      {"false", "<false/>", "False"},
      {"date", "<date>2024-03-01T12:30:15Z</date>", "2024-03-01T12:30:15Z"},
      {"data", "<data>AAEC</data>", "AAEC"},
      {"array", "<array><string>x</string></array>", ""},
      {"dictionary", "<dict><key>k</key><string>v</string></dict>", ""},
  };
  for (const auto& [key, xml, text] : cases) members.emplace_back(key, xml);
  WriteLocalConfigText(PlistXml(members));
  GrantStoredConsent();
  StartAll();
  // Booleans become "True" and "False", a whole real loses its fraction (6.0 gives "6"), and an
  // array or a dictionary has no text form and gives an empty string.
  for (const auto& [key, xml, text] : cases) EXPECT_EQ(Velkor::GetLocalParameter(key), text) << key;
}

TEST_F(VelkorTest, TheShippedConfigurationReadsTheSameInBothForms) {
  const std::filesystem::path target = root / "content" / "Android" / "AndroidConfiguration.plist";
  // One map per form: index 0 for the content file and index 1 for the binary one. Every key found
  // in the loaded configuration is read through the public call.
  std::map<std::string, std::string> seen[2];
  const std::filesystem::path sources[2] = {
      std::filesystem::path(ARENA_CONTENT_DIR) / "Android" / "AndroidConfiguration.plist",
      std::filesystem::path(ARENA_SOURCE_DIR) / "tests" / "data" / "plist" / "configuration_binary.plist"};
  for (int form = 0; form < 2; ++form) {
    // Both sources are copied over the same target, so the facade loads them by the same path and
    // only the file format differs.
    std::filesystem::copy_file(sources[form], target, std::filesystem::copy_options::overwrite_existing);
    GrantStoredConsent();
    StartAll();
    for (const auto& [key, value] : Velkor::Instance()->Configuration()) seen[form][key] = Velkor::GetLocalParameter(key);
    NewInstall();
  }
  EXPECT_EQ(seen[0], seen[1]);
  // Equal maps could both be empty, so the number of entries and one known value are checked too.
  EXPECT_EQ(seen[0].size(), 13u);
  EXPECT_EQ(seen[0].at("wait_for_deeplink"), "TRUE");
  EXPECT_TRUE(logs.Texts(engine::LogType::Error).empty()) << testing::PrintToString(logs.Texts(engine::LogType::Error));
}

TEST_F(VelkorTest, AnUnusableConfigurationIsOneErrorAndStartUpGoesOn) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"missing", ""},
      {"not a property list", "appId=com.ostrevan.arena"},
      {"array root", PlistXml({}).replace(PlistXml({}).find("<dict>"), 14, "<array><string>appId</string></array>")},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // An empty text stands for the missing file, so the file is removed instead of being written
    // empty.
    if (text.empty())
      std::filesystem::remove(root / "content" / "Android" / "AndroidConfiguration.plist");
    else
      WriteLocalConfigText(text);
    GrantStoredConsent();
    logs.Clear();
    StartAll();
    Tick();
    Tick();
    const Strings errors = logs.Texts(engine::LogType::Error);
    // An unusable file gives a single error. The missing required keys must not be reported on top
    // of it, since there is no configuration to look them up in.
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("Android/AndroidConfiguration"), std::string::npos) << errors[0];
    EXPECT_TRUE(Velkor::Instance()->Configuration().empty());
    EXPECT_EQ(Velkor::GetLocalParameter("appId"), "");
    // The rest of start-up does not depend on it: the providers start with empty keys.
    ASSERT_NE(Velkor::Instance()->AppsFlyer(), nullptr);
    // Attribution is started with two empty arguments, and the social SDK below gets an empty
    // application id.
    EXPECT_EQ(attribution->Calls()[0], (vendor::SdkCall{"InitSdk", {"", "", "AppsFlyerProvider"}}));
    ASSERT_EQ(social->InitCalls().size(), 1u);
    EXPECT_EQ(social->InitCalls()[0].appId, "");
    NewInstall();
  }
}

TEST_F(VelkorTest, EachMissingRequiredKeyIsNamedInOneErrorLine) {
  WriteLocalConfig({{"AppsFlyer_appId", "com.ostrevan.arena"}}, /*withRequired=*/false);
  GrantStoredConsent();
  StartAll();
  const Strings errors = logs.Texts(engine::LogType::Error);
  // Three keys are reported when missing, and one of them is given here, so exactly two errors
  // remain. Their order is fixed: the developer key comes first, then the social application id.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("'AppsFlyer_devKey'"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("'Facebook_appId'"), std::string::npos) << errors[1];
  ASSERT_FALSE(attribution->Calls().empty());
  EXPECT_EQ(attribution->Calls()[0].arguments[0], "") << "the developer key is empty, the start goes on";
  EXPECT_EQ(attribution->Calls()[0].arguments[1], "com.ostrevan.arena");
}

TEST_F(VelkorTest, FirstSessionDeepLinkWaitDefaultsToSixSecondsAndReadsEitherKey) {
  struct Case {
    Pairs values;
    double wait;
  };
  // The value under "deeplink_wait_time" decides whenever that key is present: with 1.5 and 4 the
  // wait is 1.5. If it is not a number, the default of 6 applies and the other key is not tried,
  // as the last row shows with "abc" and 4.
  const std::vector<Case> cases = {
      {{}, 6.0},
      {{{"deeplink_wait_time", "abc"}}, 6.0},
      {{{"deepling_wait_time", "2.5"}}, 2.5},
      {{{"deeplink_wait_time", "1.5"}, {"deepling_wait_time", "4"}}, 1.5},
      {{{"deeplink_wait_time", "abc"}, {"deepling_wait_time", "4"}}, 6.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    Pairs values = c.values;
    values.emplace_back("wait_for_deeplink", "TRUE");
    WriteLocalConfig(values);
    GrantStoredConsent();
    // Only the framework is started here. The facade must be started inside MediationDelay(), so
    // that its start is the zero point of the measurement.
    ASSERT_TRUE(StartCore());
    const double delay = MediationDelay(20.0);
    EXPECT_TRUE(Velkor::Instance()->IsFirstSession());
    // The wait starts one frame after the start and ends in the first frame past it.
    EXPECT_GE(delay, c.wait);
    // The tolerance of 0.15 s is three steps of 0.05 s, which covers the frame before the wait and
    // the rounding up to a whole step.
    EXPECT_LE(delay, c.wait + 0.15);
    NewInstall();
  }
}

TEST_F(VelkorTest, SecondSessionWaitsForConversionDataOnlyAndTheTimeOutReleasesIt) {
  // The stored zero marks the first session as past. It has to be written before the start,
  // because the facade reads the value then.
  engine::PlayerPrefs::SetInt("Velkor_FIRST_SESSION", 0);
  WriteLocalConfig({{"wait_for_deeplink", "TRUE"}});
  GrantStoredConsent();
  // The attribution SDK never answers, so only the time-out can end the wait.
  attribution->SetConversion({.kind = vendor::ConversionKind::Never});
  StartAll();
  EXPECT_FALSE(Velkor::Instance()->IsFirstSession());
  Tick(0.05);
  Tick(0.05);
  EXPECT_EQ(Velkor::Instance()->Progress().heldBy, "waiting for the attribution conversion data");
  // Two ticks of 0.05 s and the 9.8 s here add up to about 9.9 s, and nothing has started yet. The
  // next half second reaches past ten seconds and must bring the start.
  EXPECT_FALSE(TickUntil(MediationStarted, 9.8)) << "no timed wait, but no data either";
  EXPECT_TRUE(TickUntil(MediationStarted, 0.5)) << "the attribution time-out releases the start";
  // The time-out is reported as an answer without a known network, so the user property is set
  // even though no data came.
  EXPECT_EQ(plugins.analytics->UserProperties().at("ad_network"), "unknown");
}

TEST_F(VelkorTest, SecondSessionStartsAsSoonAsTheConversionDataArrives) {
  engine::PlayerPrefs::SetInt("Velkor_FIRST_SESSION", 0);
  WriteLocalConfig({{"wait_for_deeplink", "TRUE"}});
  GrantStoredConsent();
  attribution->SetConversion({.kind = vendor::ConversionKind::Never});
  Raises started(Velkor::InitializationStartEvent);
  StartAll();
  Tick(1.0);
  Tick(1.0);
  // Two seconds have passed and nothing has started, so the start below is caused by the data and
  // not by the time.
  EXPECT_EQ(started.count, 0);
  // The test delivers the callback itself, since the scripted SDK was told never to answer.
  attribution->SendCallback("onConversionDataSuccess", R"({"af_status": "Organic"})");
  Tick();
  EXPECT_EQ(started.count, 1);
  // A later answer (the time-out) does not start it again.
  Tick(11.0);
  EXPECT_EQ(started.count, 1);
  // The provider was initialised once, although both the data and the end of the attribution
  // time-out could have released the gate.
  EXPECT_EQ(Provider()->InitializeCount(), 1);
}

TEST_F(VelkorTest, WithoutTheDeepLinkFlagOnlyOneFrameIsWaited) {
  GrantStoredConsent();
  attribution->SetConversion({.kind = vendor::ConversionKind::Never});
  ASSERT_TRUE(StartCore());
  // One frame is one step of 0.05 s. The tiny addition only absorbs the rounding of the clock's
  // floating-point sum. The conversion data never comes, so the test also shows that it is not
  // waited for here.
  EXPECT_LE(MediationDelay(5.0), 0.05 + 1e-9);
}

TEST_F(VelkorTest, RemoteConfigWaitIsReleasedByLoadOrFailureAndOnlyTheExactFlagWaits) {
  struct Case {
    const char* flag;
    bool fetchSucceeds;
    bool waits;
  };
  // Only the exact text "TRUE" turns the wait on, unlike the mid-core flag, which is compared in
  // upper case. A failed fetch ends the wait just as a successful one does.
  for (const Case& c : {Case{"TRUE", true, true}, Case{"TRUE", false, true}, Case{"True", true, false},
                        Case{"true", true, false}}) {
    SCOPED_TRACE(std::string(c.flag) + (c.fetchSucceeds ? " load" : " failure"));
    WriteLocalConfig({{"initialize_after_remote_config", c.flag}});
    GrantStoredConsent();
    plugins.remoteConfig->SetFetchMode(AnswerMode::Held);
    plugins.remoteConfig->SetFetchSucceeds(c.fetchSucceeds);
    StartAll();
    Tick();
    Tick();
    EXPECT_EQ(plugins.remoteConfig->FetchCount(), 1) << "the facade asks for the remote configuration";
    // The fetch is held in each case. A flag in another spelling must therefore let the ads start
    // while the answer is still outstanding.
    EXPECT_EQ(MediationStarted(), !c.waits);
    if (c.waits) {
      EXPECT_EQ(Velkor::Instance()->Progress().heldBy, "waiting for the remote configuration");
      // Consent changes run the gate again meanwhile; the wait stays one wait.
      Answer(ConsentType::Analytics, ConsentStatus::Granted);
      Answer(ConsentType::Analytics, ConsentStatus::Granted);
      Tick(5.0);
      EXPECT_FALSE(MediationStarted());
      // One held answer means that the repeated gate passes did not request further fetches.
      EXPECT_EQ(plugins.remoteConfig->ReleaseHeld(), 1);
      plugins.remoteConfig->WaitForAnswers();
      Tick();
      Tick();
      Tick();
      EXPECT_TRUE(MediationStarted());
      // The two consent changes and the released wait together still give a single initialisation.
      EXPECT_EQ(Provider()->InitializeCount(), 1);
    }
    NewInstall();
  }
}

TEST_F(VelkorTest, ALoadThatEndedBeforeTheConsentWasAnsweredDoesNotHoldTheStart) {
  // Offline at launch: the facade's own fetch fails before the user has answered; a load
  // with no values does not count as loaded either.
  for (bool succeeds : {false, true}) {
    SCOPED_TRACE(succeeds ? "empty load" : "failed load");
    WriteLocalConfig({{"initialize_after_remote_config", "TRUE"}});
    // The fetch is answered at once, either as a failure or with no values, so it is over before
    // the consent is given.
    plugins.remoteConfig->SetFetchSucceeds(succeeds);
    StartAll();
    Tick();
    ASSERT_EQ(plugins.remoteConfig->FetchCount(), 1);
    ASSERT_TRUE(plugins.privacyPopup->Close());
    // The gate has to recognise a finished fetch. If it waited for the next load event, it would
    // wait for something that has already happened. Half a second is far below the ten-second
    // limit, so the time-out cannot be the cause.
    EXPECT_TRUE(TickUntil(MediationStarted, 0.5)) << Velkor::Instance()->Progress().heldBy;
    NewInstall();
  }
}

TEST_F(VelkorTest, ARemoteConfigurationThatNeverAnswersIsGivenUpAfterTenSeconds) {
  WriteLocalConfig({{"initialize_after_remote_config", "TRUE"}});
  GrantStoredConsent();
  plugins.remoteConfig->SetFetchMode(AnswerMode::Never);
  StartAll();
  // After 9.9 s the start is still held, and the next 0.3 s go past the ten-second limit. The
  // release must fall between 9.9 and 10.2 s.
  EXPECT_FALSE(TickUntil(MediationStarted, 9.9));
  EXPECT_EQ(Velkor::Instance()->Progress().heldBy, "waiting for the remote configuration");
  EXPECT_TRUE(TickUntil(MediationStarted, 0.3));
  EXPECT_EQ(logs.Count("Velkor :: the remote configuration did not load within 10 s; the adverts start without it."), 1u);
}

TEST_F(VelkorTest, TheMidCoreReporterIsChosenByTheUpperCasedFlag) {
  for (const auto& [flag, midCore] : std::vector<std::pair<const char*, bool>>{
           {"true", true}, {"TRUE", true}, {"True", true}, {"FALSE", false}, {"", false}, {"yes", false}}) {
    SCOPED_TRACE(flag);
    // An empty flag stands for a configuration without the key, not for a key with an empty value.
    WriteLocalConfig(*flag == '\0' ? Pairs{} : Pairs{{"Velkor_MidCore", flag}});
    StartAll();
    // No consent was granted in this test, so the reporter is created by the facade's start-up and
    // does not depend on the provider gate.
    ASSERT_NE(ConversionValueReporter::Current(), nullptr);
    EXPECT_EQ(ConversionValueReporter::Current()->IsMidCore(), midCore);
    EXPECT_EQ(ConversionValueReporter::Current()->Enabled(), midCore) << "the standard one is created disabled";
    NewInstall();
  }
}

TEST_F(VelkorTest, MediationStartsOnceAndIsHandedToEveryMechanism) {
  for (const auto& [manual, automatic] : std::vector<std::pair<const char*, bool>>{{"TRUE", false}, {"true", true}, {"", true}}) {
    SCOPED_TRACE(manual);
    WriteLocalConfig(*manual == '\0' ? Pairs{} : Pairs{{"manual_interstitial_caching", manual}});
    GrantStoredConsent();
    Raises started(Velkor::InitializationStartEvent);
    StartAll();
    Tick();
    // Consent changes after the start run the gate again.
    Answer(ConsentType::Analytics, ConsentStatus::Granted);
    Tick();
    Answer(ConsentType::PrivacyPolicy, ConsentStatus::Granted);
    Tick();
    EXPECT_EQ(started.count, 1);
    EXPECT_EQ(engine::Object::FindObjectsOfType<AppLovinProvider>().size(), 1u);
    AppLovinProvider* provider = Provider();
    ASSERT_NE(provider, nullptr);
    // As a child of the facade the provider shares its lifetime and its persistent scene.
    EXPECT_EQ(provider->gameObject()->transform()->parent(), Velkor::Instance()->transform());
    EXPECT_EQ(provider->InitializeCount(), 1);
    // Automatic caching is the opposite of the manual setting, and only the exact "TRUE" switches
    // it off. Both "true" and a missing key leave it on.
    EXPECT_EQ(provider->AutoInterstitialCaching(), automatic);
    EXPECT_TRUE(provider->Consent());
    EXPECT_EQ(Velkor::Instance()->AdsProvider(), provider);
    // The facade and the three mechanisms must share one provider. With different ones, the
    // readiness and the show could refer to different adverts.
    EXPECT_EQ(Velkor::Instance()->Interstitials()->AdsProvider(), provider);
    EXPECT_EQ(Velkor::Instance()->Rewarded()->AdsProvider(), provider);
    EXPECT_EQ(BannerMechanism::Instance()->AdsProvider(), provider);
    EXPECT_TRUE(Velkor::InitializationComplete());
    NewInstall();
  }
}

TEST_F(VelkorTest, FirstSessionAndNoAdsFlagsComeFromThePreferences) {
  GrantStoredConsent();
  StartAll();
  EXPECT_TRUE(Velkor::Instance()->IsFirstSession());
  EXPECT_FALSE(Velkor::Instance()->NoAds());
  // The stored flag is already 0 during the first session, while the facade keeps its answer from
  // the start. Later sessions are recognised even if this one ends abruptly.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Velkor_FIRST_SESSION", 1), 0);

  engine::PlayerPrefs::SetInt("Velkor_NO_ADS", 1);
  RestartApplication();
  StartAll();
  // The restart reads both preferences again: the first gives a second session, and the one
  // written by hand above gives no-ads.
  EXPECT_FALSE(Velkor::Instance()->IsFirstSession());
  EXPECT_TRUE(Velkor::Instance()->NoAds());
}

TEST_F(VelkorTest, OnePauseAndResumeRaisesBackFromBackgroundOnce) {
  GrantStoredConsent();
  StartAll();
  Raises back(Velkor::BackFromBackgroundEvent);
  engine->SetPaused(false);  // a resume with no pause before it
  Tick();
  // A resume alone is not a return from the background. The facade has to have seen a pause first.
  EXPECT_EQ(back.count, 0);
  engine->SetPaused(true);
  Tick();
  EXPECT_EQ(back.count, 0);
  engine->SetPaused(false);
  Tick();
  EXPECT_EQ(back.count, 1);
  engine->SetPaused(true);
  engine->SetPaused(false);
  // No tick lies between this pause and resume or before the check, so the event is raised
  // directly in the resume call.
  EXPECT_EQ(back.count, 2);
}

TEST_F(VelkorTest, TheFrameworkStartWritesTheCrashReportKeysAndFetchesTheRemoteConfiguration) {
  GrantStoredConsent();
  StartAll();
  const auto keys = plugins.crashReport->CustomKeys();
  EXPECT_EQ(std::get<std::string>(keys.at("Velkor Version")), "1.42.0");
  // The module list is taken from the code itself, so a new module is covered here without a
  // change to the test.
  for (const auto& [name, version] : VelkorCoreModules::Modules()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(keys.contains(name));
    EXPECT_EQ(std::get<std::string>(keys.at(name)), version);
  }
  EXPECT_EQ(std::get<std::string>(keys.at("Bundle Version")), "0.2.6");
  EXPECT_EQ(std::get<std::string>(keys.at("Application Identifier")), "com.ostrevan.arena.test");
  // The facade fetches once at start-up. The two log counts below show that its start-up steps
  // also ran once each.
  EXPECT_EQ(plugins.remoteConfig->FetchCount(), 1);
  EXPECT_EQ(logs.Count("Velkor :: OnCoreInitialization"), 1u);
  EXPECT_EQ(logs.Count("Velkor :: FetchRemoteConfig"), 1u);
}

TEST_F(VelkorTest, AFacadeStartedBeforeTheFrameworkCatchesUpWhenItStarts) {
  GrantStoredConsent();
  // The initialisation is held back before the facade starts, so consent and remote configuration
  // become available at different times.
  plugins.remoteConfig->SetInitializeMode(AnswerMode::Held);
  Velkor::StartVelkor();
  ASSERT_NE(Velkor::Instance(), nullptr);
  EXPECT_EQ(Child("AppsFlyerProvider"), nullptr) << "no consent service yet";
  ASSERT_TRUE(StartCore());
  // The stored consent can be read only once the framework is up. The facade has to look again at
  // that moment, since no consent change announces an answer from an earlier run.
  EXPECT_NE(Child("AppsFlyerProvider"), nullptr) << "the framework's start runs the gate";
  EXPECT_EQ(plugins.remoteConfig->FetchCount(), 0) << "the remote configuration is not initialised yet";
  plugins.remoteConfig->ReleaseHeld();
  plugins.remoteConfig->WaitForAnswers();
  // The released initialisation reaches the facade on the main thread, which then makes the fetch
  // it could not make before.
  Tick();
  EXPECT_EQ(plugins.remoteConfig->FetchCount(), 1);
  EXPECT_EQ(logs.Count("Velkor :: OnFirebaseRemoteConfigInitializedSuccessfulEvent"), 1u);
}

TEST_F(VelkorTest, TheSocialSdkIsStartedOnceAndToldThePrivacyChoices) {
  struct Case {
    const char* name;
    bool limitAdTracking;
    bool answered;
    // Per gate pass after the SDK is up: its completion, then the consent change, which the
    // facade hears twice (it subscribes at start-up and again once the framework is up).
    std::vector<bool> tracking;
  };
  // The granted case gives three reports of true: one when the SDK is up and two from the single
  // consent change. The denied case gives the same three with false, and the unknown case gives
  // none, because there is no choice to pass on.
  for (const Case& c : {Case{"granted", false, true, {true, true, true}},
                        Case{"denied", true, true, {false, false, false}},
                        Case{"unknown", false, false, {}}}) {
    SCOPED_TRACE(c.name);
    plugins.advertisingId->SetAnswer({.limitAdTracking = c.limitAdTracking});
    if (!c.answered) plugins.advertisingId->SetMode(AnswerMode::Never);
    GrantStoredConsent();
    Raises initialized(Velkor::FbInitComplete);
    StartAll();
    ASSERT_EQ(social->InitCalls().size(), 1u);
    const vendor::SocialSdk::InitSettings init = social->InitCalls()[0];
    EXPECT_EQ(init.appId, "100000000000042");
    // The client token is left unset instead of empty, since the test configuration does not
    // contain one.
    EXPECT_FALSE(init.clientToken.has_value());
    EXPECT_TRUE(init.cookie && init.logging && init.status && init.frictionlessRequests);
    EXPECT_FALSE(init.xfbml);
    EXPECT_FALSE(init.authResponse.has_value());
    EXPECT_EQ(init.locale, "en_US");
    Tick();
    EXPECT_EQ(initialized.count, 1);
    EXPECT_TRUE(Velkor::Instance()->Progress().socialSdkInitialized);
    Answer(ConsentType::Analytics, ConsentStatus::Granted);
    // The consent change runs the gate again after the SDK is up, and no second initialisation may
    // follow.
    EXPECT_EQ(social->InitCalls().size(), 1u);
    // One call with an empty list of options is expected, which is different from no call at all.
    EXPECT_EQ(social->DataProcessingOptionsCalls(), (std::vector<std::vector<std::string>>{{}})) << "sent once";
    EXPECT_EQ(social->AdvertiserTrackingCalls(), c.tracking);
    NewInstall();
    // The mode is put back by hand, so a case that silenced the identifier does not affect
    // whatever follows it.
    plugins.advertisingId->SetMode(AnswerMode::Immediately);
  }
}

TEST_F(VelkorTest, TheTesterOverlayComesOnlyWithTheExactRemoteFlag) {
  for (const auto& [flag, shown] : std::vector<std::pair<const char*, bool>>{{"TRUE", true}, {"true", false}}) {
    SCOPED_TRACE(flag);
    plugins.remoteConfig->SetValues({{"TESTER_GUI_ON", flag}});
    // The answer is held until the facade is up, so the overlay here is brought by a load that
    // ends after the start-up.
    plugins.remoteConfig->SetFetchMode(AnswerMode::Held);
    GrantStoredConsent();
    StartAll();
    EXPECT_EQ(plugins.remoteConfig->ReleaseHeld(), 1);
    plugins.remoteConfig->WaitForAnswers();
    Tick();
    // The object exists for "TRUE" only. The flag comes from the remote values, and the lower-case
    // spelling counts as off.
    EXPECT_EQ(Child("TesterGUI") != nullptr, shown);
    NewInstall();
  }
}

TEST_F(VelkorTest, AFetchAnsweredBeforeTheOverlayWaitsStillBringsIt) {
  plugins.remoteConfig->SetValues({{"TESTER_GUI_ON", "TRUE"}});
  GrantStoredConsent();  // the fetch is answered at once, during the facade's start-up
  StartAll();
  Tick();
  EXPECT_NE(Child("TesterGUI"), nullptr);
  EXPECT_EQ(engine::Object::FindObjectsOfType<TesterGUI>().size(), 1u);
  plugins.remoteConfig->SetValues({{"TESTER_GUI_ON", "TRUE"}, {"other", "1"}});
  // A second load with the same flag runs the overlay's condition again, and the overlay that is
  // already there must be kept as the only one.
  Pellago::Core::GetService<Pellago::Firebase::IFirebaseRemoteConfigService>()->FetchRemoteConfig();
  Tick();
  EXPECT_EQ(engine::Object::FindObjectsOfType<TesterGUI>(true).size(), 1u) << "a later load makes no second overlay";
}

TEST_F(VelkorTest, MechanismEventsReachTheFacadeEventsAndTheTracker) {
  GrantStoredConsent();
  StartAll();
  Tick();
  Tick();
  // The mechanisms are wired to the facade when the ads start, so raising their events earlier
  // would show nothing.
  ASSERT_TRUE(MediationStarted());
  Velkor* facade = Velkor::Instance();
  InterstitialMechanism& interstitials = *facade->Interstitials();
  RewardedMechanism& rewarded = *facade->Rewarded();
  struct Case {
    const char* name;
    std::function<void()> raise;
    base::Event<>* facadeEvent;
    Strings analytics;
  };
  // The events are raised on the mechanisms, except the first banner row, which uses the provider.
  // A null facade event marks the cached video, which is tracked but has no counterpart on the
  // facade.
  const std::vector<Case> cases = {
      {"interstitial close", [&] { interstitials.InterstitialCloseEvent(); }, &Velkor::InterstitialCloseEvent, {}},
      {"interstitial display", [&] { interstitials.InterstitialDisplayEvent("menu"); }, &Velkor::InterstitialDisplayEvent,
       {"ad"}},
      {"interstitial click", [&] { interstitials.InterstitialClickEvent(); }, &Velkor::InterstitialClickEvent, {}},
      {"interstitial fail", [&] { interstitials.InterstitialFailEvent(); }, &Velkor::InterstitialFailEvent, {}},
      {"video cancel", [&] { rewarded.VideoCanceledEvent(); }, &Velkor::VideoCancelEvent, {"ad_fill"}},
      {"video click", [&] { rewarded.VideoClickEvent(); }, &Velkor::VideoClickEvent, {}},
      {"video success", [&] { rewarded.VideoSuccessEvent(); }, &Velkor::VideoSuccessEvent, {}},
      {"video display", [&] { rewarded.VideoDisplayEvent("shop"); }, &Velkor::VideoDisplayEvent, {"ad", "ad_video"}},
      {"video cached", [&] { rewarded.VideoCachedSuccessfulEvent(); }, nullptr, {"ad_fill"}},
      {"banner shown", [&] { facade->AdsProvider()->BannerShowEvent(); }, &Velkor::BannerDisplayEvent, {}},
      {"cross-promotion banner", [&] { BannerMechanism::Instance()->BannerShown(); }, &Velkor::BannerDisplayEvent, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = plugins.analytics->Events().size();
    // The counter subscribes when it is built and must not be moved, so it is created in place,
    // and only for rows that have a facade event.
    std::optional<Raises> raised;
    if (c.facadeEvent != nullptr) raised.emplace(*c.facadeEvent);
    c.raise();
    if (raised) {
      EXPECT_EQ(raised->count, 1);
    }
    Strings names = plugins.analytics->EventNames();
    // Only the events added by this row are compared: the names from the earlier length to the
    // end.
    EXPECT_EQ(Strings(names.begin() + static_cast<std::ptrdiff_t>(before), names.end()), c.analytics);
  }
  const auto events = plugins.analytics->Events();
  const auto display = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.name == "ad_video"; });
  ASSERT_NE(display, events.end());
  // The placement is the first parameter of the event. Only the video rows track this name, so the
  // first match is the display raised above.
  EXPECT_EQ(std::get<std::string>(display->parameters.at(0).second), "shop");
}

TEST_F(VelkorTest, ACancelIsRaisedBeforeItsFillIsTrackedAndAFailureIsReportedWhenOnline) {
  auto probe = std::make_shared<ProbeDouble>();
  // The probe counts its calls and is installed before the start, so the test can tell when it was
  // asked.
  AnalyticsTracker::SetConnectivityProbe(probe);
  GrantStoredConsent();
  StartAll();
  Tick();
  Tick();
  ASSERT_TRUE(MediationStarted());
  auto fills = [&] {
    const Strings names = plugins.analytics->EventNames();
    return std::count(names.begin(), names.end(), "ad_fill");
  };
  // The provider's first rewarded load may have been tracked as a fill already.
  const std::ptrdiff_t before = fills();
  // The value -1 cannot be a count, so a handler that never ran is noticed in the comparison
  // below.
  std::ptrdiff_t fillsWhenRaised = -1;
  const base::Subscription id = Velkor::VideoCancelEvent.Subscribe([&] { fillsWhenRaised = fills(); });
  Velkor::Instance()->Rewarded()->VideoCanceledEvent();
  Velkor::VideoCancelEvent.Unsubscribe(id);
  // In the handler the number of fills is still the old one, and directly after the raise it is
  // one higher. The game therefore hears the cancel before the tracking.
  EXPECT_EQ(fillsWhenRaised, before);
  EXPECT_EQ(fills(), before + 1);

  Raises failed(Velkor::VideoFailEvent);
  Velkor::Instance()->Rewarded()->VideoFailEvent("shop");
  // The facade event is raised at once, while its tracking has to wait for the probe, so the two
  // are checked on different sides of the tick.
  EXPECT_EQ(failed.count, 1);
  EXPECT_EQ(probe->calls, 0) << "the probe runs at the end of the frame";
  Tick();
  EXPECT_EQ(probe->calls, 1);
  EXPECT_EQ(plugins.analytics->EventNames().back(), "ad_fail");
}

TEST_F(VelkorTest, ShowConsentAsksForPrivacyPolicyAndAnalyticsAndCompletesWhenTheViewCloses) {
  GrantStoredConsent();
  StartAll();
  // The stored answers keep the popup from opening by itself, so the one counted below comes from
  // ShowConsent().
  ASSERT_TRUE(plugins.privacyPopup->Shows().empty());
  base::Task<> shown = Velkor::ShowConsent();
  Tick();
  EXPECT_EQ(plugins.privacyPopup->Shows().size(), 1u);
  // The popup is open but not answered. The task must stay pending, since a caller waits on it for
  // the user's decision.
  EXPECT_FALSE(shown.IsCompleted());
  ASSERT_TRUE(plugins.privacyPopup->Close());
  // Closing the popup does not complete the task at once. The answers need frames on the main
  // thread before the task is done.
  Tick();
  Tick();
  EXPECT_TRUE(shown.IsCompletedSuccessfully());
}

TEST_F(VelkorTest, ThreadSecretsNeverReachTheLogOfAFullStartUp) {
  // The shipped configuration, through the whole gate, with the SDKs answering on threads.
  std::filesystem::copy_file(std::filesystem::path(ARENA_CONTENT_DIR) / "Android" / "AndroidConfiguration.plist",
                             root / "content" / "Android" / "AndroidConfiguration.plist",
                             std::filesystem::copy_options::overwrite_existing);
  // The answer modes are set before the start, so log lines written from the SDKs' threads are
  // part of the check too.
  attribution->SetAnswerMode(AnswerMode::OnPluginThread);
  social->SetAnswerMode(AnswerMode::OnPluginThread);
  plugins.remoteConfig->SetFetchMode(AnswerMode::OnPluginThread);
  StartAll();
  Tick();
  ASSERT_TRUE(plugins.privacyPopup->Close());
  ASSERT_TRUE(TickUntil(MediationStarted, 30.0)) << Velkor::Instance()->Progress().heldBy;
  // Text that is not JSON takes the error path of the conversion data, where a message might quote
  // more than it should.
  Velkor::Instance()->AppsFlyer()->onConversionDataSuccess("{not json");
  // The next call into the attribution SDK is made to fail, which adds the log output of a refused
  // call.
  attribution->FailCall("SetAdditionalData", "refused");
  Velkor::Instance()->AppsFlyer()->SendAdditionalData();

  const std::string devKey = Velkor::GetLocalParameter("AppsFlyer_devKey");
  const std::string mediationKey = Velkor::GetLocalParameter("AppLovin_id");
  // An empty text is found at the start of every line, so without these two checks a missing key
  // would fail the search below for a misleading reason.
  ASSERT_FALSE(devKey.empty());
  ASSERT_FALSE(mediationKey.empty());
  ASSERT_EQ(attribution->Calls()[0].arguments[0], devKey) << "the key reached the SDK";
  const auto lines = logs.Entries();
  // The search proves something only if the start-up has written a fair number of lines, so a
  // nearly empty log stops the test here.
  ASSERT_GT(lines.size(), 10u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.text.find(devKey), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find(mediationKey), std::string::npos) << line.text;
  }
}

}  // namespace
}  // namespace sdk_test
