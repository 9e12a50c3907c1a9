// The four ad units over the web-view stand-in and the engine's video player: what callers
// see of the plugin's events, and what reaches the plugin.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "cross_promo_fixture.h"
#include "framework/core/thread_utility.h"
#include "framework/crosspromo/banner.h"
#include "framework/crosspromo/banner_controller.h"
#include "framework/crosspromo/embedded_square.h"
#include "framework/crosspromo/interstitial.h"
#include "framework/crosspromo/rewarded.h"
#include "platform/engine/game_object.h"

namespace crosspromo_test {
namespace {

using android::plugins::CrossPromotionPlugin;
using android::plugins::WebView;
using Pellago::Utility::ThreadUtility;

// What a caller saw, and whether every event reached it on the main thread.
struct Seen {
  std::vector<std::string> events;
  bool allOnMainThread = true;
  // The handlers keep a pointer to this object, so it must not be moved or destroyed while the ad
  // can still raise events.
  void Watch(IAd& ad) {
    ad.Shown.Subscribe([this] { Note("Shown"); });
    ad.Hidden.Subscribe([this] { Note("Hidden"); });
    ad.ShowFailed.Subscribe([this] { Note("ShowFailed"); });
    ad.Clicked.Subscribe([this] { Note("Clicked"); });
  }
  void Note(std::string what) {
    // The flag is only ever and-ed, so one event on another thread leaves it false for good.
    allOnMainThread &= ThreadUtility::IsMainThread();
    events.push_back(std::move(what));
  }
};

using Events = std::vector<std::string>;

TEST_F(CrossPromoServiceTest, ShownDataDecidesBetweenImpressionAndFailure) {
  ASSERT_TRUE(Start());
  Fill(AdUnit::Interstitial, Entries({"a", "b"}));
  // An empty script keeps Show() from producing an answer of its own, so the event sent by hand
  // below is the only one the ad receives.
  plugins.crossPromotion->SetShowScript(WebView::Interstitial, {});
  struct Case {
    const char* data;
    bool success;
  };
  // The data is trimmed and compared without regard to case. Anything else, the empty string
  // included, counts as a failed show.
  const Case cases[] = {{"TRUE", true}, {" true\n", true}, {"", false}, {"yes", false}, {"False", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    auto ad = service->GetAd<Interstitial>();
    ASSERT_NE(ad, nullptr);
    Seen seen;
    seen.Watch(*ad);
    ad->Show();
    plugins.crossPromotion->Send(WebView::Interstitial, ad->Identifier(), "shown", c.data);
    Settle();
    EXPECT_EQ(seen.events, Events{c.success ? "Shown" : "ShowFailed"});
    EXPECT_EQ(ad->ImpressionTracked(), c.success);
  }
  // Two of the five rows succeed, and failed shows must not offer an impression.
  EXPECT_EQ(RecordingImpressionTarget::Offered().size(), 2u);
}

TEST_F(CrossPromoServiceTest, AnInterstitialFromShowToHidden) {
  ASSERT_TRUE(Start());
  Fill(AdUnit::Interstitial, Entries({"a", "b"}));
  auto ad = service->GetAd<Interstitial>();
  // No impression lies between the two requests, so both objects carry the same creative under
  // different identifiers. Events are routed by identifier, which is what the twin checks.
  auto twin = service->GetAd<Interstitial>();
  Seen seen, twinSeen;
  seen.Watch(*ad);
  twinSeen.Watch(*twin);
  ad->Show();
  Settle();
  ASSERT_EQ(plugins.crossPromotion->Shows().size(), 1u);
  const auto show = plugins.crossPromotion->Shows()[0];
  EXPECT_EQ(show.identifier, ad->Identifier());
  EXPECT_EQ(show.hostPagePath, ad->LocalHostAssetUrl());
  // The JSON maps a placeholder in the host page to the local path of the video.
  EXPECT_EQ(show.contentJson, "{\"$asset_path_0$\":\"" + ad->LocalContentAssetUrl() + "\"}");
  EXPECT_TRUE(show.filesExist);
  EXPECT_EQ(logs.Count("[CP] Show interstitial with id " + ad->Identifier() + ".\nHost asset " +
                       ad->LocalHostAssetUrl() + "\nContents:" + show.contentJson),
            1u);

  plugins.crossPromotion->Send(WebView::Interstitial, ad->Identifier(), "shown", "true");
  RecordingClickTarget::answer = TargetAnswer::Accept;
  plugins.crossPromotion->Send(WebView::Interstitial, ad->Identifier(), "click");
  plugins.crossPromotion->Send(WebView::Interstitial, ad->Identifier(), "hidden");
  // The first hidden event ends the ad, so this one finds no ad under the identifier and is just
  // logged.
  plugins.crossPromotion->Send(WebView::Interstitial, ad->Identifier(), "hidden");
  plugins.crossPromotion->Send(WebView::Interstitial, ad->Identifier(), "wobble", "x");
  Settle();
  EXPECT_EQ(seen.events, (Events{"Shown", "Shown", "Clicked", "Hidden"})) << "shown twice, one impression";
  EXPECT_EQ(RecordingImpressionTarget::Offered().size(), 1u);
  EXPECT_EQ(logs.Count("Received a 'hidden' event for interstitial which is no longer available."), 1u);
  EXPECT_EQ(logs.Count("[CP] Unrecognized ad event wobble for interstitial with id " + ad->Identifier() +
                       " and data: x"),
            1u);
  EXPECT_TRUE(twinSeen.events.empty()) << "the same creative under another identifier hears nothing of it";
  EXPECT_TRUE(ad->IsDestroyed());

  ad->Show();
  EXPECT_EQ(plugins.crossPromotion->Shows().size(), 1u) << "a hidden ad never reaches the plugin";
}

TEST_F(CrossPromoServiceTest, UsingAHiddenAdOnlyLogsWhenDiagnosticsDoNotThrow) {
  ASSERT_TRUE(Start());
  Fill(AdUnit::Interstitial, Entries({"a"}));
  auto ad = service->GetAd<Interstitial>();
  // Hiding an ad ends it even though it was never shown, so every later use is a use of a disposed
  // ad.
  ad->Hide();
  EXPECT_THROW(ad->Hide(), Pellago::InvalidOperationException);
  int wouldThrow = 0;
  // With throwing off, this event is how the suppressed exceptions can be seen. The comparison
  // adds 1 only for the disposed message, so an unrelated error would not be counted.
  auto subscription = Pellago::Exceptions::WouldThrow.Subscribe([&](const std::exception& e) {
    wouldThrow += std::string(e.what()) == WebViewAd::DisposedMessage;
  });
  Pellago::Exceptions::SetThrowExceptions(false);
  ad->Hide();
  ad->Show();
  Pellago::Exceptions::SetThrowExceptions(true);
  // The handler refers to the local counter and the event is static, so it must be removed before
  // the test returns.
  Pellago::Exceptions::WouldThrow.Unsubscribe(subscription);
  // One from Hide() and one from Show().
  EXPECT_EQ(wouldThrow, 2);
  EXPECT_TRUE(plugins.crossPromotion->Shows().empty());
}

TEST_F(CrossPromoServiceTest, ARewardedCloseIsReportedOnceWithItsReward) {
  ASSERT_TRUE(Start());
  Fill(AdUnit::Rewarded, Entries({"a"}));
  struct Case {
    const char* name;
    std::vector<CrossPromotionPlugin::PluginEvent> events;
    bool reward;
  };
  // Both names, hidden and OnAdHidden, close the ad, and the data says whether the reward is due.
  // In the third row the later "false" must not take back a reward already granted, and in the
  // last row the close comes before the shown event.
  const std::vector<Case> cases = {
      {"hidden with the reward", {{"shown", "true"}, {"hidden", "true"}}, true},
      {"closed early", {{"shown", "true"}, {"OnAdHidden", "false"}}, false},
      {"hidden twice", {{"shown", "true"}, {"hidden", "true"}, {"OnAdHidden", "false"}}, true},
      {"shown after hidden", {{"hidden", "TRUE"}, {"shown", "true"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ad = service->GetAd<Rewarded>();
    ASSERT_NE(ad, nullptr);
    Seen seen;
    seen.Watch(*ad);
    ad->HiddenWithResult.Subscribe([&](bool reward) { seen.Note(reward ? "Result(true)" : "Result(false)"); });
    plugins.crossPromotion->SetShowScript(WebView::Rewarded, c.events);
    ad->Show();
    Settle();
    // Shown is filtered out, since the order of the closing events is what matters: the result
    // comes first, then Hidden, each once.
    std::vector<std::string> closes;
    for (const auto& e : seen.events)
      if (e != "Shown") closes.push_back(e);
    EXPECT_EQ(closes, (Events{c.reward ? "Result(true)" : "Result(false)", "Hidden"}));
    EXPECT_EQ(ad->GrantReward(), c.reward);
  }
}

TEST_F(CrossPromoServiceTest, BannersAreReplacedHiddenAndUnloaded) {
  ASSERT_TRUE(Start());
  Fill(AdUnit::Banner, Entries({"a", "b"}));
  // The cast gives access to the list of active identifiers, which the general controller type
  // does not offer here.
  auto controller = std::dynamic_pointer_cast<BannerController>(service->GetAdUnitController(AdUnit::Banner));
  EXPECT_EQ(BannerController::GetSupportedBannerSize(), engine::Vector2(320.0f, 50.0f));
  auto first = service->GetAd<Banner>();
  auto second = service->GetAd<Banner>();
  Seen seen;
  seen.Watch(*first);
  first->Show();
  second->Show();
  Settle();
  EXPECT_EQ(seen.events, Events{"Shown"});
  EXPECT_TRUE(first->IsDestroyed()) << "replaced by the second";
  EXPECT_EQ(logs.Count("[CP] You've shown another banner w/o properly destroying previous banner."), 1u);

  // Hiding does not end a banner as it does an interstitial; Destroy() does, and it is what makes
  // the plugin unload.
  second->Hide();
  second->Show();
  Settle();
  EXPECT_FALSE(second->IsDestroyed()) << "a hidden banner can be shown again";
  EXPECT_EQ(logs.Count("[CP] Banner hidden."), 1u);
  second->Destroy();
  Settle();
  EXPECT_EQ(plugins.crossPromotion->UnloadBannerCalls(), 1);
  // The first banner was replaced without being unloaded, so its identifier is still listed. The
  // second was unloaded and is gone.
  EXPECT_EQ(controller->ActiveAdIds(), std::vector<std::string>{first->Identifier()}) << "unloaded ones are forgotten";
}

TEST_F(CrossPromoServiceTest, ThreadPluginEventsReachCallersInOrderOnTheMainThread) {
  ASSERT_TRUE(Start());
  Fill(AdUnit::Interstitial, Entries({"a"}));
  // Each answer is delivered from a new thread, so neither the order nor the main thread comes for
  // free: the events have to be handed over.
  plugins.crossPromotion->SetDeliveryThreads(CrossPromotionPlugin::DeliveryThreads::NewPerAnswer);
  plugins.crossPromotion->SetShowScript(WebView::Interstitial, {{"shown", "true"}, {"click", ""}, {"hidden", ""}});
  RecordingClickTarget::answer = TargetAnswer::Accept;
  for (int round = 0; round < 5; ++round) {
    auto ad = service->GetAd<Interstitial>();
    ASSERT_NE(ad, nullptr);
    Seen seen;
    seen.Watch(*ad);
    ad->Show();
    Settle();
    EXPECT_EQ(seen.events, (Events{"Shown", "Clicked", "Hidden"}));
    EXPECT_TRUE(seen.allOnMainThread);
  }
  std::set<int> threads;
  for (const auto& d : plugins.crossPromotion->Deliveries()) threads.insert(d.thread);
  // Five rounds with three answers each. This proves that the threads really differed, without
  // which the checks above would show little.
  EXPECT_EQ(threads.size(), 15u) << "each answer came on a thread of its own";
}

class EmbeddedSquareTest : public CrossPromoServiceTest {
 protected:
  // Subscribes before showing, so that the first Shown event is not missed. Returns null when no
  // ad is on offer, which callers have to check.
  std::shared_ptr<EmbeddedSquare> ShowSquare() {
    auto square = service->GetAd<EmbeddedSquare>();
    if (!square) return nullptr;
    square->Shown.Subscribe([this] { seen.Note("Shown"); });
    square->Hidden.Subscribe([this] { seen.Note("Hidden"); });
    square->Show(texture, engine::Ref<engine::GameObject>(host), [this](EmbeddedSquare&) { ++hideCallbacks; });
    return square;
  }
  engine::GameObject* host = engine::GameObject::Create("square host");
  std::shared_ptr<engine::RenderTexture> texture = std::make_shared<engine::RenderTexture>(8, 8);
  // A member and not a local, because the handlers set up in ShowSquare() outlive that call.
  Seen seen;
  int hideCallbacks = 0;
};

TEST_F(EmbeddedSquareTest, ASquarePlaysItsCreativesInTurnAndHidesWhenNoneIsLeft) {
  ASSERT_TRUE(Start());
  Fill(AdUnit::EmbeddedSquare, Entries({"a", "b"}, false));
  auto square = ShowSquare();
  ASSERT_NE(square, nullptr);
  ASSERT_NE(square->Player(), nullptr);
  EXPECT_EQ(square->Player()->url(), square->AssetUrl());
  // The first frame is in the texture right after Show(), before any tick.
  EXPECT_EQ(texture->GetPixel(1, 1), engine::VideoPlayer::kFrameColor);
  EXPECT_EQ(square->CurrentlyDisplayedAdInfo().promotedAppId, "com.test.a");
  for (int i = 0; i < 12; ++i) Tick();  // one second of video and a little more
  EXPECT_EQ(square->CurrentlyDisplayedAdInfo().promotedAppId, "com.test.b");
  EXPECT_EQ(RecordingImpressionTarget::Offered().size(), 2u) << "every creative shown counts";

  // Both apps become installed while b is playing. When b ends, no creative is left to follow it,
  // so the square hides itself.
  android::JavaRuntime::Instance().InstallPackage("com.test.a");
  android::JavaRuntime::Instance().InstallPackage("com.test.b");
  for (int i = 0; i < 12; ++i) Tick();
  // One Shown for each creative played, then a single Hidden, along with a single call of the hide
  // handler.
  EXPECT_EQ(seen.events, (Events{"Shown", "Shown", "Hidden"}));
  EXPECT_EQ(hideCallbacks, 1);
  EXPECT_TRUE(square->IsDestroyed());
  EXPECT_EQ(host->GetComponent<engine::VideoPlayer>(), nullptr) << "the player goes with the square";
}

TEST_F(EmbeddedSquareTest, InManualModeASquareLoopsOneCreativeWithOneImpression) {
  ASSERT_TRUE(Start());
  Fill(AdUnit::EmbeddedSquare, Entries({"a", "b"}, false));
  auto square = service->GetAd<EmbeddedSquare>();
  // Set before Show(), so that the first video already starts as a loop.
  square->AutoDisplayNextCreation = false;
  square->Show(texture, engine::Ref<engine::GameObject>(host), [](EmbeddedSquare&) {});
  // Twelve ticks are a little over one video, so 35 cover more than two plays. In automatic mode b
  // would have followed by now, with an impression of its own.
  for (int i = 0; i < 35; ++i) Tick();
  EXPECT_TRUE(square->Player()->isLooping());
  EXPECT_TRUE(square->Player()->isPlaying());
  EXPECT_EQ(square->CurrentlyDisplayedAdInfo().promotedAppId, "com.test.a");
  EXPECT_EQ(RecordingImpressionTarget::Offered().size(), 1u);
}

TEST_F(EmbeddedSquareTest, ASecondClickWhileTheFirstIsDispatchedIsIgnored) {
  // Behaviour 0 is DoNothing. The default would go on to the next video after a click, while this
  // test needs the square to stay as it is.
  ASSERT_TRUE(Start(R"("waterfallsSource": "crosspromo_test.ScriptedWaterfallSource",
                      "embeddedSquareConfiguration": {"behaviourOnClick": 0})"));
  Fill(AdUnit::EmbeddedSquare, Entries({"a"}, false));
  auto square = ShowSquare();
  int clicks = 0;
  square->Clicked.Subscribe([&] { ++clicks; });
  // The click target waits on this gate, so the first dispatch is still open when the second
  // Click() arrives.
  RecordingClickTarget::gate = std::make_shared<base::TaskCompletionSource<bool>>();
  square->Click();
  square->Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(RecordingClickTarget::Offered().size(), 1u);
  RecordingClickTarget::gate->TrySetResult(true);
  // Removed once completed, so that the third click is not held and no later test finds the static
  // gate set.
  RecordingClickTarget::gate.reset();
  // The end of the dispatch takes effect during a tick; the square accepts clicks again after it.
  Tick();
  square->Click();
  EXPECT_EQ(clicks, 2) << "once the dispatch is done, clicks count again";
  EXPECT_FALSE(square->IsDestroyed()) << "DoNothing";
}

TEST_F(EmbeddedSquareTest, MissingArgumentsAndTheArgumentlessShowAreReported) {
  ASSERT_TRUE(Start());
  Fill(AdUnit::EmbeddedSquare, Entries({"a"}, false));
  auto square = service->GetAd<EmbeddedSquare>();
  const engine::Ref<engine::GameObject> noHost;
  struct Case {
    std::shared_ptr<engine::RenderTexture> texture;
    engine::Ref<engine::GameObject> host;
    EmbeddedSquare::HideHandler handler;
    const char* parameter;
  };
  // The rows also fix the order of the checks. The second lacks both host and texture and must
  // name the host, so that is tested before the texture.
  const Case cases[] = {
      {texture, engine::Ref<engine::GameObject>(host), nullptr, "hideElementDisplayingAdHandler"},
      {nullptr, noHost, [](EmbeddedSquare&) {}, "host"},
      {nullptr, engine::Ref<engine::GameObject>(host), [](EmbeddedSquare&) {}, "targetTexture"},
  };
  for (const Case& c : cases) {
    try {
      square->Show(c.texture, c.host, c.handler);
      // Unlike FAIL(), this records the failure and goes on, so the remaining rows still run.
      ADD_FAILURE() << c.parameter;
    } catch (const Pellago::ArgumentNullException& e) {
      EXPECT_EQ(e.ParamName(), c.parameter);
    }
  }
  // A square cannot be shown without a texture and a host, so the Show() without arguments is
  // refused outright.
  EXPECT_THROW(square->Show(), Pellago::NotSupportedException);
  EXPECT_EQ(host->GetComponent<engine::VideoPlayer>(), nullptr) << "nothing was shown";
}

}  // namespace
}  // namespace crosspromo_test
