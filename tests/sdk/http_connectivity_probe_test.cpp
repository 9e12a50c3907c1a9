// The connectivity probe over the device's HTTP client, against a real server on 127.0.0.1,
// and the analytics tracker's failure reports through it.
#include "sdk/http_connectivity_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sdk_fixture.h"
#include "support/loopback_server.h"

namespace sdk_test {
namespace {

using namespace std::chrono_literals;

class HttpConnectivityProbeThreadTest : public SdkTest {
 protected:
  bool ProbeOnce(const std::string& address, float timeoutSeconds = 5.0f) {
    return Await(probe.Probe({.address = address, .timeoutSeconds = timeoutSeconds}));
  }
  test_support::LoopbackServer server;
  HttpConnectivityProbe probe;
};

TEST_F(HttpConnectivityProbeThreadTest, OnlyAnAnswerWithASuccessStatusCountsAsOnline) {
  server.Serve("/ok", {.body = "<html>fine</html>"});
  server.Serve("/empty", {.status = 204});
  server.Serve("/error", {.status = 500, .body = "down"});
  server.Serve("/unavailable", {.status = 503});
  server.Serve("/moved", {.status = 302, .headers = {{"Location", "/ok"}}});
  server.Serve("/moved-away", {.status = 301, .headers = {{"Location", "/gone"}}});
  server.Serve("/big", {.body = std::string(4 << 20, 'x')});
  struct Case {
    std::string address;
    bool online;
  };
  const Case cases[] = {
      {server.Url("/ok"), true},
      {server.Url("/empty"), true},
      {server.Url("/error"), false},
      {server.Url("/unavailable"), false},
      {server.Url("/gone"), false},
      {server.Url("/moved"), true},
      {server.Url("/moved-away"), false},
      {server.Url("/big"), true},
      {"http://127.0.0.1:1/", false},
      {"ftp://127.0.0.1/", false},
      {"not an address", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ProbeOnce(c.address), c.online) << c.address;
  for (const auto& request : server.Received()) EXPECT_EQ(request.method, "GET") << request.path;
}

TEST_F(HttpConnectivityProbeThreadTest, AServerSlowerThanTheTimeOutCountsAsOffline) {
  // Both would count as online if the probe waited for them.
  server.Serve("/slow", {.body = "late", .delay = 1500ms});
  server.Serve("/stalled", {.body = std::string(64, 'x'), .stallAfter = 8});
  EXPECT_FALSE(ProbeOnce(server.Url("/slow"), 0.3f));
  EXPECT_FALSE(ProbeOnce(server.Url("/stalled"), 0.3f));
  server.ReleaseStalls();
  EXPECT_TRUE(ProbeOnce(server.Url("/slow"), 5.0f)) << "a longer time-out waits for it";
}

TEST_F(HttpConnectivityProbeThreadTest, DestroyingTheProbeEndsWhatItStillRunsAsOffline) {
  server.Serve("/stalled", {.body = std::string(64, 'x'), .stallAfter = 8});
  auto early = std::make_unique<HttpConnectivityProbe>();
  base::Task<bool> pending = early->Probe({.address = server.Url("/stalled"), .timeoutSeconds = 30.0f});
  ASSERT_TRUE(server.WaitForStalls(1, 5s));
  early.reset();
  EXPECT_FALSE(Await(pending));
}

// The default probe belongs to the facade's tracker: destroying the facade ends the probe
// still running and frees its HTTP client, so nothing of it outlives the facade.
TEST_F(HttpConnectivityProbeThreadTest, DestroyingTheFacadeEndsAndFreesTheDefaultProbe) {
  server.Serve("/stalled", {.body = std::string(64, 'x'), .stallAfter = 8});
  GrantStoredConsent();
  StartAll();
  AnalyticsTracker::UseDefaultConnectivityProbe();
  AnalyticsTracker::SetProbeSettings({.address = server.Url("/stalled"), .timeoutSeconds = 60.0f});
  AnalyticsTracker* tracker = Velkor::Instance()->Tracker();
  ASSERT_NE(tracker, nullptr);
  EXPECT_EQ(tracker->ConnectivityProbe(), nullptr) << "made on first use";
  tracker->TrackAdFail(AdType::interstitial, "menu");
  Tick(0.001);  // the probe starts at the end of the frame
  ASSERT_TRUE(server.WaitForStalls(1, 5s));
  std::weak_ptr<IConnectivityProbe> probe = tracker->ConnectivityProbe();
  ASSERT_NE(std::dynamic_pointer_cast<HttpConnectivityProbe>(probe.lock()), nullptr);

  engine::Object::Destroy(Velkor::Instance()->gameObject());
  Tick(0.001);
  EXPECT_TRUE(probe.expired()) << "the probe, its clients and their transfers went with the facade";
  EXPECT_EQ(logs.Count("No internet connection"), 0u) << "the stopped routine reported nothing";
}

// The tracker with its own probe: one frame, then the GET; the frame loop runs on the manual
// clock while the answer travels in real time.
class TrackerProbeThreadTest : public HttpConnectivityProbeThreadTest {
 protected:
  TrackerProbeThreadTest() {
    GrantStoredConsent();
    EXPECT_TRUE(StartCore());
    tracker = engine::GameObject::Create("AnalyticsTracker")->AddComponent<AnalyticsTracker>();
    AnalyticsTracker::UseDefaultConnectivityProbe();
  }
  ~TrackerProbeThreadTest() override { AnalyticsTracker::SetConnectivityProbe(nullptr); }

  // Frames of a millisecond of game time until `done`, for at most five seconds.
  template <class Done>
  bool FramesUntil(Done done) {
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < limit) {
      Tick(0.001);
      std::this_thread::sleep_for(1ms);  // the answer comes over a real socket
    }
    return done();
  }
  bool Reported() const {
    const Strings names = plugins.analytics->EventNames();
    return std::find(names.begin(), names.end(), "ad_fail") != names.end();
  }
  AnalyticsTracker* tracker = nullptr;
};

TEST_F(TrackerProbeThreadTest, AFailureIsReportedOnceTheConfiguredAddressAnswers) {
  server.Serve("/generate_204", {.status = 204});
  AnalyticsTracker::SetProbeSettings({.address = server.Url("/generate_204"), .timeoutSeconds = 60.0f});
  tracker->TrackAdFail(AdType::interstitial, "menu");
  EXPECT_EQ(server.RequestCount("/generate_204"), 0u) << "the probe waits for the end of the frame";
  EXPECT_TRUE(FramesUntil([&] { return Reported(); }));
  EXPECT_EQ(server.RequestCount("/generate_204"), 1u);
  EXPECT_EQ(logs.Count("No internet connection"), 0u);
}

TEST_F(TrackerProbeThreadTest, AnAddressThatFailsDropsTheFailureWithTheWarning) {
  server.Serve("/down", {.status = 503});
  AnalyticsTracker::SetProbeSettings({.address = server.Url("/down"), .timeoutSeconds = 60.0f});
  tracker->TrackAdFail(AdType::rewarded, "shop");
  EXPECT_TRUE(FramesUntil([&] { return logs.Count("No internet connection") == 1; }));
  EXPECT_FALSE(Reported());
}

}  // namespace
}  // namespace sdk_test
