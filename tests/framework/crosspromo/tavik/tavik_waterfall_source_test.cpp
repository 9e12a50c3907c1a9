// The queue-server waterfall source against the reference server on 127.0.0.1.
#include "framework/crosspromo/tavik/tavik_waterfall_source.h"

#include <gtest/gtest.h>

#include "framework/core/json/json.h"
#include "framework/privacy/consent_service.h"
#include "framework/privacy/system_locale_provider.h"
#include "support/loopback_server.h"
#include "tavik_fixture.h"

namespace tavik_test {
namespace {

using namespace Pellago;
using namespace Pellago::CrossPromo::Tavik;
using Pellago::Privacy::ConsentType;
using queue_server::ParseFault;

// Warnings of three failed attempts and the final error, for `status` ("InternalServerError").
std::vector<std::string> RetryLines(const std::string& status) {
  std::vector<std::string> lines;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    // Entry attempt - 1 belongs to that attempt, so index 1 is the second attempt's warning. The
    // text announces a wait after the third attempt as well.
    lines.push_back("[tavik] Could not fetch data from server on attempt " + std::to_string(attempt) +
                    " of 3. Http return code: " + status + ". Waiting 3 seconds to retry.");
  }
  return lines;
}

class TavikWaterfallSourceThreadTest : public TavikTest {
 protected:
  // The limits belong to the class and not to one source, so a test's short limits would carry
  // over into the tests after it. The destructor puts them back even when a failed ASSERT ends the
  // test early.
  ~TavikWaterfallSourceThreadTest() override {
    TavikWaterfallSource::SetQueryTimeLimits(TavikWaterfallSource::DefaultQueryTimeLimits());
  }
};

TEST_F(TavikWaterfallSourceThreadTest, DeniedIdentifierSendsTheZeroIdfaAndNullIdfvByteForByte) {
  // Region and culture disagree on purpose: the region is DE while the culture is de-AT. The
  // expected body has "DE" and "de", which shows that device_region comes from the region info and
  // that device_language is only the language part of the culture.
  Privacy::SystemLocaleProvider::SetRegionInfo({"DE"});
  Privacy::SystemLocaleProvider::SetCultureInfo(Utility::CultureInfo("de-AT"));
  Configure();
  ASSERT_TRUE(StartCore());
  SetIdentifierConsent(ConsentStatus::Denied);
  // Taken after the framework has started, since fetches made up to this point are not the
  // source's. What matters is that the denied source adds none.
  const int fetches = plugins.advertisingId->FetchCount();
  auto source = StartSource();
  ASSERT_TRUE(RunQuery(*source)) << AllLogs();

  auto requests = QueueRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  // Compared as text, so the order of the fields and of the four ad units counts, as does the null
  // "idfv". A denied identifier is sent as zeros and does not stop the query.
  EXPECT_EQ(requests[0].body,
            R"({"idfa":"00000000-0000-0000-0000-000000000000","idfv":null,"app_id":"com.ostrevan.arena.test",)"
            R"("device_region":"DE","device_language":"de","ad_units":["banner","video","interstitial","rewarded"]})");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(plugins.advertisingId->FetchCount(), fetches) << "a denied identifier is not fetched";
  EXPECT_EQ(logs.Count("Initializing TAVIK waterfall source"), 1u);
  EXPECT_EQ(logs.Count("Querying " + QueueUrl() + " on attempt 1 of 3"), 1u);
}

TEST_F(TavikWaterfallSourceThreadTest, GrantedIdentifierIsFetchedSentAndTheAnswerFillsEveryUnitInCatalogueOrder) {
  Configure();
  ASSERT_TRUE(StartCore());
  // Granted before the source starts, so the source has to fetch the identifier first and then put
  // it in its request.
  SetIdentifierConsent(ConsentStatus::Granted);
  auto source = StartSource();
  ASSERT_TRUE(RunQuery(*source)) << AllLogs();

  auto requests = QueueRequests();
  ASSERT_EQ(requests.size(), 1u) << AllLogs();
  auto sent = Json::GetPropertyTreeFromJson(requests[0].body);
  EXPECT_EQ(sent->GetPropertyValue("idfa").value_or(""), kUserIdfa);
  EXPECT_EQ(source->Idfa(), kUserIdfa);

  const std::string base = server.BaseUrl();
  // One row per ad unit: the apps in the order the queue must have, and which kind of host address
  // its entries carry. Each row lacks one or more apps that other rows have, so a queue filled
  // from the wrong unit is noticed.
  struct Expected {
    AdUnit unit;
    std::vector<std::string> apps;
    std::string hostOf;  // "page", "container" or "" (none)
  };
  const Expected table[] = {
      {AdUnit::Banner,
       {"com.ostrevan.gempuzzle", "com.ostrevan.farmtown", "com.ostrevan.skyjump", "com.ostrevan.wordquest"},
       "container"},
      {AdUnit::EmbeddedSquare,
       {"com.ostrevan.gempuzzle", "com.ostrevan.kartrush", "com.ostrevan.skyjump", "com.ostrevan.wordquest"},
       ""},
      {AdUnit::Interstitial,
       {"com.ostrevan.gempuzzle", "com.ostrevan.kartrush", "com.ostrevan.farmtown", "com.ostrevan.wordquest"},
       "page"},
      {AdUnit::Rewarded,
       {"com.ostrevan.gempuzzle", "com.ostrevan.kartrush", "com.ostrevan.skyjump", "com.ostrevan.wordquest"},
       "page"},
  };
  for (const Expected& expected : table) {
    SCOPED_TRACE(static_cast<int>(expected.unit));
    // The queue is handed over once per unit, as a whole and not entry by entry. This and the size
    // check are ASSERTs because the loop below indexes both lists together.
    ASSERT_EQ(SetCount(expected.unit), 1u);
    auto entries = Entries(expected.unit);
    ASSERT_EQ(entries.size(), expected.apps.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const WaterfallEntry& entry = entries[i];
      // Cuts off the 13 characters of "com.ostrevan.", so "com.ostrevan.gempuzzle" becomes
      // "gempuzzle", the name its files have on the server.
      const std::string slug = expected.apps[i].substr(std::string("com.ostrevan.").size());
      EXPECT_EQ(entry.internalId, expected.apps[i]);
      EXPECT_EQ(entry.targetPlacement, "default");
      EXPECT_EQ(entry.clickUrl, base + "click/" + expected.apps[i]);
      // For gempuzzle this gives "creatives/gempuzzle_320x50.png" as a banner and
      // "creatives/gempuzzle.mp4" in the other three units.
      const std::string creative = expected.unit == AdUnit::Banner ? base + "creatives/" + slug + "_320x50.png"
                                                                   : base + "creatives/" + slug + ".mp4";
      // The creative is stored under the key "video" even when it is a banner's picture. Comparing
      // whole maps also shows that no second asset is listed.
      EXPECT_EQ(entry.contentAssetsUrl, (std::map<std::string, std::string>{{"video", creative}}));
      EXPECT_EQ(entry.creationId, creative);
      // An app's interstitial and rewarded ads share its host page.
      const std::string host = expected.hostOf == "page"        ? base + "pages/" + slug + ".html"
                               : expected.hostOf == "container" ? base + "banner.html"
                                                                : "";
      // Banners share the one container page, interstitial and rewarded ads use the app's own
      // page, and the embedded square has none, so its address must be empty.
      EXPECT_EQ(entry.hostAssetUrl, host);
    }
  }
  // The catalogue's details travel through unchanged.
  const WaterfallEntry first = Entries(AdUnit::Interstitial)[0];
  EXPECT_EQ(first.displayName, "Gem Puzzle Saga");
  EXPECT_EQ(first.mediaType, "game");
  EXPECT_EQ(first.appStoreProductPageId, "gps-summer");
  EXPECT_EQ(first.impressionUrl, "");
  // Index 2 of the interstitials is farmtown, which has an impression tracker of its own. The
  // first entry has none, and that arrives as an empty string.
  EXPECT_EQ(Entries(AdUnit::Interstitial)[2].impressionUrl, base + "track/impression/com.ostrevan.farmtown");
}

// The consent decision for the identifier arrives on the plugin's thread.
TEST_F(TavikWaterfallSourceThreadTest, UnknownConsentSendsNothingUntilTheIdentifierDecision) {
  plugins.advertisingId->SetMode(android::plugins::AnswerMode::Held);  // the platform has not answered yet
  Configure();
  ASSERT_TRUE(StartCore());
  // The start of the framework may or may not have asked the platform already. This count serves
  // as the baseline for the source and later tells whether a held question exists.
  const int fetches = plugins.advertisingId->FetchCount();
  auto source = StartSource();
  Ticks(5);
  auto consent = Core::GetService<Privacy::IConsentService>();
  // Raised directly on the event, so the source hears of a decision without any consent being
  // changed. It must look at the type and ignore everything but the identifier's.
  consent->ConsentStatusChanged.Raise(ConsentType::Analytics, ConsentStatus::Granted);
  Ticks(5);
  EXPECT_EQ(QueueRequests().size(), 0u) << "a decision for another type changes nothing";
  EXPECT_EQ(plugins.advertisingId->FetchCount(), fetches);

  // The platform answers "not limited" on its thread: the identifier consent is granted.
  plugins.advertisingId->SetMode(android::plugins::AnswerMode::OnPluginThread);
  // The answer is put in place before the held question is released, as it is what the platform
  // will then deliver: the identifier, the "limited" flag and an error text, empty here.
  plugins.advertisingId->SetAnswer({kUserIdfa, false, ""});
  auto identifiers = Core::GetService<Privacy::IAdvertisingIdService>();
  // With no question open there would be nothing to release, so the test asks one itself.
  if (fetches == 0) identifiers->GetAdvertisingIdInfoAsync();
  plugins.advertisingId->ReleaseHeld();
  // The grant comes from another thread, so the query does not start at a known frame. The test
  // waits for the line of the first attempt and only then runs the query to its end.
  ASSERT_TRUE(PumpUntilLogged("Querying " + QueueUrl() + " on attempt 1 of 3")) << AllLogs();
  ASSERT_TRUE(RunQuery(*source)) << AllLogs();
  ASSERT_EQ(QueueRequests().size(), 1u);
  EXPECT_EQ(Json::GetPropertyTreeFromJson(QueueRequests()[0].body)->GetPropertyValue("idfa").value_or(""),
            kUserIdfa);

  // Later changes never query again in this run.
  plugins.advertisingId->SetAnswer({kUserIdfa, true, ""});
  // The flag is now true, so the platform reports the identifier as limited. The source has had
  // its answer and must not send a second request.
  Await(identifiers->GetAdvertisingIdInfoAsync());
  plugins.advertisingId->WaitForAnswers();
  Ticks(5);
  EXPECT_EQ(QueueRequests().size(), 1u);
}

TEST_F(TavikWaterfallSourceThreadTest, OnlyTheEnabledUnitsAreAskedForAndRead) {
  // An answer that carries every unit, whatever was asked.
  test_support::LoopbackServer loopback;
  // The loopback server takes the place of the reference server, whose answers would depend on the
  // units asked for.
  server.Stop();
  // The same element is placed under all four units, so a source that read a unit it had not asked
  // for would fill that unit's queue and be caught below.
  const std::string element = R"({"app_id":"com.ostrevan.kartrush","app_name":"Kart Rush","app_type":"game",)"
                              R"("click_url":"","impression_url":"","assets":{"html":"h","video":"v","standard":"s"}})";
  loopback.Serve("/api/queue", {.contentType = "application/json",
                                .body = R"({"app":"com.ostrevan.arena.test","ad_units":{"banner":[)" + element +
                                        R"(],"video":[)" + element + R"(],"interstitial":[)" + element +
                                        R"(],"rewarded":[)" + element + "]}}"});
  // Three units are switched off and "queryForInterstitials" is left out, so the test also relies
  // on a unit being enabled when its key is missing.
  WriteConfig(std::string(kLoggerEverything) + R"(, "core_applicationMetadata": {}, "CrossPromo.Tavik": {"serviceUrl": ")" + loopback.Url("/") +
              R"(", "queryForBanners": false, "queryForEmbeddedSquare": false, "queryForRewarded": false})");
  ASSERT_TRUE(StartCore());
  SetIdentifierConsent(ConsentStatus::Denied);
  auto source = StartSource();
  ASSERT_TRUE(RunQuery(*source));

  ASSERT_EQ(loopback.RequestCount("/api/queue"), 1u);
  auto sent = Json::GetPropertyTreeFromJson(loopback.Received()[0].body);
  // The disabled units must be absent from the request, not only skipped when the answer is read.
  EXPECT_EQ(Json::GetJsonFromPropertyTree(sent->GetPropertyTree("ad_units")), R"(["interstitial"])");
  EXPECT_EQ(SetCount(AdUnit::Interstitial), 1u);
  // The "html" asset of the answer becomes the entry's host address, here the plain "h".
  EXPECT_EQ(Entries(AdUnit::Interstitial)[0].hostAssetUrl, "h");
  for (AdUnit unit : {AdUnit::Banner, AdUnit::EmbeddedSquare, AdUnit::Rewarded}) {
    EXPECT_EQ(SetCount(unit), 0u) << static_cast<int>(unit);
  }
}

