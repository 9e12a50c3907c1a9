// The app-services adapters over the wrapper stand-ins.
#include "framework/adapters/firebase_services.h"

#include <gtest/gtest.h>

#include "../privacy/framework_fixture.h"
#include "framework/privacy/consent_service.h"

namespace framework_test {
namespace {

using namespace Pellago;
using namespace Pellago::Firebase;
using Pellago::Privacy::ConsentStatus;
using Pellago::Privacy::ConsentType;
using android::plugins::AnswerMode;

const char* kConsent = R"("consent": {
  "consentTypeViewConfigurations": [{"consentType": 3, "consentViewTypeName": "Pellago.Privacy.PrivacyPolicyView"}],
  "consentStatusDataTypeName": "Pellago.Privacy.PreferencesConsentStatusData"})";

class AdaptersTest : public FrameworkTest {
 protected:
  AdaptersTest() {
    plugins.advertisingId->SetMode(AnswerMode::Immediately);
    plugins.analytics->SetMode(AnswerMode::Immediately);
    plugins.remoteConfig->SetInitializeMode(AnswerMode::Immediately);
    plugins.remoteConfig->SetFetchMode(AnswerMode::Immediately);
    WriteConfig(kConsent);
  }
  // Looks the service up on each call, so after Restart it gives the new framework's instance.
  // After StopCore the lookup gives null, so a test that still needs the service then must keep
  // its own shared pointer.
  std::shared_ptr<IFirebaseService> Analytics() { return Core::GetService<IFirebaseService>(); }
  std::shared_ptr<IFirebaseRemoteConfigService> RemoteConfig() { return Core::GetService<IFirebaseRemoteConfigService>(); }
  std::shared_ptr<IFirebaseCrashlyticsService> Crash() { return Core::GetService<IFirebaseCrashlyticsService>(); }
};

TEST_F(AdaptersTest, LogEventOnceSurvivesARestartThroughThePreference) {
  ASSERT_TRUE(StartCore());
  Analytics()->LogEventOnce("tutorial_done");
  // The repeat within one run must already be dropped, before any restart is involved.
  Analytics()->LogEventOnce("tutorial_done");
  EXPECT_EQ(plugins.analytics->EventNames(), (std::vector<std::string>{"tutorial_done"}));
  // The mark is stored per event: "tutorial_done" gives the key "event_tutorial_done_tracked", and
  // 1 means it was logged.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("event_tutorial_done_tracked"), 1);

  // A new run of the application: a new framework over the same preference file.
  Restart();
  ASSERT_TRUE(StartCore());
  Analytics()->LogEventOnce("tutorial_done");
  Analytics()->LogEventOnce("first_fight");
  EXPECT_EQ(plugins.analytics->EventNames(), (std::vector<std::string>{"tutorial_done", "first_fight"}));
}

TEST_F(AdaptersTest, EventParametersBecomeTypedBundleValuesAndOthersAreLeftOut) {
  ASSERT_TRUE(StartCore());
  // Eight parameters, one per kind of value. Seven have a bundle type; the vector has none, so it
  // alone is left out and the others still go through.
  EventParameters parameters{{"flag", true},
                             {"count", std::int32_t{3}},
                             {"big", std::int64_t{1} << 40},
                             {"ratio", 0.5f},
                             {"precise", 0.25},
                             {"name", std::string("arena")},
                             {"literal", "text"},
                             {"list", std::vector<int>{1, 2}}};
  Analytics()->LogEvent("fight_end", parameters);
  auto events = plugins.analytics->Events();
  ASSERT_EQ(events.size(), 1u) << "the event is logged although one value was dropped";
  ASSERT_TRUE(events[0].withParameters);
  // Copied into a map for lookup by name. std::get throws when the variant holds another type, so
  // the checks below prove the type of a value as well as its content.
  std::map<std::string, android::JavaValue> got(events[0].parameters.begin(), events[0].parameters.end());
  EXPECT_EQ(got.size(), 7u);
  EXPECT_FALSE(got.contains("list"));
  EXPECT_EQ(std::get<bool>(got.at("flag")), true);
  EXPECT_EQ(std::get<std::int32_t>(got.at("count")), 3);
  // 1 << 40 is 1,099,511,627,776, whose low 32 bits are all zero. Narrowing it to a 32-bit integer
  // on the way would deliver 0.
  EXPECT_EQ(std::get<std::int64_t>(got.at("big")), std::int64_t{1} << 40);
  // 0.5 and 0.25 are exact in binary, so plain equality is enough for the float and the double.
  EXPECT_EQ(std::get<float>(got.at("ratio")), 0.5f);
  EXPECT_EQ(std::get<double>(got.at("precise")), 0.25);
  EXPECT_EQ(std::get<std::string>(got.at("name")), "arena");
  EXPECT_EQ(std::get<std::string>(got.at("literal")), "text");

  Analytics()->SetUserPropertyString("tier", "gold");
  Analytics()->SetUserId("player-1");
  EXPECT_EQ(plugins.analytics->UserProperties().at("tier"), "gold");
  EXPECT_EQ(plugins.analytics->UserIds(), (std::vector<std::string>{"player-1"}));
}

