// The queue-server impression target against the reference server on 127.0.0.1.
#include "framework/crosspromo/tavik/tavik_impression_target.h"

#include <gtest/gtest.h>

#include "framework/core/exceptions.h"
#include "framework/core/json/json.h"
#include "tavik_fixture.h"

namespace tavik_test {
namespace {

using namespace Pellago;
using namespace Pellago::CrossPromo::Tavik;
using Pellago::CrossPromo::DisplayedAdInfo;
using queue_server::ParseFault;

// One fixed ad whose values come back in the expected event: creationId goes out as "asset" and
// clickTrackingUrl as "url". impressionTrackingUrl is left unset on purpose, since an ad that
// carries one is turned away by the target. The placementIdentifier "default" does not reach the
// event, where "placement_name" follows the ad unit passed to ExecuteImpression.
DisplayedAdInfo KartRush() {
  DisplayedAdInfo info;
  info.placementIdentifier = "default";
  info.creationId = "https://cdn.ostrevan.com/creatives/kartrush.mp4";
  info.promotedAppId = "com.ostrevan.kartrush";
  info.promotedAppName = "Kart Rush";
  info.clickTrackingUrl = "https://queue.ostrevan.com/click/com.ostrevan.kartrush";
  info.promotedMediaType = "game";
  return info;
}

class TavikImpressionTargetThreadTest : public TavikTest {
 protected:
  std::shared_ptr<TavikImpressionTarget> StartTarget() {
    auto target = std::make_shared<TavikImpressionTarget>();
    // Kept in the list before Initialize, so the destructor also stops a target whose test ends
    // early on a failed ASSERT.
    targets.push_back(target);
    target->Initialize();
    Ticks(2);  // the identifier fetch, when granted
    return target;
  }
  // This body runs before the members and the TavikTest base are destroyed, so the targets stop
  // while the server and the plugins still exist. A target that its test has already stopped, as
  // in the consent table, is deinitialized a second time here, and Deinitialize has to stand that.
  ~TavikImpressionTargetThreadTest() override {
    for (auto& target : targets) target->Deinitialize();
  }

  std::vector<queue_server::RecordedRequest> Events() const {
    std::vector<queue_server::RecordedRequest> out;
    // The path has to match in full, so requests to other paths are left out. The result is a copy
    // in the server's order: back() is the newest event, and the copy stays as it is when more
    // requests arrive.
    for (auto& request : server.Received())
      if (request.path == "/api/event") out.push_back(request);
    return out;
  }

  std::vector<std::shared_ptr<TavikImpressionTarget>> targets;
};

TEST_F(TavikImpressionTargetThreadTest, TheEventDocumentIsSentByteForByte) {
  Configure();
  ASSERT_TRUE(StartCore());
  // Granted before the target starts, so that the two frames in StartTarget are enough for the
  // identifier to be fetched and Idfa() can be checked straight away.
  SetIdentifierConsent(ConsentStatus::Granted);
  auto target = StartTarget();
  EXPECT_EQ(target->Priority(), -10);
  EXPECT_EQ(target->Idfa(), kUserIdfa);

  EXPECT_TRUE(Await(target->ExecuteImpression(AdUnit::Interstitial, KartRush())));
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].method, "POST");
  EXPECT_EQ(events[0].Header("Content-Type"), "application/json; charset=utf-8");
  // Compared as text and not as a parsed tree, because field order, the missing white space and
  // the literal null of "tracking_idfv" are part of what is checked. "app_id" is the running app,
  // "promoted_app_id" the advertised one.
  EXPECT_EQ(events[0].body,
            R"({"event_type":"display","placement_name":"interstitial","promoted_app_name":"Kart Rush",)"
            R"("promoted_app_id":"com.ostrevan.kartrush","promoted_app_type":"game",)"
            R"("url":"https://queue.ostrevan.com/click/com.ostrevan.kartrush",)"
            R"("asset":"https://cdn.ostrevan.com/creatives/kartrush.mp4",)"
            R"("tracking_idfa":"38400000-8cf0-11bd-b23e-10b96e40000d","tracking_idfv":null,)"
            R"("app_id":"com.ostrevan.arena.test"})");
  EXPECT_TRUE(TavikLines(engine::LogType::Error).empty());
  EXPECT_TRUE(TavikLines(engine::LogType::Warning).empty());
}

