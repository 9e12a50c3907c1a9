// The attribution provider over the attribution SDK stand-in: its start, the conversion data
// and what it records, the time-out, additional data and the other callbacks.
#include "sdk/apps_flyer_provider.h"

#include <gtest/gtest.h>

#include "platform/vendor/mediation_sdk.h"
#include "sdk_fixture.h"

namespace sdk_test {
namespace {

// Holds one provider per Start(): `provider` is null until then, and `received` counts the
// announcements since the latest Start(). A test that needs a particular conversion sets it on
// `attribution` before Start().
class AppsFlyerProviderTest : public SdkTest {
 protected:
  AppsFlyerProviderTest() { GrantStoredConsent(); }
  // Starts the provider on its own object, as the facade does.
  AppsFlyerProvider& Start() {
    // The first test expects this same name as the third argument of InitSdk, so the two have to
    // change together.
    provider = engine::GameObject::Create("AppsFlyerProvider")->AddComponent<AppsFlyerProvider>();
    // The loop tests call Start() several times, so the count begins again here. Subscribing
    // before Initialize() means that an announcement raised during initialization would be counted
    // too.
    received = 0;
    provider->ReceivedConversionData.Subscribe([this] { ++received; });
    provider->Initialize("com.ostrevan.arena", "TestDevKey-4711");
    return *provider;
  }
  std::map<std::string, std::string> Properties() const { return plugins.analytics->UserProperties(); }