TEST_F(AdaptersTest, ConsentLaterGrantedTurnsAnalyticsAndCrashCollectionOn) {
  ASSERT_TRUE(StartCore());
  // With no stored status the adapters send neither true nor false. An early false would also fail
  // this check.
  EXPECT_TRUE(plugins.analytics->ConsentCalls().empty()) << "Unknown at start: nothing yet";
  EXPECT_TRUE(plugins.crashReport->CollectionEnabledCalls().empty());
  auto request = Core::GetService<Privacy::IConsentService>()->AskForConsentAsync(ConsentType::Analytics);
  // The request waits for the popup, so it has to be closed before Await; the other way round
  // nothing would complete the request.
  plugins.privacyPopup->Close();
  Await(request);
  // The single answer reaches both plugins, and exactly once each.
  EXPECT_EQ(plugins.analytics->ConsentCalls(), (std::vector<bool>{true}));
  EXPECT_EQ(plugins.crashReport->CollectionEnabledCalls(), (std::vector<bool>{true}));
}

TEST_F(AdaptersTest, KnownConsentIsAppliedAtStart) {
  // Written before StartCore because the stored status is read during start-up. The stored 2
  // arrives at each plugin as a single false.
  engine::PlayerPrefs::SetInt("consent_status_Analytics", 2);
  ASSERT_TRUE(StartCore());
  EXPECT_EQ(plugins.analytics->ConsentCalls(), (std::vector<bool>{false}));
  EXPECT_EQ(plugins.crashReport->CollectionEnabledCalls(), (std::vector<bool>{false}));
}

TEST_F(AdaptersTest, RemoteConfigurationKeepsTheLastGoodValues) {
  plugins.remoteConfig->SetValues({{"interstitial_interval", "60"}, {"banner_on", "TRUE"}});
  int initialized = 0, succeeded = 0, failed = 0;
  std::map<std::string, std::string> delivered;
  // Subscribes through the running service, so it can be called only after StartCore. The handlers
  // capture the counters by reference, which therefore have to outlive the service's events.
  auto subscribe = [&] {
    auto rc = RemoteConfig();
    rc->FirebaseRemoteConfigInitializedSuccessful.Subscribe([&] { ++initialized; });
    rc->RemoteConfigLoadingSucceeded.Subscribe([&](const std::map<std::string, std::string>& m) {
      ++succeeded;
      delivered = m;
    });
    rc->RemoteConfigLoadingFailed.Subscribe([&] { ++failed; });
  };
  // Initialisation answers later, so the events can be followed from the start.
  plugins.remoteConfig->SetInitializeMode(AnswerMode::Held);
  ASSERT_TRUE(StartCore());
  subscribe();
  EXPECT_EQ(plugins.remoteConfig->InitializeCalls(), (std::vector<std::int64_t>{3600}));
  EXPECT_FALSE(RemoteConfig()->IsRemoteConfigInitialized());
  // ReleaseHeld only lets the held answer go; WaitForAnswers returns once it has been delivered,
  // so both are needed before the state is read.
  plugins.remoteConfig->ReleaseHeld();
  plugins.remoteConfig->WaitForAnswers();
  EXPECT_TRUE(RemoteConfig()->IsRemoteConfigInitialized());
  EXPECT_EQ(initialized, 1);

  // Initialised and loaded are separate states: the first follows the initialisation answer, the
  // second needs a successful fetch.
  EXPECT_FALSE(RemoteConfig()->IsRemoteConfigLoaded());
  RemoteConfig()->FetchRemoteConfig();
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(delivered.at("interstitial_interval"), "60");
  EXPECT_TRUE(RemoteConfig()->IsRemoteConfigLoaded());

  plugins.remoteConfig->SetFetchSucceeds(false);
  RemoteConfig()->FetchRemoteConfig();
  EXPECT_EQ(failed, 1);
  // A failed fetch raises its event but clears neither the loaded flag nor the values of the fetch
  // before it.
  EXPECT_TRUE(RemoteConfig()->IsRemoteConfigLoaded());
  EXPECT_EQ(RemoteConfig()->RemoteConfig().at("banner_on"), "TRUE");

  // A list with a key twice is refused as a whole.
  plugins.remoteConfig->SetFetchSucceeds(true);
  plugins.remoteConfig->SetValues({{"a", "1"}, {"a", "2"}});
  RemoteConfig()->FetchRemoteConfig();
  EXPECT_EQ(succeeded, 1);
  // Still the two entries of the first fetch. Had the list been merged up to the repeated key, "a"
  // would be here and the size would be 3.
  EXPECT_EQ(RemoteConfig()->RemoteConfig().size(), 2u);
  EXPECT_EQ(RemoteConfig()->RemoteConfig().count("a"), 0u);

  StopCore();
  EXPECT_EQ(android::JavaRuntime::Instance().LiveHandles(), 0) << "stopping releases the wrapper handles";
}