// The two consents act differently. Denied analytics stops the event and gives false, while a
// denied identifier only replaces the identifier with zeros. Analytics that was not asked about
// counts as no refusal.
TEST_F(TavikImpressionTargetThreadTest, ConsentDecidesWhetherAndWithWhichIdentifierTheEventGoes) {
  struct Case {
    const char* name;
    int analytics;  // the stored status, -1 for none
    ConsentStatus identifier;
    bool handled;
    const char* trackingIdfa;  // null: no event
  };
  const Case cases[] = {
      {"analytics denied", 2, ConsentStatus::Granted, false, nullptr},
      {"identifier denied, analytics granted", 1, ConsentStatus::Denied, true, kZeroIdfa},
      {"identifier granted, analytics not asked", -1, ConsentStatus::Granted, true, kUserIdfa},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    // Written after Restart and before StartCore, so the stored answer is in place when the
    // framework comes up. With -1 the key is not written, which makes the "not asked" case.
    if (c.analytics >= 0) engine::PlayerPrefs::SetInt("consent_status_Analytics", c.analytics);
    Configure();
    ASSERT_TRUE(StartCore());
    SetIdentifierConsent(c.identifier);
    // The cases share one server, so each compares with the count before its own impression and
    // does not rely on an empty list.
    const std::size_t before = Events().size();
    auto target = StartTarget();
    EXPECT_EQ(Await(target->ExecuteImpression(AdUnit::Rewarded, KartRush())), c.handled);
    auto events = Events();
    // The null pointer doubles as the mark for "no event". The first case must leave the count at
    // `before`; the other two must raise it by exactly one, and back() is then their own event.
    if (c.trackingIdfa == nullptr) {
      EXPECT_EQ(events.size(), before);
    } else {
      ASSERT_EQ(events.size(), before + 1);
      auto sent = Json::GetPropertyTreeFromJson(events.back().body);
      EXPECT_EQ(sent->GetPropertyValue("tracking_idfa").value_or(""), c.trackingIdfa);
      EXPECT_EQ(sent->GetPropertyValue("placement_name").value_or(""), "rewarded");
    }
    // Stopped here and not only in the destructor, so that no target of this case is running when
    // the next turn restarts the framework.
    target->Deinitialize();
  }
}

TEST_F(TavikImpressionTargetThreadTest, AnAdWithAnOutsideTrackerIsNeverReportedHere) {
  Configure();
  ASSERT_TRUE(StartCore());
  SetIdentifierConsent(ConsentStatus::Granted);
  auto target = StartTarget();
  DisplayedAdInfo tracked = KartRush();
  // With consent granted as in the first test, the tracker address is the only thing that can turn
  // the result to false here. It lies on the reference server too, but Events() counts
  // "/api/event" alone.
  tracked.impressionTrackingUrl = server.BaseUrl() + "track/impression/com.ostrevan.kartrush";
  EXPECT_FALSE(Await(target->ExecuteImpression(AdUnit::Interstitial, tracked)));
  EXPECT_TRUE(Events().empty());
}

TEST_F(TavikImpressionTargetThreadTest, AServerErrorIsLoggedWithTheSentDocumentAndNotRetried) {
  server.SetFault(*ParseFault("event:500"));
  Configure();
  ASSERT_TRUE(StartCore());
  SetIdentifierConsent(ConsentStatus::Denied);
  auto target = StartTarget();
  EXPECT_TRUE(Await(target->ExecuteImpression(AdUnit::Banner, KartRush()))) << "handled here all the same";
  // Ten frames and then ten seconds of engine time give a delayed retry the chance to show itself
  // before the events are counted.
  Ticks(10);
  Tick(10.0);
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  // The payload is taken from the body the server recorded, which proves that the log quotes the
  // document as sent. Comparing the whole list also proves that there was one error and no more.
  EXPECT_EQ(TavikLines(engine::LogType::Error),
            std::vector<std::string>{"[tavik] Impression event failed server-side.\nHttp code:InternalServerError\n"
                                     "Message:\n{\"error\":\"fault 500\"}\nPayload: " +
                                     events[0].body});
}

TEST_F(TavikImpressionTargetThreadTest, AnEventThatFindsNoServerIsAWarning) {
  Configure();
  ASSERT_TRUE(StartCore());
  SetIdentifierConsent(ConsentStatus::Denied);
  auto target = StartTarget();
  // Stopped only after the target has started, so the connection for the event is what fails. The
  // result is still true: it says that this target took the impression, not that the event was
  // delivered.
  server.Stop();
  EXPECT_TRUE(Await(target->ExecuteImpression(AdUnit::Interstitial, KartRush())));
  auto warnings = TavikLines(engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  const std::string start = "[tavik] Failed to send impression event.\nException:Connect\nMessage:\n";
  EXPECT_EQ(warnings[0].substr(0, start.size()), start) << warnings[0];
  EXPECT_GT(warnings[0].size(), start.size()) << "the client's own words follow";
}

TEST_F(TavikImpressionTargetThreadTest, EachUnitHasItsPlacementNameAndAnUnknownUnitFails) {
  const std::pair<AdUnit, const char*> names[] = {{AdUnit::EmbeddedSquare, "default"},
                                                  {AdUnit::Banner, "banner"},
                                                  {AdUnit::Interstitial, "interstitial"},
                                                  {AdUnit::Rewarded, "rewarded"}};
  // PlacementName is static and needs no running target. The embedded square is the one unit not
  // sent under its own name: it maps to "default".
  for (const auto& [unit, name] : names) EXPECT_EQ(TavikImpressionTarget::PlacementName(unit), name);

  Configure();
  ASSERT_TRUE(StartCore());
  SetIdentifierConsent(ConsentStatus::Denied);
  auto target = StartTarget();
  EXPECT_TRUE(Await(target->ExecuteImpression(AdUnit::EmbeddedSquare, KartRush())));
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Json::GetPropertyTreeFromJson(Events()[0].body)->GetPropertyValue("placement_name").value_or(""),
            "default");

  auto unknown = target->ExecuteImpression(static_cast<AdUnit>(7), KartRush());
  // The task is complete without a single frame, so the unit is rejected before anything is sent.
  // The exception is stored in the task and comes out in Await, not in the call to
  // ExecuteImpression; the event count stays at 1.
  ASSERT_TRUE(unknown.IsCompleted());
  EXPECT_THROW(Await(unknown), ArgumentOutOfRangeException);
  EXPECT_EQ(Events().size(), 1u);
}