  AppsFlyerProvider* provider = nullptr;
  int received = 0;
};

TEST_F(AppsFlyerProviderTest, InitializeStartsTheSdkTiedToTheAppInstanceAndSendsTheVersions) {
  ASSERT_TRUE(StartCore());
  attribution->SetConversion({.kind = vendor::ConversionKind::Never});
  Start();
  // The whole list is compared, so order matters as well as presence: the customer id has to be
  // set after InitSdk and before StartSdk.
  EXPECT_EQ(attribution->CallNames(),
            (Strings{"InitSdk", "SetCustomerUserId", "StartSdk", "AdRevenue.Start", "SetAdditionalData"}));
  EXPECT_EQ(attribution->Calls()[0].arguments, (Strings{"TestDevKey-4711", "com.ostrevan.arena", "AppsFlyerProvider"}));
  EXPECT_EQ(attribution->Calls()[1].arguments, (Strings{"app-instance-0001"}));
  // The pairs are compared in order. The mediation version is read from the SDK itself, so a new
  // version of it does not break this expectation.
  EXPECT_EQ(attribution->AdditionalData(),
            (Pairs{{"velkor", "1.42.0 AL"}, {"iap", ",,"}, {"cp", "1.5.13.5,2.0.5.0"}, {"ads", "0.1.6.0"},
                   {"med", vendor::MediationSdk::Version()}}));
  const Strings messages = logs.Texts(engine::LogType::Log);
  // The search is for the exact text, so the trailing space belongs to the expected message.
  EXPECT_NE(std::find(messages.begin(), messages.end(), "START APPS FLYER INITIALIZE "), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "END APPS FLYER INITIALIZE "), messages.end());
}

TEST_F(AppsFlyerProviderTest, WithoutAnInstanceIdNoCustomerIdIsSetAndTheVersionsWaitForTheFramework) {
  plugins.analytics->SetAppInstanceId("");
  Start();  // the framework is not up yet
  // Two calls of the usual five are absent: SetCustomerUserId, which has no id to send, and
  // SetAdditionalData, which waits for the framework.
  EXPECT_EQ(attribution->CallNames(), (Strings{"InitSdk", "StartSdk", "AdRevenue.Start"}));
  ASSERT_TRUE(StartCore());
  // Start() is not called again: the framework coming up is what makes the waiting provider send
  // its versions.
  EXPECT_EQ(attribution->CallNames().back(), "SetAdditionalData");
  EXPECT_EQ(attribution->AdditionalData().front(), (std::pair<std::string, std::string>{"velkor", "1.42.0 AL"}));
}

TEST_F(AppsFlyerProviderTest, ConversionDataBecomesUserPropertiesAndTheAdSourcePreference) {
  struct Case {
    const char* name;
    std::string data;
    std::optional<std::string> adNetwork;  // user property; nullopt: not set
    std::optional<std::string> campaign;
    std::optional<std::string> adSource;  // preference
  };
  // The rows fix three distinctions. The status is compared case-sensitively, so "non-organic"
  // records "organic" while its campaign is still taken. A missing or null media source falls back
  // to "organic", but an empty one is recorded as "". Without a status neither the network nor the
  // preference is written, yet the campaign still is.
  const std::vector<Case> cases = {
      {"non-organic", R"({"af_status": "Non-organic", "media_source": "N", "campaign": "C"})", "N", "C", "N"},
      {"organic", R"({"af_status": "Organic", "media_source": "N"})", "organic", std::nullopt, "organic"},
      {"other status with campaign", R"({"af_status": "non-organic", "campaign": "C"})", "organic", "C", "organic"},
      {"non-organic without source", R"({"af_status": "Non-organic"})", "organic", std::nullopt, "organic"},
      {"non-organic with null source", R"({"af_status": "Non-organic", "media_source": null})", "organic", std::nullopt,
       "organic"},
      {"empty source", R"({"af_status": "Non-organic", "media_source": ""})", "", std::nullopt, ""},
      {"no status", R"({"media_source": "N", "campaign": "C"})", std::nullopt, "C", std::nullopt},
      {"null status and campaign", R"({"af_status": null, "campaign": null})", std::nullopt, std::nullopt, std::nullopt},
  };
  ASSERT_TRUE(StartCore());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a clean state: "no status" expects no preference, although the row before it
    // has just stored an empty one.
    NewInstall();
    ASSERT_TRUE(StartCore());
    attribution->SetConversion({.kind = vendor::ConversionKind::Raw, .raw = c.data});
    Start();
    Tick();
    // This holds for every row, the one with null status and campaign included: data that records
    // nothing is still data received.
    EXPECT_TRUE(provider->HasConversionData());
    EXPECT_EQ(received, 1);
    ASSERT_TRUE(provider->ConversionData().has_value());
    const auto properties = Properties();
    // An absent property becomes nullopt, which keeps it apart from one that was set to an empty
    // string.
    auto property = [&](const char* name) -> std::optional<std::string> {
      auto it = properties.find(name);
      return it == properties.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    EXPECT_EQ(property("ad_network"), c.adNetwork);
    EXPECT_EQ(property("campaign"), c.campaign);
    // HasKey is asked first so that a preference never written stays distinct from the empty one
    // that the "empty source" row stores.
    EXPECT_EQ(engine::PlayerPrefs::HasKey("Velkor_ad_source") ? std::optional<std::string>(
                                                                     engine::PlayerPrefs::GetString("Velkor_ad_source"))
                                                               : std::nullopt,
              c.adSource);
  }
}

TEST_F(AppsFlyerProviderTest, MalformedConversionDataIsAWarningAndStillAKnownOutcome) {
  ASSERT_TRUE(StartCore());
  // Three ways to be unusable: an object cut short, valid JSON that is an array instead of an
  // object, and no text at all.
  for (const std::string& text : {std::string("{\"af_status\": "), std::string("[\"Non-organic\"]"), std::string()}) {
    SCOPED_TRACE(text);
    NewInstall();
    ASSERT_TRUE(StartCore());
    attribution->SetConversion({.kind = vendor::ConversionKind::Raw, .raw = text});
    // Clearing after StartCore() limits the count of one warning below to what Start() and the
    // frame log.
    logs.Clear();
    Start();
    Tick();
    const Strings warnings = logs.Texts(engine::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    // rfind with position 0 is a starts-with test; the rest of the message is left open.
    EXPECT_EQ(warnings[0].rfind("AppsFlyerProvider :: onConversionDataSuccess :: ", 0), 0u) << warnings[0];
    // HasConversionData() says that the outcome is known, not that there is data: ConversionData()
    // stays empty here.
    EXPECT_TRUE(provider->HasConversionData());
    EXPECT_FALSE(provider->ConversionData().has_value());
    EXPECT_EQ(received, 1);
    // Unlike the failure callback, which records "unknown" as the network, unreadable data records
    // no property at all.
    EXPECT_TRUE(Properties().empty());
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("Velkor_ad_source"));
  }
}

// The attribution SDK misbehaving: it never answers, answers twice, answers after the
// time-out, or answers from a thread of its own. The table is the one place that says what
// each ends in (docs/reliability.md repeats it): the outcome is known within ten seconds,
// announced on the main thread, and a later answer is taken and announced again.
TEST_F(AppsFlyerProviderTest, ThreadEachMisbehaviourOfTheSdkEndsInAKnownOutcomeOnTheMainThread) {
  struct Fault {
    const char* name;
    AnswerMode mode;
    vendor::ConversionKind kind;
    // A success callback the SDK sends on its own after `after` seconds, with this media
    // source (empty: none).
    std::string again;
    // Counted in seconds from Start(), and used only when `again` is not empty.
    double after = 0;
    // What the provider came to: announcements by 9.9 s and by 10.1 s of real time, in all,
    // and the network it records.
    int beforeTimeOut;
    int afterTimeOut;
    int announced;
    std::string network;
  };
  // In "answers after the time-out", the time-out makes the first announcement at ten seconds and
  // the answer sent at 15 s makes the second, its "late" replacing the network. In "answers twice"
  // both announcements come within about a second, and the time-out then adds none.
  const std::vector<Fault> faults = {
      {"never answers", AnswerMode::Immediately, vendor::ConversionKind::Never, "", 0, 0, 1, 1, "unknown"},
      {"answers twice", AnswerMode::Immediately, vendor::ConversionKind::NonOrganic, "example_network", 1.0, 2, 2, 2,
       "example_network"},
      {"answers after the time-out", AnswerMode::Immediately, vendor::ConversionKind::Never, "late", 15.0, 0, 1, 2, "late"},
      {"answers from a thread of its own", AnswerMode::OnPluginThread, vendor::ConversionKind::NonOrganic, "", 0, 1, 1, 1,
       "example_network"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    NewInstall();
    GrantStoredConsent();
    ASSERT_TRUE(StartCore());
    attribution->SetAnswerMode(fault.mode);
    attribution->SetConversion({.kind = fault.kind});
    logs.Clear();
    Start();
    const std::thread::id mainThread = std::this_thread::get_id();
    bool onMainThread = true;
    // The flag is only ever and-ed, so a single announcement on another thread leaves it false for
    // the rest of the run.
    provider->ReceivedConversionData.Subscribe([&] { onMainThread = onMainThread && std::this_thread::get_id() == mainThread; });
    // A fault without a second answer counts as already sent, so the loop below sends nothing for
    // it.
    bool sentAgain = fault.again.empty();
    std::vector<int> byTenths;  // announcements after each tenth of a second
    // 250 steps of 0.1 s make 25 s, well past both the ten-second time-out and the answer at 15 s.
    for (int tenth = 1; tenth <= 250; ++tenth) {
      // Waiting before the frame makes the plugin-thread case repeatable: its answer is in by the
      // time Tick() runs, so the counts do not depend on thread scheduling.
      attribution->WaitForAnswers();
      // With `after` at 1.0 the callback goes out in step 10, and with 15.0 in step 150. If
      // SendCallback returns false, the next step tries again.
      if (!sentAgain && tenth >= fault.after * 10) {
        sentAgain = attribution->SendCallback(
            "onConversionDataSuccess", R"({"af_status": "Non-organic", "media_source": ")" + fault.again + R"("})");
      }
      Tick(0.1);
      byTenths.push_back(received);
    }
    // Index 98 holds the count after 99 steps, or 9.9 s, and index 100 the count after 101 steps,
    // or 10.1 s. The step at exactly 10.0 s is left out, since summed tenths may fall on either
    // side of the limit.
    EXPECT_EQ(byTenths[98], fault.beforeTimeOut) << "by 9.9 s";
    EXPECT_EQ(byTenths[100], fault.afterTimeOut) << "by 10.1 s";
    EXPECT_TRUE(provider->HasConversionData());
    EXPECT_EQ(received, fault.announced);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(Properties().at("ad_network"), fault.network);
    EXPECT_TRUE(logs.Texts(engine::LogType::Warning).empty());
    EXPECT_TRUE(logs.Texts(engine::LogType::Exception).empty());
  }
}

TEST_F(AppsFlyerProviderTest, AFailureCallbackIsAKnownOutcomeAndDataInTimeCancelsTheTimeOut) {
  ASSERT_TRUE(StartCore());
  attribution->SetConversion({.kind = vendor::ConversionKind::Failure, .error = "network"});
  Start();
  Tick();
  EXPECT_EQ(received, 1);
  // A failure records the network as "unknown" but leaves the ad source preference unwritten.
  EXPECT_EQ(Properties().at("ad_network"), "unknown");
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("Velkor_ad_source"));
  // Eleven seconds pass the ten-second limit, so a time-out that was still armed would raise the
  // count to 2.
  Tick(11.0);
  EXPECT_EQ(received, 1) << "the time-out finds the outcome known";
}

TEST_F(AppsFlyerProviderTest, WithoutTheAppServicesServiceThePreferenceIsStillWritten) {
  // The framework never started: no analytics service, no instance id.
  attribution->SetConversion({.kind = vendor::ConversionKind::NonOrganic, .mediaSource = "N", .campaign = "C"});
  Start();
  Tick();
  EXPECT_EQ(received, 1);
  EXPECT_TRUE(Properties().empty());
  // The preference does not go through analytics, so it is written even though the user properties
  // have nowhere to go.
  EXPECT_EQ(engine::PlayerPrefs::GetString("Velkor_ad_source"), "N");
  EXPECT_EQ(attribution->CallNames(), (Strings{"InitSdk", "StartSdk", "AdRevenue.Start"}));
}

TEST_F(AppsFlyerProviderTest, TheOtherCallbacksAreLoggedAndReceiptResultsRaised) {
  ASSERT_TRUE(StartCore());
  Start();
  Tick();
  int validated = 0, invalid = 0;
  // These events are static and outlive the provider, while the handlers capture locals of this
  // test. That is why both are unsubscribed below.
  const base::Subscription ok = AppsFlyerProvider::PurchaseValidateSuccess.Subscribe([&] { ++validated; });
  const base::Subscription bad = AppsFlyerProvider::PurchaseValidateFail.Subscribe([&] { ++invalid; });
  // Drops the messages of Start(), because the complete list of log lines is compared below.
  logs.Clear();
  const std::vector<std::pair<const char*, const char*>> callbacks = {
      {"onAppOpenAttribution", R"({"link": "arena://shop"})"},
      {"onAppOpenAttributionFailure", "no link"},
      {"didFinishValidateReceipt", "valid"},
      {"didFinishValidateReceiptWithError", "expired"},
      {"onInviteLinkGenerated", "https://invite.example/1"},
      {"onInviteLinkGeneratedFailure", "quota"},
      {"onOpenStoreLinkGenerated", "market://details?id=x"},
  };
  for (const auto& [method, argument] : callbacks) attribution->SendCallback(method, argument);
  Tick();
  AppsFlyerProvider::PurchaseValidateSuccess.Unsubscribe(ok);
  AppsFlyerProvider::PurchaseValidateFail.Unsubscribe(bad);
  EXPECT_EQ(logs.Texts(engine::LogType::Log),
            (Strings{R"(onAppOpenAttribution: {"link": "arena://shop"})", "onAppOpenAttributionFailure: no link",
                     "didFinishValidateReceipt: valid", "didFinishValidateReceiptWithError: expired",
                     "onInviteLinkGenerated: https://invite.example/1", "onInviteLinkGeneratedFailure: quota",
                     "onOpenStoreLinkGenerated: market://details?id=x"}));
  // Only the two receipt callbacks raise an event, one each; the other five are just logged.
  EXPECT_EQ(validated, 1);
  EXPECT_EQ(invalid, 1);
  EXPECT_TRUE(logs.Texts(engine::LogType::Warning).empty());

  // This callback's argument is read as JSON: the well-formed link above gave no warning, while
  // this text cannot be parsed.
  attribution->SendCallback("onAppOpenAttribution", "{broken");
  Tick();
  ASSERT_EQ(logs.Texts(engine::LogType::Warning).size(), 1u) << "unreadable deep-link data is a warning, no more";
}

TEST_F(AppsFlyerProviderTest, AdditionalDataThatTheSdkRefusesIsTwoErrorLines) {
  ASSERT_TRUE(StartCore());
  // The failure has to be in place before Start(), because with the framework up the additional
  // data is sent during initialization.
  attribution->FailCall("SetAdditionalData", "refused by the SDK");
  logs.Clear();
  Start();
  const Strings errors = logs.Texts(engine::LogType::Error);
  // The first line comes from the provider's SendAdditionalData, and the second carries the SDK's
  // own message.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("AppsFlyerProvider :: SendAdditionalData Problem with "), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("Error while sending AppsFlyer Additional Metadata.\nrefused by the SDK\n"), std::string::npos)
      << errors[1];
}

TEST_F(AppsFlyerProviderTest, StoreClicksAndUninstallTokensGoToTheSdk) {
  Start();
  provider->AttributeAndOpenStore("com.ostrevan.other", "cross", {{"pid", "arena"}});
  provider->SetUninstallToken("push-1");
  // Taken after both calls, so they are the last two entries whatever the start-up put before
  // them.
  const auto calls = attribution->Calls();
  EXPECT_EQ(calls[calls.size() - 2], (vendor::SdkCall{"AttributeAndOpenStore", {"com.ostrevan.other", "cross", "pid=arena"}}));
  EXPECT_EQ(calls.back(), (vendor::SdkCall{"UpdateUninstallToken", {"push-1"}}));
  EXPECT_EQ(engine::Application::OpenedURLs().back(), "market://details?id=com.ostrevan.other");
}

}  // namespace
}  // namespace sdk_test