// Each listener answers the very service that registered it, not whichever one Core holds.
TEST_F(AdaptersTest, ListenersAnswerTheServiceThatRegisteredThemEvenOutsideCore) {
  plugins.remoteConfig->SetValues({{"k", "v"}});
  // Built by hand while Core is not running, so the test itself must call Initialize and
  // Deinitialize.
  auto remoteConfig = std::make_shared<AndroidFirebaseRemoteConfigService>();
  remoteConfig->Initialize();
  EXPECT_TRUE(remoteConfig->IsRemoteConfigInitialized()) << "no Core at all: the listener still finds it";
  remoteConfig->FetchRemoteConfig();
  EXPECT_EQ(remoteConfig->RemoteConfig(), (std::map<std::string, std::string>{{"k", "v"}}));
  remoteConfig->Deinitialize();

  // The analytics adapter needs the consent service, so Core runs; the hand-made instance
  // gets its own answer, and Core's keeps the one it had.
  plugins.analytics->SetAppInstanceId("core-instance");
  ASSERT_TRUE(StartCore());
  ASSERT_EQ(Analytics()->AppInstanceId(), "core-instance");
  // Changed only after Core's service has its id, so the two instances ask for different answers.
  // A listener that went through Core would overwrite "core-instance" with "own-instance".
  plugins.analytics->SetAppInstanceId("own-instance");
  auto analytics = std::make_shared<AndroidFirebaseService>();
  analytics->Initialize();
  EXPECT_EQ(analytics->AppInstanceId(), "own-instance");
  EXPECT_EQ(Analytics()->AppInstanceId(), "core-instance");
  analytics->Deinitialize();
}

TEST_F(AdaptersTest, ThreadAppInstanceIdArrivesFromThePluginThread) {
  // Set before StartCore, since the id is requested during start-up; later it would no longer
  // affect that request.
  plugins.analytics->SetMode(AnswerMode::OnPluginThread);
  plugins.analytics->SetAppInstanceId("instance-77");
  ASSERT_TRUE(StartCore());
  plugins.analytics->WaitForAnswers();
  EXPECT_EQ(Analytics()->AppInstanceId(), "instance-77");
  EXPECT_EQ(plugins.analytics->AppInstanceIdRequests(), 1);
}

// The app-instance id may come while the framework stops: the listener must not look the
// service up through Core on the plugin's thread while the main thread clears it.
TEST_F(AdaptersTest, ThreadAnAppInstanceIdArrivingWhileTheFrameworkStopsIsHarmless) {
  plugins.analytics->SetMode(AnswerMode::Held);
  plugins.analytics->SetAppInstanceId("instance-late");
  ASSERT_TRUE(StartCore());
  // Keeps the service alive past StopCore, so its id can still be read once Core has let go of it.
  std::shared_ptr<IFirebaseService> analytics = Analytics();
  // Exactly one answer was held, the id request. From here its delivery races with StopCore.
  ASSERT_EQ(plugins.analytics->ReleaseHeld(), 1);
  StopCore();
  plugins.analytics->WaitForAnswers();
  EXPECT_FALSE(Core::GetService<IFirebaseService>());
  const std::string id = analytics->AppInstanceId();
  // Either side may win the race, so both an empty id and the complete one are accepted, but
  // nothing in between.
  EXPECT_TRUE(id.empty() || id == "instance-late") << id;
}

