// The consent service, its stores and views, started through the framework.
#include "framework/privacy/consent_service.h"

#include <iterator>

#include <gtest/gtest.h>

#include "base/text.h"
#include "base/type_registry.h"
#include "framework/privacy/advertising_id_service.h"
#include "framework/privacy/consent_status_data.h"
#include "framework_fixture.h"
#include "platform/engine/game_object.h"

namespace framework_test {
namespace {

using namespace Pellago;
using namespace Pellago::Privacy;
using android::plugins::AnswerMode;

// The shipped arrangement: the privacy-policy view asks for PrivacyPolicy and Analytics by
// itself, the identifier's view for AdvertisingIdentifier; statuses in preferences.
const char* kShippedConsent = R"("consent": {
  "consentTypeViewConfigurations": [
    {"consentType": 3, "consentViewTypeName": "Pellago.Privacy.PrivacyPolicyView", "askForConsentAutomatically": true},
    {"consentType": 8, "consentViewTypeName": "Pellago.Privacy.AdvertisingIdentifierConsentView", "askForConsentAutomatically": true}
  ],
  "consentManagementViewTypeName": "",
  "consentStatusDataTypeName": "Pellago.Privacy.PreferencesConsentStatusData"
})";

// Fixture for tests that run the consent service inside a started core. The identifier is answered
// at once by default, so its status is known early and tests need no threads unless they change
// the mode.
class ConsentTest : public FrameworkTest {
 protected:
  ConsentTest() {
    // Answers come at once unless a test wants plugin threads.
    plugins.advertisingId->SetMode(AnswerMode::Immediately);
  }
  std::shared_ptr<ConsentService> Consent() { return Core::GetService<ConsentService>(); }

  // Records ConsentStatusChanged.
  std::vector<ConsentState> changes;
  // Call it after StartCore, because it subscribes to the running service. Changes raised earlier
  // are not recorded, which lets a test leave out those of the start. The list has no lock, so
  // tests whose changes come from a plugin thread subscribe with a handler of their own.
  void Follow() {
    Consent()->ConsentStatusChanged.Subscribe([this](ConsentType t, ConsentStatus s) { changes.push_back({t, s}); });
  }
};

TEST_F(ConsentTest, StoreKeysAreTheTypeNamesAndAFreshInstallReadsUnknown) {
  // The store is used directly, with no core running, so only the preferences stand behind these
  // reads.
  PreferencesConsentStatusData store;
  const std::pair<ConsentType, const char*> keys[] = {
      {ConsentType::PrivacyPolicy, "consent_status_PrivacyPolicy"},
      {ConsentType::Analytics, "consent_status_Analytics"},
      {ConsentType::Profiling, "consent_status_Profiling"},
      {ConsentType::AdvertisingIdentifier, "consent_status_AdvertisingIdentifier"},
      {ConsentType::Over16YearsOld, "consent_status_Over16YearsOld"}};
  // The keys are part of what is saved on the device. If one changed, answers stored under the old
  // key would no longer be found and would read Unknown.
  for (const auto& [type, key] : keys) {
    EXPECT_EQ(ConsentStatusDataUtility::GetConsentStatusPrefKey(type), key);
    EXPECT_EQ(store.GetConsentStatus(type), ConsentStatus::Unknown) << key;
  }
  store.SetConsentStatus(ConsentType::Analytics, ConsentStatus::Denied);
  // The status is stored as a plain integer: 2 is Denied, and the tests below rely on 1 being
  // Granted.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("consent_status_Analytics"), 2);
  EXPECT_EQ(store.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Denied);
  EXPECT_TRUE(Await(store.SaveConsentStatuses()));
}

