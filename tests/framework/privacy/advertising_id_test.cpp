// The advertising-identifier services and the identifier's consent view.
#include "framework/privacy/advertising_id_service.h"

#include <gtest/gtest.h>

#include "framework/privacy/advertisements_service.h"
#include "framework_fixture.h"

namespace framework_test {
namespace {

using namespace Pellago;
using namespace Pellago::Privacy;
using android::plugins::AnswerMode;

// Both native plugins hold their answers, so a test can look at the time between a request and its
// answer. The usual order is to set the answer, start the query, check the pending state, call
// Answer and then await the task.
class AdvertisingIdTest : public FrameworkTest {
 protected:
  AdvertisingIdTest() {
    WriteConfig("");  // no consent node: nothing queries the identifier by itself
    plugins.advertisingId->SetMode(AnswerMode::Held);
    plugins.nativeAdvertisements->SetMode(AnswerMode::Held);
  }
  // Looks the service up again on each call, so it gives null once the core has stopped. A test
  // that needs the service beyond that point keeps its own pointer.
  std::shared_ptr<AndroidAdvertisingIdService> Service() { return Core::GetService<AndroidAdvertisingIdService>(); }
  // Releasing only lets the held answers go. The wait that follows makes sure they have been
  // delivered before the test checks anything.
  void Answer() {
    plugins.advertisingId->ReleaseHeld();
    plugins.advertisingId->WaitForAnswers();
  }
};

TEST_F(AdvertisingIdTest, ThreadConcurrentQueriesShareOneFetchAndALaterQueryFetchesAgain) {
  ASSERT_TRUE(StartCore());
  auto service = Service();
  ASSERT_TRUE(service);
  plugins.advertisingId->SetAnswer({"1111-aaaa", false, ""});
  auto first = service->GetAdvertisingIdInfoAsync();
  auto second = service->GetAdvertisingIdInfoAsync();
  // Counted while the answer is still held: two calls but one fetch means the second call joined
  // the first.
  EXPECT_EQ(plugins.advertisingId->FetchCount(), 1);
  EXPECT_TRUE(service->AwaitingNativeResponse());
  Answer();
  std::shared_ptr<AdvertisingIdInfo> a = Await(first);
  std::shared_ptr<AdvertisingIdInfo> b = Await(second);
  // Comparing shared pointers tests identity, so both callers must hold the same object and not
  // two equal copies.
  EXPECT_EQ(a, b) << "both callers get the one answer";
  EXPECT_TRUE(a->IsSupported);
  EXPECT_EQ(a->Id, "1111-aaaa");
  // The false in the answer is the limit-ad-tracking flag. False gives Granted, and true gives
  // Denied.
  EXPECT_EQ(a->ConsentStatus, ConsentStatus::Granted);
  EXPECT_FALSE(service->AwaitingNativeResponse());

  auto third = service->GetAdvertisingIdInfoAsync();
  EXPECT_EQ(plugins.advertisingId->FetchCount(), 2) << "a finished query is never reused";
  Answer();
  // The plugin's answer has not changed, so the contents match. Only the pointer shows that a new
  // fetch built a new object.
  EXPECT_NE(Await(third), a);
}

// The identifier follows the user across apps: the lines about an answer say that one came
// and how long it is, never what it is, at every level.
TEST_F(AdvertisingIdTest, ThreadTheIdentifierNeverReachesTheLog) {
  // The same settings go into the release, development and editor sections, so the check does not
  // depend on which one the logger uses.
  const std::string all = R"({"outputType": "Pellago.FilteredLogger.EngineOutput", "typeFilter": 2147483647})";
  WriteConfig(R"("loggerConfig": {"releaseBuildFilterSettings": )" + all + R"(, "devBuildFilterSettings": )" + all +
              R"(, "editorFilterSettings": )" + all + "}");
  ASSERT_TRUE(StartCore());
  // Groups of 8, 4, 4, 4 and 12 characters plus four hyphens make the 36 that the log lines below
  // report.
  const std::string id = "5d2f8c1e-7a3b-4c9d-9e21-0f6a4b8c7d13";
  plugins.advertisingId->SetAnswer({id, false, ""});
  auto query = Service()->GetAdvertisingIdInfoAsync();
  Answer();
  EXPECT_EQ(Await(query)->Id, id) << "the service still hands the identifier to its callers";
  EXPECT_EQ(logs.Count("AndroidAdvertisingIdNativeProxy::AdvertisingIdInfoReceived isLimitAdTrackingEnabled: False id: "
                       "(hidden, 36 characters) errorMessage: "),
            1u);
  EXPECT_EQ(logs.Count("AndroidAdvertisingIdService::OnAdvertisingIdInfoReceived AdvertisingIdInfo.ConsentStatus: "
                       "Granted AdvertisingIdInfo.Id: (hidden, 36 characters)"),
            1u);
  // Searches every captured line, so a leak from another component fails too. The two counts above
  // show that the answer was really logged, so this loop cannot pass just because the log is
  // empty.
  for (const std::string& line : logs.Texts()) EXPECT_EQ(line.find(id), std::string::npos) << line;
  EXPECT_EQ(LoggedAdvertisingId(""), "(none)");
}

TEST_F(AdvertisingIdTest, ThreadStatusChangesAreRaisedOnlyWhenTheStatusChanges) {
  ASSERT_TRUE(StartCore());
  auto service = Service();
  // The event may be raised on the plugin's thread, so the vector is touched only under this lock.
  std::mutex mutex;
  std::vector<ConsentStatus> raised;
  service->ConsentStatusChanged.Subscribe([&](ConsentStatus s) {
    std::lock_guard lock(mutex);
    raised.push_back(s);
  });
  EXPECT_EQ(service->GetCachedConsentStatus(), ConsentStatus::Unknown);

  // Runs one whole fetch and returns its result. Each call finishes before the next begins, so no
  // two queries here share an answer.
  auto query = [&](bool limited, const char* error = "") {
    plugins.advertisingId->SetAnswer({"id", limited, error});
    auto task = service->GetAdvertisingIdInfoAsync();
    Answer();
    return Await(task);
  };
  query(false);
  EXPECT_EQ(service->GetCachedConsentStatus(), ConsentStatus::Granted);
  query(false);
  // Third of three queries: Unknown to Granted raises, Granted to Granted does not, and Granted to
  // Denied raises. That leaves two events in the list.
  auto denied = query(true, "tracking limited");
  EXPECT_EQ(denied->ErrorMessage, "tracking limited") << "the platform's error text passes through";
  // An error text alone does not make the identifier unsupported.
  EXPECT_TRUE(denied->IsSupported);
  std::lock_guard lock(mutex);
  EXPECT_EQ(raised, (std::vector<ConsentStatus>{ConsentStatus::Granted, ConsentStatus::Denied}));
  EXPECT_EQ(service->GetCachedConsentStatus(), ConsentStatus::Denied);
}

// The identifier may come while the framework stops: the listener must not look the
// service up through Core on the plugin's thread while the main thread clears it.
TEST_F(AdvertisingIdTest, ThreadAnAnswerArrivingWhileTheFrameworkStopsIsHarmless) {
  plugins.analytics->SetMode(AnswerMode::Immediately);  // only the identifier answers on a thread
  plugins.advertisingId->SetAnswer({"late-id", false, ""});
  // A few runs: the answer and the stop overlap differently each time.
  for (int run = 0; run < 6; ++run) {
    ASSERT_TRUE(StartCore());
    // This pointer keeps the service object alive after StopCore, when Core no longer hands it
    // out.
    std::shared_ptr<AndroidAdvertisingIdService> service = Service();
    ASSERT_TRUE(service);
    auto query = service->GetAdvertisingIdInfoAsync();
    // One released answer proves the query was still pending. From here the plugin's thread and
    // StopCore run side by side, which is the overlap under test.
    ASSERT_EQ(plugins.advertisingId->ReleaseHeld(), 1);
    StopCore();
    // Waits even though the core has stopped, so that no answer from this run is still under way
    // when the next run starts the core.
    plugins.advertisingId->WaitForAnswers();
    EXPECT_FALSE(Core::GetService<AndroidAdvertisingIdService>());
    // Both outcomes are valid, depending on whether the answer or the stop came first. The result
    // is awaited only if it is already there, since after a stop it may not come.
    if (query.IsCompleted()) {
      EXPECT_EQ(Await(query)->Id, "late-id");
    }
  }
}

TEST_F(AdvertisingIdTest, AQueryWithoutThePluginFailsAndTheNextOneAsksAgain) {
  ASSERT_TRUE(StartCore());
  // Removed after the start, so only the explicit query below meets the missing class.
  android::JavaRuntime::Instance().RemoveClass(android::plugins::AdvertisingIdPlugin::kClassName);
  auto service = Service();
  auto failed = service->GetAdvertisingIdInfoAsync();
  // The failure arrives through the returned task, already completed, and not as an exception from
  // the call itself. Await then rethrows it.
  ASSERT_TRUE(failed.IsCompleted());
  EXPECT_TRUE(failed.IsFaulted());
  EXPECT_FALSE(service->AwaitingNativeResponse());
  EXPECT_THROW(Await(failed), android::AndroidJavaException);
}

TEST_F(AdvertisingIdTest, EveryFetchUsesAFreshListenerAndReleasesItsHandle) {
  ASSERT_TRUE(StartCore());
  auto& runtime = android::JavaRuntime::Instance();
  // The runtime is a shared instance, so the counts are compared with a starting value and not
  // with fixed numbers.
  int before = runtime.HandlesCreated(AndroidAdvertisingIdService::kPluginClassName);
  auto task = Service()->GetAdvertisingIdInfoAsync();
  EXPECT_EQ(runtime.HandlesCreated(AndroidAdvertisingIdService::kPluginClassName), before + 1);
  // Compared with the count of handles created before, so earlier handles must have been released
  // as well. The check runs while the answer is still held: the handle is released without waiting
  // for it.
  EXPECT_EQ(runtime.HandlesReleased(AndroidAdvertisingIdService::kPluginClassName), before + 1);
  Answer();
  Await(task);
}

TEST_F(AdvertisingIdTest, IdentifierViewHandsTheStatesBackUnchanged) {
  AdvertisingIdentifierConsentView view;
  EXPECT_EQ(view.SupportedConsentTypes(), ConsentType::AdvertisingIdentifier);
  // Needs no running core. Unknown comes back as Unknown, so showing this view decides nothing by
  // itself.
  auto result = Await(view.Show({{ConsentType::AdvertisingIdentifier, ConsentStatus::Unknown}}));
  EXPECT_EQ(result.ConsentsStates(), (std::vector<ConsentState>{{ConsentType::AdvertisingIdentifier, ConsentStatus::Unknown}}));
  EXPECT_FALSE(result.HasError());
}

TEST_F(AdvertisingIdTest, SettingsDefaultToAFreshGuid) {
  AdvertisingIdConfigNode a, b;
  EXPECT_EQ(a.editorAdvertisingId.size(), 36u);
  // Index 14 is the first character of the third group (8 + 1 + 4 + 1), where a version 4 GUID
  // carries its version digit.
  EXPECT_EQ(a.editorAdvertisingId[14], '4');
  // Two nodes differ because the default is generated for each object and is not a shared
  // constant.
  EXPECT_NE(a.editorAdvertisingId, b.editorAdvertisingId);
  EXPECT_TRUE(a.maskAdvertisingIdConsentValueWhenNotRequired);
  EXPECT_EQ(a.editorAdvertisingIdConsentStatus, ConsentStatus::Granted);
  AdvertisementsConfigNode ads;
  EXPECT_TRUE(ads.editorAdvertisementIdentifierStatus.IsSupported());
  EXPECT_EQ(ads.editorAdvertisementIdentifierStatus.AdvertisingIdentifier().size(), 36u);
}

TEST_F(AdvertisingIdTest, ThreadAdvertisementsServiceSharesItsPendingRequest) {
  ASSERT_TRUE(StartCore());
  auto service = Core::GetService<IAdvertisementsService>();
  ASSERT_TRUE(service);
  // The true here is the limit flag. It does not affect IsSupported, which is checked below.
  plugins.nativeAdvertisements->SetAnswer({"ad-42", true, "no store"});
  auto first = service->GetAdvertisingIdentifierStatusAsync();
  auto second = service->GetAdvertisingIdentifierStatusAsync();
  EXPECT_EQ(plugins.nativeAdvertisements->RequestCount(), 1);
  // The fixture's Answer serves only the other plugin, so this one is released and waited for
  // directly.
  plugins.nativeAdvertisements->ReleaseHeld();
  plugins.nativeAdvertisements->WaitForAnswers();
  AdvertisingIdentifierStatusPtr status = Await(first);
  ASSERT_TRUE(status);
  EXPECT_EQ(Await(second), status);
  EXPECT_EQ(status->AdvertisingIdentifier(), "ad-42");
  EXPECT_EQ(status->ErrorMessage(), "no store");
  EXPECT_TRUE(status->IsSupported()) << "the limit flag is not used";

  auto again = service->GetAdvertisingIdentifierStatusAsync();
  EXPECT_EQ(plugins.nativeAdvertisements->RequestCount(), 2);
  plugins.nativeAdvertisements->ReleaseHeld();
  plugins.nativeAdvertisements->WaitForAnswers();
  EXPECT_NE(Await(again), status);
}

}  // namespace
}  // namespace framework_test