TEST_F(TavikWaterfallSourceThreadTest, AServerErrorIsTriedThreeTimesThreeSecondsApartOnTheEngineClock) {
  server.SetFault(*ParseFault("queue:500"));
  Configure();
  ASSERT_TRUE(StartCore());
  SetIdentifierConsent(ConsentStatus::Denied);
  auto source = StartSource();
  const std::vector<std::string> warnings = RetryLines("InternalServerError");
  for (int attempt = 1; attempt <= 3; ++attempt) {
    // The line is checked at the top of each turn: the first attempt begins with StartSource, the
    // later ones with the last Tick of the turn before.
    const std::string querying = "Querying " + QueueUrl() + " on attempt " + std::to_string(attempt) + " of 3";
    EXPECT_EQ(logs.Count(querying), 1u) << "attempt " << attempt << " starts once the wait is over";
    ASSERT_TRUE(PumpUntilLogged(warnings[attempt - 1]));
    // There is no fourth attempt to look for, so the third turn ends here and RunQuery below
    // brings the query to its end.
    if (attempt == 3) break;
    const std::string next = "Querying " + QueueUrl() + " on attempt " + std::to_string(attempt + 1) + " of 3";
    // The first step stops at 2.9 seconds, just short of the wait. The next adds 0.2, which makes
    // 3.1 and passes it. Only engine time counts, so the test does not really wait.
    Tick(2.9);
    EXPECT_EQ(logs.Count(next), 0u) << "no attempt before 3 seconds have passed";
    Tick(0.2);
  }
  ASSERT_TRUE(RunQuery(*source));
  // Whole lists are compared, so the three warnings must come in order and the final error must be
  // the only one.
  EXPECT_EQ(TavikLines(engine::LogType::Warning), warnings);
  EXPECT_EQ(TavikLines(engine::LogType::Error),
            std::vector<std::string>{"[tavik] Could not fetch queue data after 3 failed attempts."});
  // Ten seconds is more than three of the waits, enough for a further attempt to show up in the
  // count.
  Ticks(10);
  Tick(10.0);
  EXPECT_EQ(QueueRequests().size(), 3u) << "no later retry in this run";
  auto requests = QueueRequests();
  // A retry repeats the first document unchanged.
  EXPECT_EQ(requests[1].body, requests[0].body);
  EXPECT_EQ(requests[2].body, requests[0].body);
}