TEST_F(ConsentTest, ColdStartAsksOnceAndStoresTheGrantedAnswers) {
  WriteConfig(kShippedConsent);
  ASSERT_TRUE(StartCore());
  Follow();
  // The automatic request is not made within StartCore. It needs the main loop to run before the
  // popup is up.
  Ticks(2);
  ASSERT_EQ(plugins.privacyPopup->Shows().size(), 1u) << "the popup is shown once";
  EXPECT_EQ(plugins.privacyPopup->Shows()[0].title, "Important Notice");
  ASSERT_NE(engine::GameObject::Find("core_default_pp_tos_view"), nullptr);

  // Close returns true only if there was a popup to close, so this also confirms that it was still
  // open.
  ASSERT_TRUE(plugins.privacyPopup->Close());
  // The user's answer is processed on the main loop, so the statuses and preferences are checked
  // only after these ticks.
  Ticks(2);
  // Two types change with one popup, because the view is configured for consent type 3, which is 1
  // (PrivacyPolicy) plus 2 (Analytics).
  EXPECT_EQ(changes, (std::vector<ConsentState>{{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                                                {ConsentType::Analytics, ConsentStatus::Granted}}));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("consent_status_PrivacyPolicy"), 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("consent_status_Analytics"), 1);
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::AdvertisingIdentifier), ConsentStatus::Granted)
      << "read from the identifier service, which answered before the request";
  EXPECT_EQ(engine::GameObject::Find("core_default_pp_tos_view"), nullptr) << "the receiver goes with the popup";
  EXPECT_EQ(plugins.privacyPopup->Shows().size(), 1u);
}

TEST_F(ConsentTest, WarmStartWithStoredAnswersAsksNothing) {
  engine::PlayerPrefs::SetInt("consent_status_PrivacyPolicy", 1);
  // Denied counts as an answer just as Granted does. Only Unknown makes the service ask by itself.
  engine::PlayerPrefs::SetInt("consent_status_Analytics", 2);
  WriteConfig(kShippedConsent);
  ASSERT_TRUE(StartCore());
  Ticks(3);
  EXPECT_TRUE(plugins.privacyPopup->Shows().empty());
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::Analytics), ConsentStatus::Denied);
  EXPECT_EQ(plugins.advertisingId->FetchCount(), 1) << "the automatic request waits for the identifier first";
}

TEST_F(ConsentTest, AStoredValueOutsideTheStatusesReadsUnknownSoTheUserIsAskedAgain) {
  // One value above the range of statuses and one below it, so both bounds of the check are
  // covered.
  engine::PlayerPrefs::SetInt("consent_status_PrivacyPolicy", 7);
  engine::PlayerPrefs::SetInt("consent_status_Analytics", -1);
  WriteConfig(kShippedConsent);
  ASSERT_TRUE(StartCore());
  Ticks(2);
  // These reads meet the bad values again after the start has already read them. The counts below
  // must still be 1.
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Unknown);
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown);
  EXPECT_EQ(logs.Count("ConsentStatusController stored status 7 of consent type 'PrivacyPolicy' is not a consent "
                       "status. It is read as 'Unknown'."),
            1u) << "once, however often it is read";
  EXPECT_EQ(logs.Count("ConsentStatusController stored status -1 of consent type 'Analytics' is not a consent "
                       "status. It is read as 'Unknown'."),
            1u);
  ASSERT_EQ(plugins.privacyPopup->Shows().size(), 1u) << "the consent question is asked";
  plugins.privacyPopup->Close();
  Ticks(2);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("consent_status_PrivacyPolicy"), 1) << "the answer replaces the bad value";
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Granted);
}

TEST_F(ConsentTest, MaskReadsWarnAndMaskWritesStoreEachTypeSilently) {
  WriteConfig(kShippedConsent);
  ASSERT_TRUE(StartCore());
  Follow();
  // Drops the lines of the start, so the count below covers just the two mask reads that follow.
  logs.Clear();
  // One status cannot speak for several types, so a mask reads Unknown and logs a warning. Two
  // such reads give two warnings.
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::Analytics | ConsentType::Profiling), ConsentStatus::Unknown);
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::All), ConsentStatus::Unknown);
  EXPECT_EQ(logs.Count("ConsentService GetConsentStatus invalid 'consentType'. GetConsentStatus method does not support "
                       "'consentType' parameter in form of bitmask."),
            2u);
  // A write does accept a mask and stores the status under each type in it. Unlike an answer from
  // a view, it raises no ConsentStatusChanged, as the empty list below shows.
  Consent()->SetConsentStatus(ConsentType::Analytics | ConsentType::Profiling, ConsentStatus::Granted);
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::Analytics), ConsentStatus::Granted);
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::Profiling), ConsentStatus::Granted);
  EXPECT_TRUE(changes.empty());
  // This is the read that takes a mask. The states come back in the order of the types' values,
  // PrivacyPolicy before Profiling, whatever order the caller wrote them in.
  auto states = Consent()->GetConsentStatuses(ConsentType::Profiling | ConsentType::PrivacyPolicy);
  EXPECT_EQ(states, (std::vector<ConsentState>{{ConsentType::PrivacyPolicy, ConsentStatus::Unknown},
                                               {ConsentType::Profiling, ConsentStatus::Granted}}));
}

