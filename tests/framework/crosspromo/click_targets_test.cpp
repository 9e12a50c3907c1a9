// The general impression and click targets against a real server on the loopback address.
#include "framework/crosspromo/click_targets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/task.h"
#include "support/log_recorder.h"
#include "platform/engine/application.h"
#include "support/loopback_server.h"

namespace {

using namespace Pellago::CrossPromo;
using test_support::LoopbackServer;
using test_support::Reply;

// Keeps the targets' own client options and shortens both time limits to 500 ms, so that a reply
// delayed by 2000 ms counts as a time-out without slowing the tests much.
http::ClientOptions Quick(bool followRedirects) {
  http::ClientOptions options = TargetClientOptions(followRedirects);
  options.timeout = std::chrono::milliseconds(500);
  options.stallTimeout = std::chrono::milliseconds(500);
  return options;
}

class TargetsTest : public ::testing::Test {
 protected:
  // The list of opened addresses is static and outlives a fixture, so it is cleared on both sides
  // of each test.
  TargetsTest() { engine::Application::ClearOpenedURLs(); }
  ~TargetsTest() override { engine::Application::ClearOpenedURLs(); }

  // Pumps while waiting, for at most ten seconds. An exception from the task comes out of this
  // call, which the EXPECT_THROW checks below depend on.
  static bool Run(const base::Task<bool>& task) { return base::WaitWhilePumping(task, std::chrono::seconds(10)); }

  DisplayedAdInfo Clicked(const std::string& trackingPath, const std::string& alternative = {}) {
    DisplayedAdInfo info;
    info.placementIdentifier = "default";
    // An empty path must stay an empty address; passing it to Url would hand the target an address
    // on the server instead of none.
    info.clickTrackingUrl = trackingPath.empty() ? std::string() : server.Url(trackingPath);
    info.alternativeClickUrl = alternative;
    return info;
  }

  LoopbackServer server;
  engine::testing::LogRecorder logs;
};

TEST_F(TargetsTest, TheOrderOfTheTargets) {
  EXPECT_EQ(RedirectAndOpenStoreClickTarget().Priority(), 80);
  EXPECT_EQ(DefaultClickTarget().Priority(), -1000);
  EXPECT_EQ(DefaultImpressionTarget().Priority(), 0);
}

// Runs one target through a table of tracker replies and compares both the returned flag and the
// exact list of opened addresses. An unhandled click must open nothing.
TEST_F(TargetsTest, TheRedirectTargetOpensWhatTheTrackerLeadsTo) {
  struct Case {
    const char* name;
    Reply reply;
    bool handled;
    std::string opened;  // "" with handled: the tracking address itself
  };
  const std::string store = "https://play.google.com/store/apps/details?id=com.ostrevan.other&referrer=cp";
  // This path redirects to itself, so a client that followed redirects would keep asking for it.
  server.Serve("/loop", {.status = 302, .headers = {{"Location", server.Url("/loop")}}});
  // A store web link is rewritten to the market scheme with its query kept, referrer included,
  // while other web addresses open unchanged. A status that is no redirect, even 500, opens the
  // tracking address. A redirect without a usable location, or a time-out, leaves the click
  // unhandled.
  const std::vector<Case> cases = {
      {"302 to the store's web page", {.status = 302, .headers = {{"Location", store}}}, true,
       "market://details?id=com.ostrevan.other&referrer=cp"},
      {"302 elsewhere", {.status = 302, .headers = {{"Location", "https://landing.test/a?b=1"}}}, true,
       "https://landing.test/a?b=1"},
      {"302 to the store app", {.status = 302, .headers = {{"Location", "market://details?id=x"}}}, true,
       "market://details?id=x"},
      {"200 opens the tracking address", {.status = 200}, true, ""},
      {"302 without a location", {.status = 302}, false, ""},
      {"302 to a script", {.status = 302, .headers = {{"Location", "javascript:alert(1)"}}}, false, ""},
      {"500", {.status = 500}, true, ""},
      {"a time-out", {.status = 200, .delay = std::chrono::milliseconds(2000)}, false, ""},
  };
  RedirectAndOpenStoreClickTarget target(Quick(true));  // asks to follow: the target never does
  target.Initialize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Application::ClearOpenedURLs();
    // Serving the same path again replaces the previous case's reply.
    server.Serve("/track", c.reply);
    const DisplayedAdInfo info = Clicked("/track");
    EXPECT_EQ(Run(target.ExecuteClick(AdUnit::Interstitial, info)), c.handled);
    // For the 200 and 500 cases the opened field is empty, so the expected address is the tracking
    // address with this server's host and port.
    const std::vector<std::string> expected =
        c.handled ? std::vector<std::string>{c.opened.empty() ? info.clickTrackingUrl : c.opened}
                  : std::vector<std::string>{};
    EXPECT_EQ(engine::Application::OpenedURLs(), expected);
  }
  SCOPED_TRACE("a redirect loop is resolved once, not followed");
  engine::Application::ClearOpenedURLs();
  EXPECT_TRUE(Run(target.ExecuteClick(AdUnit::Interstitial, Clicked("/loop"))));
  // The location is opened after a single lookup, and here it happens to equal the tracking
  // address.
  EXPECT_EQ(engine::Application::OpenedURLs(), std::vector<std::string>{server.Url("/loop")});
}