TEST_F(TavikWaterfallSourceThreadTest, TwoServerErrorsThenAnAnswerFillTheQueues) {
  // The fault applies to two requests and the third gets the normal answer, so the last permitted
  // attempt still has to fill the queues.
  server.SetFault(*ParseFault("queue:503*2"));
  Configure();
  ASSERT_TRUE(StartCore());
  SetIdentifierConsent(ConsentStatus::Denied);
  auto source = StartSource();
  ASSERT_TRUE(RunQuery(*source, 0.5));
  EXPECT_EQ(QueueRequests().size(), 3u);
  // Index 1 is the warning of the second attempt, the last one that failed here.
  EXPECT_EQ(logs.Count(RetryLines("ServiceUnavailable")[1]), 1u);
  EXPECT_EQ(SetCount(AdUnit::Interstitial), 1u);
  EXPECT_TRUE(TavikLines(engine::LogType::Error).empty());
}

// Every way the queue server can answer wrong, and what each ends in. This table is the one
// place that states it (docs/reliability.md repeats it): the line the source logs last at
// its level, how many attempts went out, whether any queue was filled, and, where the
// outcome is quiet, that no other warning or error came. Each ends within the engine time of
// three attempts and the real time of three transfer limits.
TEST_F(TavikWaterfallSourceThreadTest, EachFaultOfTheServerEndsInItsLogLine) {
  // The two openings that several rows share. Which of them a row has also shows how the fault is
  // treated: an answer that cannot be read ends the query at once, while `givenUp` comes after
  // three attempts.
  const std::string exception = "[tavik] Exception during communication with server.\n";
  const std::string givenUp = "[tavik] Could not fetch queue data after 3 failed attempts.";
  struct Case {
    const char* fault;
    std::string expected;  // the start of the last line logged at `type` ...
    std::string ending;    // ... and its end
    engine::LogType type;
    std::size_t attempts;
    // Requests the server answered: one per attempt, each redirect one more, none yet for a
    // stalled one the source gave up on.
    std::size_t requests;
    bool fills;
    bool quiet;  // no other warning or error of the source
  };
  // A refused request (400), an empty answer (204) and an unreadable or incomplete document are
  // not retried; server errors, oversized answers, broken connections, endless redirects and
  // stalls are. The redirect row expects 3 * 11 = 33 requests, since each attempt is one request
  // and ten followed redirects. The answer for another app is the only row that fills the queues:
  // it gets a warning and is used all the same.
  const Case cases[] = {
      {"400", "[tavik] Bad Request. No retry attempts will be made.\nRequest sent:",
       "\nResponse received:{\"error\":\"fault 400\"}", engine::LogType::Error, 1, 1, false, true},
      {"500", givenUp, "", engine::LogType::Error, 3, 3, false, false},
      {"204", "[tavik] queue request was successful, but no content is available for this app.", "",
       engine::LogType::Log, 1, 1, false, true},
      {"malformed", "[tavik] Queue response was successful, but the response body is null!", "",
       engine::LogType::Warning, 1, 1, false, true},
      {"truncated", exception + "Pellago::InvalidJsonFormatException: ", "", engine::LogType::Error, 1, 1, false, false},
      {"no-ad-units", exception + "Pellago::InvalidOperationException: The queue response has no \"ad_units\" object",
       "", engine::LogType::Error, 1, 1, false, false},
      {"wrong-types",
       exception + "Pellago::CrossPromo::Tavik::QueueResponseFormatException: The queue response's \"app\" is a "
                   "number, not a string",
       "", engine::LogType::Error, 1, 1, false, false},
      {"wrong-app",
       "[tavik] Queue response has a different app id than queried!. Queried: `com.ostrevan.arena.test` Got: "
       "`com.example.another.app`",
       "", engine::LogType::Warning, 1, 1, true, false},
      {"huge", givenUp, "", engine::LogType::Error, 3, 3, false, false},
      {"reset", givenUp, "", engine::LogType::Error, 3, 3, false, false},
      {"redirect-loop", givenUp, "", engine::LogType::Error, 3, 3 * 11, false, false},
      {"slow=2000", givenUp, "", engine::LogType::Error, 3, 0, false, false},
  };
  // A stall past the limit: the server holds its answer for 2 s, the source waits 300 ms.
  TavikWaterfallSource::SetQueryTimeLimits({.stall = 300ms, .total = 1000ms});
  Configure();
  ASSERT_TRUE(StartCore());
  SetIdentifierConsent(ConsentStatus::Denied);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    server.ClearFaults();
    server.SetFault(*ParseFault(std::string("queue:") + c.fault));
    // New recorders, empty logs and a fresh request count let every case start from zero, although
    // all of them share one framework and one server. The recorders are replaced before the new
    // source starts.
    for (auto& [unit, controller] : controllers) controller = std::make_shared<RecordingController>();
    logs.Clear();
    const std::size_t before = QueueRequests().size();
    auto source = StartSource();
    ASSERT_TRUE(RunQuery(*source, 1.0));
    // Attempts are counted from the log and not from the server, because a stalled request may not
    // be recorded there yet when the source gives it up.
    std::size_t attempts = 0;
    for (int attempt = 1; attempt <= 3; ++attempt)
      attempts += logs.Count("Querying " + QueueUrl() + " on attempt " + std::to_string(attempt) + " of 3");
    EXPECT_EQ(attempts, c.attempts);
    // Zero stands for "not checked", not for "no requests expected". Only the stalled case uses
    // it.
    if (c.requests > 0) {
      EXPECT_EQ(QueueRequests().size() - before, c.requests);
    }
    // Only the last line of the level is compared, and only its start, because an exception's own
    // message may follow. An empty `ending` matches any line.
    auto lines = TavikLines(c.type);
    ASSERT_FALSE(lines.empty()) << AllLogs();
    EXPECT_EQ(lines.back().substr(0, c.expected.size()), c.expected) << lines.back();
    EXPECT_TRUE(lines.back().ends_with(c.ending)) << lines.back();
    // Only the 400 row has an ending. Its line quotes the request between the fixed start and the
    // server's answer, so the recorded body must be found inside it.
    if (!c.ending.empty()) {
      EXPECT_NE(lines.back().find(QueueRequests().back().body), std::string::npos) << "the line names the request";
    }
    // These rows are not marked quiet, so their warnings are counted here: three of them, and then
    // the error that gives up.
    if (c.type == engine::LogType::Error && c.attempts == 3) {
      EXPECT_EQ(TavikLines(engine::LogType::Warning).size(), 3u) << "one warning per failed attempt";
    }
    if (c.quiet) {
      // The expected line itself counts when it is a warning or an error: the 400 row has one
      // error and the "malformed" row one warning. The 204 row logs at the plain level, so its sum
      // must be 0.
      EXPECT_EQ(TavikLines(engine::LogType::Warning).size() + TavikLines(engine::LogType::Error).size(),
                c.type == engine::LogType::Log ? 0u : 1u)
          << AllLogs();
    }
    EXPECT_EQ(SetCount(AdUnit::Interstitial), c.fills ? 1u : 0u);
    // Stopped before the next turn, so that two sources never work on the same server and log at
    // once.
    source->Deinitialize();
  }
}