TEST_F(ConsentTest, ViewsAreAskedInPriorityOrderWhateverTheConfigurationOrder) {
  // The identifier's view is listed first on purpose, and the privacy-policy view is named twice,
  // for types 16 and 2.
  WriteConfig(R"("consent": {
    "consentTypeViewConfigurations": [
      {"consentType": 8, "consentViewTypeName": "Pellago.Privacy.AdvertisingIdentifierConsentView"},
      {"consentType": 16, "consentViewTypeName": "Pellago.Privacy.PrivacyPolicyView"},
      {"consentType": 2, "consentViewTypeName": "Pellago.Privacy.PrivacyPolicyView"}
    ],
    "consentStatusDataTypeName": "Pellago.Privacy.PreferencesConsentStatusData"})");
  ASSERT_TRUE(StartCore());
  // Three configurations give two views: entries naming the same view are merged, and that view
  // then covers Over16YearsOld and Analytics together.
  EXPECT_EQ(Consent()->ConsentViewTypeNames(),
            (std::vector<std::string>{"Pellago.Privacy.PrivacyPolicyView", "Pellago.Privacy.AdvertisingIdentifierConsentView"}));
  EXPECT_EQ(Consent()->SupportedConsentTypes(),
            ConsentType::Analytics | ConsentType::Over16YearsOld | ConsentType::AdvertisingIdentifier);
  EXPECT_TRUE(plugins.privacyPopup->Shows().empty()) << "nothing is automatic here";

  // Over16YearsOld is left out of the request on purpose. It still appears in the result, because
  // the view that covers Analytics is shown with it too.
  auto request = Consent()->AskForConsentAsync(ConsentType::AdvertisingIdentifier | ConsentType::Analytics);
  Ticks(1);
  ASSERT_EQ(plugins.privacyPopup->Shows().size(), 1u) << "the privacy-policy view comes first";
  // The identifier's view needs no user, but the request as a whole stays open until the popup is
  // answered.
  EXPECT_FALSE(request.IsCompleted());
  plugins.privacyPopup->Close();
  ConsentViewResult result = Await(request);
  ASSERT_FALSE(result.HasError()) << result.Error();
  // The view is shown all of its types; the identifier view returns its state unchanged.
  EXPECT_EQ(result.ConsentsStates(), (std::vector<ConsentState>{{ConsentType::Analytics, ConsentStatus::Granted},
                                                                {ConsentType::Over16YearsOld, ConsentStatus::Granted},
                                                                {ConsentType::AdvertisingIdentifier, ConsentStatus::Granted}}));
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::Over16YearsOld), ConsentStatus::Granted);
}

TEST_F(ConsentTest, UnchangedAnswersStoreNothingRaiseNothingAndDoNotSave) {
  WriteConfig(kShippedConsent);
  // The answers are stored before the start, so the automatic request has nothing to ask and
  // cannot add changes of its own.
  engine::PlayerPrefs::SetInt("consent_status_PrivacyPolicy", 1);
  engine::PlayerPrefs::SetInt("consent_status_Analytics", 1);
  ASSERT_TRUE(StartCore());
  Follow();
  logs.Clear();
  ConsentViewResult result = Await(Consent()->AskForConsentAsync(ConsentType::AdvertisingIdentifier));
  ASSERT_FALSE(result.HasError());
  // The view returns the Granted that the service already reads, so there is no difference to
  // apply.
  EXPECT_EQ(result.ConsentsStates(), (std::vector<ConsentState>{{ConsentType::AdvertisingIdentifier, ConsentStatus::Granted}}));
  EXPECT_TRUE(changes.empty());
  // The key must be missing altogether. A stored Granted would read the same through the service
  // and so would hide an unwanted write.
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("consent_status_AdvertisingIdentifier"));
  for (const std::string& line : logs.Texts(engine::LogType::Log))
    EXPECT_EQ(line.find("ApplyConsentStatusChange"), std::string::npos) << line;
}