// The platform's answer, and so the grant, come on the plugin's thread.
TEST_F(TavikImpressionTargetThreadTest, ALaterGrantFetchesTheIdentifierForTheNextEvents) {
  // Set before StartCore, so a question the framework asks while starting stays open and the
  // identifier consent is undecided when the target starts. The target does not hold its event
  // back for that; it sends the zero identifier.
  plugins.advertisingId->SetMode(android::plugins::AnswerMode::Held);
  Configure();
  ASSERT_TRUE(StartCore());
  auto target = StartTarget();
  EXPECT_EQ(target->Idfa(), kZeroIdfa);
  EXPECT_TRUE(Await(target->ExecuteImpression(AdUnit::Interstitial, KartRush())));

  plugins.advertisingId->SetMode(android::plugins::AnswerMode::OnPluginThread);
  plugins.advertisingId->SetAnswer({kUserIdfa, false, ""});
  auto identifiers = Core::GetService<Privacy::IAdvertisingIdService>();
  // If a fetch is already waiting, ReleaseHeld below answers it. If none has been made there is
  // nothing to release, so the test asks for one itself.
  if (plugins.advertisingId->FetchCount() == 0) identifiers->GetAdvertisingIdInfoAsync();
  plugins.advertisingId->ReleaseHeld();
  const auto until = std::chrono::steady_clock::now() + 10s;
  // Frames of zero length carry work over from the plugin's thread without moving the engine
  // clock. The limit is in real time, and the ASSERT after the loop tells success from a timeout.
  while (target->Idfa() != kUserIdfa && std::chrono::steady_clock::now() < until) {
    Tick(0.0);
    std::this_thread::yield();
  }
  ASSERT_EQ(target->Idfa(), kUserIdfa) << AllLogs();
  EXPECT_TRUE(Await(target->ExecuteImpression(AdUnit::Interstitial, KartRush())));
  auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(Json::GetPropertyTreeFromJson(events[0].body)->GetPropertyValue("tracking_idfa").value_or(""), kZeroIdfa);
  EXPECT_EQ(Json::GetPropertyTreeFromJson(events[1].body)->GetPropertyValue("tracking_idfa").value_or(""), kUserIdfa);
}

}  // namespace
}  // namespace tavik_test

namespace tavik_test {
namespace {

TEST_F(TavikImpressionTargetThreadTest, WithTheConsentServiceGoneNoEventIsSent) {
  Configure();
  ASSERT_TRUE(StartCore());
  // Granted first, so the false result below comes from the stopped framework and not from a
  // refusal. The last test is the counterpart: there the framework was not started at all and the
  // event does go out.
  SetIdentifierConsent(ConsentStatus::Granted);
  auto target = StartTarget();
  StopCore();  // the framework stops; the user's answers cannot be read any more
  EXPECT_FALSE(Await(target->ExecuteImpression(AdUnit::Interstitial, KartRush())));
  EXPECT_TRUE(Events().empty());
}

}  // namespace
}  // namespace tavik_test

namespace tavik_test {
namespace {

// The framework not started: without a consent service the stored identifier is used (the
// all-zero one, as there is no identifier service either), with the warning.
TEST_F(TavikImpressionTargetThreadTest, WithoutAConsentServiceTheEventGoesWithAWarning) {
  Configure();
  // The case means something only while the framework is down, so this is checked before the
  // target starts.
  ASSERT_FALSE(Core::IsInitialized());
  auto target = StartTarget();
  // The warning is already there after the start, before any impression, and the list holds
  // nothing else.
  EXPECT_EQ(TavikLines(engine::LogType::Warning),
            std::vector<std::string>{"[tavik] Consent Service implementation is not available in project. App might "
                                     "be liable for using IDFA w/o consent."});
  EXPECT_TRUE(Await(target->ExecuteImpression(AdUnit::Interstitial, KartRush())));
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Json::GetPropertyTreeFromJson(events[0].body)->GetPropertyValue("tracking_idfa").value_or(""), kZeroIdfa);
}

}  // namespace
}  // namespace tavik_test