TEST_F(TavikWaterfallSourceThreadTest, NothingIsAskedWithoutAnAppIdOrWithoutAnEnabledUnit) {
  struct Case {
    const char* tavik;
    const char* identifier;  // the application's package identifier
    const char* warning;
  };
  // The first row has an app id but no enabled unit. The second keeps the default units and has an
  // empty package identifier, which shows that the app id comes from the application and not from
  // the Tavik settings.
  const Case cases[] = {
      {R"("queryForBanners": false, "queryForEmbeddedSquare": false, "queryForInterstitials": false,
          "queryForRewarded": false)",
       kAppId,
       "[tavik] There's no ad unit for which 'Use' is marked as 'true' in the Tavik Config Node. Won't query service "
       "for ads."},
      {"", "", "[tavik] App Id is not set in Tavik Config Node. Won't query service for ads."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    Restart();
    engine::ApplicationSettings identity = engine->settings().application;
    // Only the identifier changes; the other settings are taken from the running engine. This
    // comes before StartCore, so the framework starts with the new identity.
    identity.identifier = c.identifier;
    ASSERT_TRUE(engine::Application::Configure(identity));
    Configure(c.tavik);
    ASSERT_TRUE(StartCore());
    SetIdentifierConsent(ConsentStatus::Denied);
    // Cleared just before the source starts, so the single warning expected below can only have
    // come after the framework's own start.
    logs.Clear();
    auto source = StartSource();
    // The query must end normally even though no request goes out, so nobody waiting for it is
    // left hanging.
    ASSERT_TRUE(RunQuery(*source));
    EXPECT_EQ(TavikLines(engine::LogType::Warning), std::vector<std::string>{c.warning});
    EXPECT_EQ(QueueRequests().size(), 0u);
    source->Deinitialize();
  }
}