TEST_F(ConsentTest, RequestForOneTypeShowsTheViewWithAllOfItsTypes) {
  WriteConfig(kShippedConsent);
  // Both types start as Denied, so the test can see that a request for Analytics alone also
  // changes PrivacyPolicy.
  engine::PlayerPrefs::SetInt("consent_status_PrivacyPolicy", 2);
  engine::PlayerPrefs::SetInt("consent_status_Analytics", 2);
  ASSERT_TRUE(StartCore());
  Follow();
  // An explicit request shows the view even for types that have an answer. Only the automatic
  // request skips those.
  auto request = Consent()->AskForConsentAsync(ConsentType::Analytics);
  plugins.privacyPopup->Close();
  ConsentViewResult result = Await(request);
  EXPECT_EQ(result.ConsentsStates(), (std::vector<ConsentState>{{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                                                                {ConsentType::Analytics, ConsentStatus::Granted}}));
  // Both went from Denied to Granted, so there are two changes although one type was requested.
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("consent_status_PrivacyPolicy"), 1);
}

TEST_F(ConsentTest, ConfigurationFaultsGiveTheirErrors) {
  // Holds three separate faults: a view that exists but cannot ask for its type, a view type that
  // does not exist, and a management view that does not exist. The core still starts, and each
  // fault shows up in its own way below.
  WriteConfig(R"("consent": {
    "consentTypeViewConfigurations": [
      {"consentType": 2, "consentViewTypeName": "Pellago.Privacy.AdvertisingIdentifierConsentView"},
      {"consentType": 4, "consentViewTypeName": "Pellago.Privacy.NoSuchView"}
    ],
    "consentManagementViewTypeName": "Pellago.Privacy.NoSuchView",
    "consentStatusDataTypeName": "Pellago.Privacy.PreferencesConsentStatusData"})");
  ASSERT_TRUE(StartCore());
  // The missing name stands in two places of the configuration, yet this line is logged once.
  EXPECT_EQ(logs.Count("ConsentService consent view type 'Pellago.Privacy.NoSuchView' not found. Check 'ConsentConfigNode'."), 1u);

  // Profiling lost its only view because the type was not found, so it drops out of the supported
  // types and Analytics is the only one left.
  ConsentViewResult unsupported = Await(Consent()->AskForConsentAsync(ConsentType::Profiling));
  EXPECT_EQ(unsupported.Error(), "Unable to ask for consent. Unsupported consent type.");
  EXPECT_EQ(logs.Count("ConsentService AskForConsentAsync unable to ask for consent of type 'Profiling'. Supported consent "
                       "types are 'Analytics'. Configure consent views for missing types in 'ConsentConfigNode'."),
            1u);

  // Analytics still counts as supported, since its view exists. The mismatch comes out only on
  // asking: the view can ask for AdvertisingIdentifier, which shares nothing with Analytics.
  ConsentViewResult invalid = Await(Consent()->AskForConsentAsync(ConsentType::Analytics));
  EXPECT_EQ(invalid.Error(), "Configuration error. Invalid consent type for view.");
  EXPECT_EQ(logs.Count("ConsentService AskForConsentAsync 'Pellago.Privacy.AdvertisingIdentifierConsentView' does not "
                       "support consent types 'Analytics'. Asking for consent type 'Analytics' failed. Fix configuration "
                       "in 'ConsentConfigNode'."),
            1u);
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown);

  // A faulty configuration gives a result with an error text, not a faulted task. A configuration
  // without the consent node is different: there the task itself faults.
  EXPECT_EQ(Await(Consent()->OpenConsentManagementAsync()).Error(), "Configuration consent view is not configured.");
}