// A fetch answered while the framework stops must not read the wrapper handle that the
// stop releases.
TEST_F(AdaptersTest, ThreadAFetchAnsweredWhileTheFrameworkStopsIsHarmless) {
  plugins.remoteConfig->SetValues({{"k", "v"}});
  // Each pass starts Core afresh and runs the race again, because the two threads may interleave
  // differently every time.
  for (int run = 0; run < 4; ++run) {
    // Only the fetch is held. Initialisation still answers at once, so the service is ready when
    // FetchRemoteConfig is called.
    plugins.remoteConfig->SetFetchMode(AnswerMode::Held);
    ASSERT_TRUE(StartCore());
    std::shared_ptr<IFirebaseRemoteConfigService> rc = RemoteConfig();
    rc->FetchRemoteConfig();
    ASSERT_EQ(plugins.remoteConfig->ReleaseHeld(), 1);
    StopCore();
    plugins.remoteConfig->WaitForAnswers();
    // Stopping resets this flag whichever thread came first, while the values may be absent or
    // complete.
    EXPECT_FALSE(rc->IsRemoteConfigInitialized());
    const auto values = rc->RemoteConfig();
    EXPECT_TRUE(values.empty() || values.at("k") == "v");
  }
  EXPECT_EQ(android::JavaRuntime::Instance().LiveHandles(), 0) << "the late answer releases what it made";
}

TEST_F(AdaptersTest, ThreadRemoteConfigEventsComeOnThePluginThread) {
  plugins.remoteConfig->SetFetchMode(AnswerMode::OnPluginThread);
  plugins.remoteConfig->SetValues({{"k", "v"}});
  ASSERT_TRUE(StartCore());
  // Atomic because the handler writes on the plugin's thread and the test reads on its own.
  // Starting at true makes the check below fail if the handler never ran.
  std::atomic<bool> onMain{true};
  std::atomic<int> loaded{0};
  RemoteConfig()->RemoteConfigLoadingSucceeded.Subscribe([&](const std::map<std::string, std::string>&) {
    onMain = base::IsMainThread();
    ++loaded;
  });
  RemoteConfig()->FetchRemoteConfig();
  plugins.remoteConfig->WaitForAnswers();
  EXPECT_EQ(loaded.load(), 1);
  EXPECT_FALSE(onMain.load()) << "the adapters do not switch threads";
  EXPECT_EQ(RemoteConfig()->RemoteConfig().at("k"), "v");
}

TEST_F(AdaptersTest, CrashReportsPassKeysMessagesAndExceptions) {
  ASSERT_TRUE(StartCore());
  Crash()->SetCustomKey("sdk_version", "2.1.0");
  Crash()->SetCustomKey("level", std::int32_t{4});
  Crash()->SetCustomKey("ratio", 0.75f);
  Crash()->SetCustomKey("tablet", false);
  Crash()->LogMessage("entering arena");
  Crash()->SetUserId("player-1");
  // The plugin receives the text of what(), as the recorded exception list shows.
  Crash()->LogException(std::runtime_error("fight state lost"));
  auto keys = plugins.crashReport->CustomKeys();
  EXPECT_EQ(std::get<std::string>(keys.at("sdk_version")), "2.1.0");
  EXPECT_EQ(std::get<std::int32_t>(keys.at("level")), 4);
  EXPECT_EQ(std::get<float>(keys.at("ratio")), 0.75f);
  // false must arrive as a bool. A conversion to integer 0 would make std::get throw.
  EXPECT_EQ(std::get<bool>(keys.at("tablet")), false);
  EXPECT_EQ(plugins.crashReport->Messages(), (std::vector<std::string>{"entering arena"}));
  EXPECT_EQ(plugins.crashReport->UserIds(), (std::vector<std::string>{"player-1"}));
  EXPECT_EQ(plugins.crashReport->Exceptions(), (std::vector<std::string>{"fight state lost"}));
}

TEST_F(AdaptersTest, AMissingWrapperFailsItsServiceButNotTheStart) {
  // Removed before StartCore, so creating the wrapper fails while the crash service initialises.
  android::JavaRuntime::Instance().RemoveClass(android::plugins::CrashReportPlugin::kClassName);
  ASSERT_TRUE(StartCore());
  bool named = false;
  // Both names must stand in the same error line; two separate lines would not tie the Java
  // exception to the service.
  for (const std::string& line : logs.Texts(engine::LogType::Error))
    named = named || (line.find("AndroidFirebaseCrashlyticsService") != std::string::npos &&
                      line.find("java.lang.ClassNotFoundException") != std::string::npos);
  EXPECT_TRUE(named) << "the bridge's error is reported with the service";
  // The failed service can still be fetched from Core but reports itself uninitialised, and its
  // neighbour is unaffected.
  EXPECT_FALSE(Crash()->IsInitialized());
  EXPECT_TRUE(Analytics()->IsInitialized());
}

}  // namespace
}  // namespace framework_test