TEST_F(TavikWaterfallSourceThreadTest, ASourceStoppedDuringItsQueryFillsNothing) {
  server.SetFault(*ParseFault("queue:slow=200"));
  Configure();
  ASSERT_TRUE(StartCore());
  SetIdentifierConsent(ConsentStatus::Denied);
  auto source = StartSource();  // the request is out; its answer comes 200 ms later
  // Stopped while the answer is still 200 ms away. The one recorded request below proves that the
  // query was really under way and not merely prevented.
  source->Deinitialize();
  ASSERT_TRUE(RunQuery(*source));
  EXPECT_EQ(QueueRequests().size(), 1u);
  for (auto& [unit, controller] : controllers) EXPECT_EQ(SetCount(unit), 0u);
  auto errors = TavikLines(engine::LogType::Error);
  // Stopping ends the query through an exception, which is logged as a communication error and not
  // passed on. One error and no more means that no retry followed.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("[tavik] Exception during communication with server.\n", 0), 0u) << errors[0];
}

TEST_F(TavikWaterfallSourceThreadTest, TheSignatureExchangeAnswersEmptyAtOnce) {
  // This source is not started, and neither is the framework. The call needs nothing from them, so
  // the task is complete on return without a frame.
  TavikWaterfallSource source;
  auto signature = source.GetSkAdNetworkSignatureAsync("com.ostrevan.kartrush", AdUnit::Interstitial, 1);
  ASSERT_TRUE(signature.IsCompletedSuccessfully());
  std::shared_ptr<CrossPromo::IAdSignature> value = Await(signature);
  // The caller gets an object with empty and zero fields, not a null pointer, and no request is
  // sent for it.
  ASSERT_TRUE(value);
  EXPECT_EQ(value->Signature(), "");
  EXPECT_EQ(value->Nonce(), "");
  EXPECT_EQ(value->Timestamp(), 0);
  EXPECT_EQ(value->CampaignId(), 0);
  EXPECT_EQ(value->PromotedAppId(), "");
  EXPECT_EQ(value->PromotingAppId(), "");
  EXPECT_EQ(server.Received().size(), 0u);
}

}  // namespace
}  // namespace tavik_test