// Grants every type it is shown, whatever the user may have been asked: a view that can ask
// for the identifier, to set against what the identifier service reads.
class GrantEverythingView : public IConsentView {
 public:
  ConsentType SupportedConsentTypes() const override { return ConsentType::All; }
  // Takes the list by value, changes it in place and moves it into the result. The task is already
  // completed, so a request through this view needs neither a popup nor a tick.
  base::Task<ConsentViewResult> Show(std::vector<ConsentState> states) override {
    for (ConsentState& state : states) state.consentStatus = ConsentStatus::Granted;
    return base::Task<ConsentViewResult>::FromResult(ConsentViewResult(std::move(states)));
  }
};

// Prepares the state in which the management view is opened: PrivacyPolicy and Analytics already
// Granted, the identifier Denied by the platform, and the remaining types without an answer. Each
// test then picks the management view and looks at what it was offered and what was announced.
class ConsentManagementTest : public ConsentTest {
 protected:
  ConsentManagementTest() {
    auto& registry = base::TypeRegistry::Instance();
    // The registry is shared by all tests in the process, while this constructor runs for each
    // one. The mark succeeds the first time only, so the view is registered once.
    if (registry.MarkModuleRegistered("Tests.ConsentManagement"))
      registry.Class<GrantEverythingView>("Tests.GrantEverythingView", "Tests").Interface<IConsentView>();
    // The user limits ad tracking: the identifier's consent reads Denied.
    plugins.advertisingId->SetAnswer({"id-3", true, ""});
    // Answered before, so nothing is asked automatically.
    engine::PlayerPrefs::SetInt("consent_status_PrivacyPolicy", 1);
    engine::PlayerPrefs::SetInt("consent_status_Analytics", 1);
  }

  // Starts the core with the given management view and leaves the service settled. The ASSERT
  // macros return from the function they stand in, so this helper has to stay void.
  void StartWithManagementView(const std::string& view) {
    WriteConfig(R"("consent": {
      "consentTypeViewConfigurations": [
        {"consentType": 3, "consentViewTypeName": "Pellago.Privacy.PrivacyPolicyView", "askForConsentAutomatically": true},
        {"consentType": 8, "consentViewTypeName": "Pellago.Privacy.AdvertisingIdentifierConsentView", "askForConsentAutomatically": true}
      ],
      "consentManagementViewTypeName": ")" + view + R"(",
      "consentStatusDataTypeName": "Pellago.Privacy.PreferencesConsentStatusData"})");
    ASSERT_TRUE(StartCore());
    Ticks(2);
    // Nothing is stored for the identifier. This Denied comes from the identifier service, because
    // the plugin reports limited tracking.
    ASSERT_EQ(Consent()->GetConsentStatus(ConsentType::AdvertisingIdentifier), ConsentStatus::Denied);
    // Subscribed last, so the list holds only what opening the management view causes.
    Follow();
  }

  // Every announced status is what a read gives right after the announcement.
  void ExpectAnnouncementsMatchReads() {
    // Reads the statuses as they are now, so it fits only if no type changed twice since Follow.
    // An earlier change would then differ from the final status.
    for (const ConsentState& change : changes)
      EXPECT_EQ(Consent()->GetConsentStatus(change.consentType), change.consentStatus)
          << base::ToText(change.consentType);
  }
};

TEST_F(ConsentManagementTest, ThePrivacyPolicyViewIsOfferedOnlyTheTypesItCanAskFor) {
  StartWithManagementView("Pellago.Privacy.PrivacyPolicyView");
  auto request = Consent()->OpenConsentManagementAsync();
  // No tick lies between the call and this check, so the popup must be open by the time
  // OpenConsentManagementAsync returns its task.
  ASSERT_TRUE(plugins.privacyPopup->Close());
  ConsentViewResult result = Await(request);
  ASSERT_FALSE(result.HasError()) << result.Error();
  // Four of the five types are offered, also those that this view is not configured for, because
  // what counts here is what the view can ask for. The identifier is the one left out.
  EXPECT_EQ(result.ConsentsStates(), (std::vector<ConsentState>{{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                                                                {ConsentType::Analytics, ConsentStatus::Granted},
                                                                {ConsentType::Profiling, ConsentStatus::Granted},
                                                                {ConsentType::Over16YearsOld, ConsentStatus::Granted}}));
  // PrivacyPolicy and Analytics were Granted before, so only the other two are changes.
  EXPECT_EQ(changes, (std::vector<ConsentState>{{ConsentType::Profiling, ConsentStatus::Granted},
                                                {ConsentType::Over16YearsOld, ConsentStatus::Granted}}));
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("consent_status_AdvertisingIdentifier")) << "never offered, never granted";
  ExpectAnnouncementsMatchReads();
}