// An alternative address or a missing tracking address makes this target decline before any
// request is sent, so the default client options are enough here.
TEST_F(TargetsTest, TheRedirectTargetLeavesAdsWithAnAlternativeOrNoAddress) {
  RedirectAndOpenStoreClickTarget target;
  target.Initialize();
  server.Serve("/track", {.status = 200});
  EXPECT_FALSE(Run(target.ExecuteClick(AdUnit::Banner, Clicked("/track", "https://alt.test/"))));
  EXPECT_FALSE(Run(target.ExecuteClick(AdUnit::Banner, Clicked(""))));
  EXPECT_TRUE(server.Received().empty()) << "nothing is asked of the tracker";
  EXPECT_TRUE(engine::Application::OpenedURLs().empty());
}

// Walks the default target through its combinations: tracking with an alternative, tracking that
// times out, an alternative alone, tracking alone, and neither.
TEST_F(TargetsTest, TheDefaultClickTargetOpensTheAlternativeEvenWhenTrackingFails) {
  DefaultClickTarget target(Quick(true));
  target.Initialize();

  server.Serve("/track", {.status = 302, .headers = {{"Location", server.Url("/landed")}}});
  server.Serve("/landed", {.status = 200});
  EXPECT_TRUE(Run(target.ExecuteClick(AdUnit::Rewarded, Clicked("/track", "market://details?id=alt"))));
  EXPECT_EQ(engine::Application::OpenedURLs(), std::vector<std::string>{"market://details?id=alt"});
  // One request for /track and one for /landed. Unlike the redirect target, this one lets the
  // client follow.
  EXPECT_EQ(server.Received().size(), 2u) << "the tracker's redirect is followed";

  engine::Application::ClearOpenedURLs();
  server.Serve("/slow", {.status = 200, .delay = std::chrono::milliseconds(2000)});
  // The time-out surfaces as an exception from the task, yet the alternative has been opened by
  // then. A caller therefore cannot take the exception to mean that nothing was opened.
  base::Task<bool> failing = target.ExecuteClick(AdUnit::Rewarded, Clicked("/slow", "https://alt.test/x"));
  EXPECT_THROW(Run(failing), http::HttpRequestException);
  EXPECT_EQ(engine::Application::OpenedURLs(), std::vector<std::string>{"https://alt.test/x"});

  engine::Application::ClearOpenedURLs();
  DisplayedAdInfo noTracking = Clicked("", "https://alt.test/y");
  // The contrast with the time-out: an empty tracking address throws too, but here the alternative
  // is not opened.
  EXPECT_THROW(Run(target.ExecuteClick(AdUnit::Rewarded, noTracking)), http::HttpRequestException);
  EXPECT_TRUE(engine::Application::OpenedURLs().empty()) << "a tracking address that is none fails before opening";

  // Without an alternative, the tracking address itself is opened.
  EXPECT_TRUE(Run(target.ExecuteClick(AdUnit::Rewarded, Clicked("/track"))));
  EXPECT_EQ(engine::Application::OpenedURLs(), std::vector<std::string>{server.Url("/track")});
  // With neither address the result is false, not an exception.
  EXPECT_FALSE(Run(target.ExecuteClick(AdUnit::Rewarded, Clicked(""))));
}

// A missing address gives false at once and logs no attempt, since the warnings checked below are
// exactly the three from the 500 replies.
TEST_F(TargetsTest, AnImpressionIsTriedThreeTimesWithoutWaiting) {
  DefaultImpressionTarget target(Quick(true));
  DisplayedAdInfo info;
  EXPECT_FALSE(Run(target.ExecuteImpression(AdUnit::Interstitial, info))) << "no tracking address";

  server.Serve("/impression", {.status = 500});
  info.impressionTrackingUrl = server.Url("/impression");
  EXPECT_FALSE(Run(target.ExecuteImpression(AdUnit::Interstitial, info)));
  // Three attempts, each answered with 500, and then false rather than an exception.
  EXPECT_EQ(server.Received().size(), 3u);
  EXPECT_EQ(logs.Texts(engine::LogType::Warning), (std::vector<std::string>{"[cp] Can't execute impression request on attempt 1 of 3.",
                                                     "[cp] Can't execute impression request on attempt 2 of 3.",
                                                     "[cp] Can't execute impression request on attempt 3 of 3."}));

  server.Serve("/impression", {.status = 204});
  EXPECT_TRUE(Run(target.ExecuteImpression(AdUnit::Interstitial, info)));
  // The recorded requests add up across calls: three failed attempts plus one. The 204 counts as
  // success, so no further attempt follows.
  EXPECT_EQ(server.Received().size(), 4u);
}

}  // namespace