namespace tavik_test {
namespace {

TEST_F(TavikWaterfallSourceThreadTest, APlatformErrorOnTheIdentifierSendsTheZeroIdfaWithItsLine) {
  Configure();
  ASSERT_TRUE(StartCore());
  SetIdentifierConsent(ConsentStatus::Granted);
  // The answer carries both a usable identifier and an error text, and the error wins: the
  // identifier is dropped and zeros are sent. The query still goes out, unlike in the test where
  // the fetch itself fails.
  plugins.advertisingId->SetAnswer({kUserIdfa, false, "the identifier provider is unavailable"});
  auto source = StartSource();
  ASSERT_TRUE(RunQuery(*source)) << AllLogs();
  EXPECT_EQ(TavikLines(engine::LogType::Error),
            std::vector<std::string>{
                "[tavik] There was an error fetching advertising identifier the identifier provider is unavailable"});
  ASSERT_EQ(QueueRequests().size(), 1u);
  EXPECT_EQ(Pellago::Json::GetPropertyTreeFromJson(QueueRequests()[0].body)->GetPropertyValue("idfa").value_or(""),
            kZeroIdfa);
}

}  // namespace
}  // namespace tavik_test

namespace tavik_test {
namespace {

// The framework not started: no consent, identifier or metadata service to ask.
TEST_F(TavikWaterfallSourceThreadTest, WithoutTheFrameworksServicesEachMissingOneIsNamed) {
  Configure();
  // Guards the premise: with the framework running, the services would be there and none of the
  // warnings would come.
  ASSERT_FALSE(Pellago::Core::IsInitialized());
  auto source = StartSource();
  ASSERT_TRUE(RunQuery(*source)) << AllLogs();
  // The order is checked too: consent first, then the identifier, then the app id. The first two
  // gaps do not stop the source; the missing app id does, and no request is sent. The package
  // identifier does not help here, since there is no metadata service to supply it.
  EXPECT_EQ(TavikLines(engine::LogType::Warning),
            (std::vector<std::string>{
                "[tavik] Consent Service implementation is not available in project. App might be liable for using "
                "IDFA w/o consent.",
                "[tavik] Advertisements service is not available in the project, and the advertising identifier can't "
                "be fetched",
                "[tavik] App Id is not set in Tavik Config Node. Won't query service for ads."}));
  EXPECT_EQ(source->Idfa(), kZeroIdfa);
  EXPECT_TRUE(QueueRequests().empty());
}

}  // namespace
}  // namespace tavik_test

namespace tavik_test {
namespace {

TEST_F(TavikWaterfallSourceThreadTest, AFailedIdentifierFetchSendsNoQuery) {
  Configure();
  ASSERT_TRUE(StartCore());
  SetIdentifierConsent(ConsentStatus::Granted);
  // The platform's identifier plugin is missing: the fetch fails with the bridge's error.
  android::JavaRuntime::Instance().RemoveClass(android::plugins::AdvertisingIdPlugin::kClassName);
  // Started only after the plugin is gone and with consent granted, so the source does try to
  // fetch and the fetch itself fails.
  auto source = StartSource();
  ASSERT_TRUE(RunQuery(*source)) << AllLogs();
  auto errors = TavikLines(engine::LogType::Error);
  // One error and no request: a failed fetch ends the run, where an answer with an error text
  // would still lead to a query with zeros.
  ASSERT_EQ(errors.size(), 1u) << AllLogs();
  const std::string start = "[tavik] Error fetching Advertising Identifier. ";
  EXPECT_EQ(errors[0].substr(0, start.size()), start);
  EXPECT_GT(errors[0].size(), start.size()) << "the failure's message follows";
  EXPECT_TRUE(QueueRequests().empty());
}

}  // namespace
}  // namespace tavik_test