TEST_F(ConsentManagementTest, AStatusTheServiceDoesNotReadBackIsStoredButNeverAnnounced) {
  StartWithManagementView("Tests.GrantEverythingView");
  ConsentViewResult result = Await(Consent()->OpenConsentManagementAsync());
  ASSERT_FALSE(result.HasError()) << result.Error();
  EXPECT_EQ(result.ConsentsStates().size(), 5u) << "this view can ask for every type";
  // Of the five Granted answers, two repeat what was stored and one is overruled by the platform,
  // which leaves two to announce.
  EXPECT_EQ(changes, (std::vector<ConsentState>{{ConsentType::Profiling, ConsentStatus::Granted},
                                                {ConsentType::Over16YearsOld, ConsentStatus::Granted}}))
      << "limit ad tracking keeps the identifier Denied, so its Granted is not announced";
  // A read of the identifier goes to the identifier service and not to the store. That is why it
  // can stay Denied while the line below finds a 1 in the preferences.
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::AdvertisingIdentifier), ConsentStatus::Denied);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("consent_status_AdvertisingIdentifier"), 1) << "the view's answer is kept";
  ExpectAnnouncementsMatchReads();
}

TEST_F(ConsentManagementTest, TheIdentifierViewIsOfferedTheIdentifierOnly) {
  StartWithManagementView("Pellago.Privacy.AdvertisingIdentifierConsentView");
  ConsentViewResult result = Await(Consent()->OpenConsentManagementAsync());
  ASSERT_FALSE(result.HasError());
  // The view hands back the Denied it was given, so the result equals the current status and
  // nothing is announced.
  EXPECT_EQ(result.ConsentsStates(),
            (std::vector<ConsentState>{{ConsentType::AdvertisingIdentifier, ConsentStatus::Denied}}));
  EXPECT_TRUE(changes.empty());
}

TEST_F(ConsentTest, WithoutAStoreStatusesReadUnknownAndAreNotKept) {
  WriteConfig(R"("consent": {
    "consentTypeViewConfigurations": [{"consentType": 1, "consentViewTypeName": "Pellago.Privacy.PrivacyPolicyView"}],
    "consentStatusDataTypeName": "Pellago.Privacy.NoSuchStore"})");
  // A store type that cannot be created does not stop the start. The service runs on without one.
  ASSERT_TRUE(StartCore());
  EXPECT_EQ(logs.Count("ConsentStatusController could not create instance of 'Pellago.Privacy.NoSuchStore'. Consent "
                       "statuses won't be saved. Check 'ConsentConfigNode'"),
            1u);
  // The write is accepted without an error but has nowhere to go, so the next read is Unknown
  // again.
  Consent()->SetConsentStatus(ConsentType::PrivacyPolicy, ConsentStatus::Granted);
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Unknown);
  // The identifier does not depend on the store: its status still comes from the identifier
  // service.
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::AdvertisingIdentifier), ConsentStatus::Granted);
}

TEST_F(ConsentTest, WithoutTheNodeNothingIsAskedAndRequestsFail) {
  WriteConfig("");
  ASSERT_TRUE(StartCore());
  EXPECT_EQ(logs.Count("'ConsentConfigNode' is not set up. This is required for ConsentService to work."), 1u);
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown);
  auto request = Consent()->AskForConsentAsync(ConsentType::Analytics);
  // The task is completed on return and faulted, so a caller learns of the missing node without
  // any tick.
  ASSERT_TRUE(request.IsCompleted());
  EXPECT_TRUE(request.IsFaulted());
  EXPECT_TRUE(plugins.privacyPopup->Shows().empty());
}

TEST_F(ConsentTest, ThreadIdentifierAnswerRaisesTheChangeOnThePluginThreadAndResumesAwaitersOnTheMain) {
  // Replaces the fixture's immediate answers before the core starts, so the start's own query is
  // answered on a plugin thread as well.
  plugins.advertisingId->SetMode(AnswerMode::OnPluginThread);
  plugins.advertisingId->SetAnswer({"id-7", true, ""});
  WriteConfig(R"("consent": {
    "consentTypeViewConfigurations": [{"consentType": 8, "consentViewTypeName": "Pellago.Privacy.AdvertisingIdentifierConsentView"}],
    "consentStatusDataTypeName": "Pellago.Privacy.PreferencesConsentStatusData"})");
  ASSERT_TRUE(StartCore());
  // This first answer has the limit flag set, so the status settles on Denied before the test
  // subscribes. The later answer without the flag is then one real change, from Denied to Granted.
  plugins.advertisingId->WaitForAnswers();  // the start's own query
  Ticks(1);

  std::mutex mutex;
  std::vector<std::pair<ConsentState, bool>> seen;  // state, raised on the main thread
  // Follow is not used here: the handler runs on the plugin's thread, so it needs a lock, and it
  // must also record which thread raised the event.
  Consent()->ConsentStatusChanged.Subscribe([&](ConsentType t, ConsentStatus s) {
    std::lock_guard lock(mutex);
    seen.push_back({{t, s}, base::IsMainThread()});
  });
  plugins.advertisingId->SetAnswer({"id-7", false, ""});
  bool resumedOnMain = false;
  // The coroutine reads its captures from this lambda object and not from a copy of its own, so
  // the object must live until the coroutine has finished. As a local of the test, it does.
  auto body = [&]() -> base::Task<> {
    std::shared_ptr<AdvertisingIdInfo> info = co_await Core::GetService<IAdvertisingIdService>()->GetAdvertisingIdInfoAsync();
    resumedOnMain = base::IsMainThread() && info->ConsentStatus == ConsentStatus::Granted;
  };
  // Held until the awaiter has suspended, then answered on a plugin thread.
  plugins.advertisingId->SetMode(AnswerMode::Held);
  // Runs the body up to its co_await. The answer is still held at this point, so the coroutine
  // really suspends and does not carry on with a finished task.
  base::Task<> waiter = body();
  plugins.advertisingId->ReleaseHeld();
  plugins.advertisingId->WaitForAnswers();
  {
    // The lock ends with this block and is not held during the Await below, so the handler could
    // still take it.
    std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, (ConsentState{ConsentType::AdvertisingIdentifier, ConsentStatus::Granted}));
    EXPECT_FALSE(seen[0].second) << "raised on the plugin's thread";
  }
  // The event and the awaiter take different paths: the event was raised directly on the plugin's
  // thread, while the coroutine's continuation waits in line for the main thread.
  EXPECT_FALSE(waiter.IsCompleted()) << "the awaiter waits for the main thread's pump";
  // Await pumps the main thread, which lets the coroutine resume and finish.
  Await(waiter);
  EXPECT_TRUE(resumedOnMain);
}

// The identifier's answer, re-raised by the consent service, may come while the framework
// stops and the consent service lets go of its status controller.
TEST_F(ConsentTest, ThreadAnIdentifierAnswerArrivingWhileTheFrameworkStopsIsHarmless) {
  WriteConfig(kShippedConsent);
  plugins.analytics->SetMode(AnswerMode::Immediately);
  for (int run = 0; run < 12; ++run) {
    plugins.advertisingId->SetMode(AnswerMode::Held);
    // Even runs answer with limited tracking and odd runs without it, so both a Denied and a
    // Granted answer meet the stop.
    plugins.advertisingId->SetAnswer({"id", run % 2 == 0, ""});
    ASSERT_TRUE(StartCore());
    // Keeps the service object and its event alive while the late answer comes in, after Core has
    // let go of it.
    std::shared_ptr<ConsentService> consent = Consent();
    // Atomic because the handler may run on the plugin's thread while the test goes on. The
    // handler refers to this local, so the wait for the answers must come before the end of the
    // loop body.
    std::atomic<int> heard{0};
    consent->ConsentStatusChanged.Subscribe([&heard](ConsentType, ConsentStatus) { ++heard; });
    ASSERT_EQ(plugins.advertisingId->ReleaseHeld(), 1) << "the start's own identifier query";
    StopCore();
    plugins.advertisingId->WaitForAnswers();
    // Zero if the stop came first, one if the answer did. Both are correct, and only a second
    // announcement would be wrong.
    EXPECT_LE(heard.load(), 1);
    Restart();
  }
}

TEST_F(ConsentTest, StoppingWhileThePopupIsOpenEndsTheRequestQuietly) {
  WriteConfig(kShippedConsent);
  ASSERT_TRUE(StartCore());
  // One tick is enough for the automatic request to open its popup, so two requests are pending
  // when the core stops.
  Ticks(1);
  ASSERT_TRUE(plugins.privacyPopup->IsOpen());
  auto request = Consent()->AskForConsentAsync(ConsentType::PrivacyPolicy);  // a second view, refused by nobody
  StopCore();
  EXPECT_FALSE(Core::GetService<ConsentService>());
  // The user answers only after the service is gone. The answer must still end the waiting
  // requests, but it must not reach the preferences.
  plugins.privacyPopup->Close();
  Ticks(2);
  ASSERT_TRUE(request.IsCompleted());
  EXPECT_TRUE(request.IsFaulted()) << "the service went away while its view was open";
  // The two requests end differently: the caller's own task faults so that the caller can react,
  // while nobody awaits the automatic one, so it must not log an exception.
  EXPECT_EQ(logs.Texts(engine::LogType::Exception), std::vector<std::string>{}) << "the automatic request ends quietly";
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("consent_status_PrivacyPolicy")) << "nothing is stored after the stop";
}

TEST_F(ConsentTest, ShippedConfigurationAsksForThePrivacyPolicyOnceAndKeepsTheAnswers) {
  // The queue-server client is not in this binary (its tests have one of their own, with a
  // server to ask), so the copy names the waterfall source that asks no server.
  std::ifstream shipped(std::filesystem::path(ARENA_CONTENT_DIR) / "Core" / "config.json");
  // Reads the whole file into one string, so the text can be changed without parsing it.
  std::string text((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  const std::string source = "Pellago.CrossPromo.Tavik.TavikWaterfallSource";
  // Must hold before the replacement: std::string::replace throws when it is given npos as a
  // position. It also fails clearly if the shipped configuration stops naming this source.
  ASSERT_NE(text.find(source), std::string::npos);
  text.replace(text.find(source), source.size(), "Pellago.CrossPromo.EmptyWaterfallsSource");
  // The temporary stream is destroyed at the end of this statement, which writes the file out and
  // closes it before the core reads it.
  std::ofstream(root / "content" / "Core" / "config.json") << text;
  // The file was written directly, so a configuration that is already cached has to be dropped or
  // the start could use the old one.
  Pellago::ConfigTools::ClearCache();
  ASSERT_TRUE(StartCore());
  Ticks(2);
  ASSERT_EQ(plugins.privacyPopup->Shows().size(), 1u);
  EXPECT_EQ(plugins.privacyPopup->ConfigureCalls(), (std::vector<bool>{true}));
  EXPECT_EQ(plugins.privacyPopup->Shows()[0].privacyPolicyUrl, "https://www.ostrevan.com/privacy-policy");
  // Checked while the popup is still open, so the errors of the start and of the automatic request
  // would both show here.
  EXPECT_EQ(logs.Texts(engine::LogType::Error), std::vector<std::string>{}) << "the shipped setup is complete";
  plugins.privacyPopup->Close();
  Ticks(2);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("consent_status_PrivacyPolicy"), 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("consent_status_Analytics"), 1);

  // The next run asks nothing.
  Restart();
  ASSERT_TRUE(StartCore());
  Ticks(2);
  // The popup's record carries over the restart, so a count that stays at 1 means the second run
  // added none.
  EXPECT_EQ(plugins.privacyPopup->Shows().size(), 1u);
  EXPECT_EQ(Consent()->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Granted);
}

}  // namespace
}  // namespace framework_test
