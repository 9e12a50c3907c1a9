// The cross-promotion service as the framework runs it: start and stop, the forms of GetAd
// and IsAdAvailable, and the dispatch of impressions and clicks to the targets.
#include "framework/crosspromo/cross_promo_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "cross_promo_fixture.h"
#include "framework/crosspromo/ad_filters.h"
#include "framework/crosspromo/banner.h"
#include "framework/crosspromo/click_targets.h"
#include "framework/crosspromo/embedded_square.h"
#include "framework/crosspromo/interstitial.h"
#include "framework/crosspromo/interstitial_controller.h"
#include "framework/crosspromo/rewarded.h"

namespace crosspromo_test {
namespace {

// Runs the framework once for each way a source name can be unusable: empty, unknown, or naming a
// class that is not a source. Start succeeds in each case, because the service object exists even
// though it refuses to initialize.
TEST_F(CrossPromoServiceTest, WithoutAUsableSourceTheServiceStaysUninitialized) {
  struct Case {
    const char* node;
    const char* error;
  };
  const Case cases[] = {
      {R"("waterfallsSource": "")", CrossPromoService::SourceNotSetMessage},
      {R"("waterfallsSource": "crosspromo_test.Nowhere")", CrossPromoService::SourceNotAssignableMessage},
      {R"("waterfallsSource": "Pellago.CrossPromo.DefaultClickTarget")", CrossPromoService::SourceNotAssignableMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    // The second and third case expect the same message, so without clearing the log the third
    // would count two of them.
    logs.Clear();
    ASSERT_TRUE(Start(c.node));
    EXPECT_EQ(logs.Count(c.error), 1u);
    EXPECT_FALSE(service->IsInitialized());
    EXPECT_EQ(service->WaterfallsSource(), nullptr);
    EXPECT_TRUE(service->ClickTargets().empty());
    EXPECT_EQ(service->GetAd(AdUnit::Interstitial), nullptr);
    EXPECT_FALSE(service->IsAdAvailable(AdUnit::Interstitial));
    // The core is stopped and reset by hand because the next round starts it again within the same
    // test; Start then replaces the service pointer of the fixture.
    StopCore();
    Pellago::Core::ResetForTests();
  }
}

TEST_F(CrossPromoServiceTest, StartCreatesTheTargetsByPriorityAndStopUndoesIt) {
  // The counter is static and the fixture does not reset it, so only the difference from this
  // value says something about this test.
  const int stopsBefore = ScriptedWaterfallSource::deinitializations;
  ASSERT_TRUE(Start(R"("waterfallsSource": "crosspromo_test.ScriptedWaterfallSource", "maximumConcurrentDownloads": 2)"));
  EXPECT_TRUE(service->IsInitialized());
  EXPECT_EQ(service->AssetsDownloadManager()->MaximumActiveDownloads(), 2);
  ASSERT_NE(ScriptedWaterfallSource::Controller(AdUnit::Rewarded), nullptr);
  // The function handed to the source must return the service's own controller and not a second
  // one, or data filled in by the source would never reach GetAd.
  EXPECT_EQ(ScriptedWaterfallSource::Controller(AdUnit::Rewarded), service->GetAdUnitController(AdUnit::Rewarded));

  std::vector<std::int32_t> clicks, impressions;
  for (const auto& t : service->ClickTargets()) clicks.push_back(t->Priority());
  for (const auto& t : service->ImpressionTargets()) impressions.push_back(t->Priority());
  // Targets are asked from the highest priority down. The 100 is the recording target of the
  // fixture, which therefore sees a click before the targets with 80 and -1000.
  EXPECT_EQ(clicks, (std::vector<std::int32_t>{100, 80, -1000}));
  // Walking backwards must give ascending numbers, which means descending order from the front;
  // equal priorities are allowed.
  EXPECT_TRUE(std::is_sorted(impressions.rbegin(), impressions.rend()));
  EXPECT_NE(std::find(impressions.begin(), impressions.end(), DefaultImpressionTarget::kPriority), impressions.end());
  EXPECT_NE(InterstitialController::SharedController(), nullptr);

  StopCore();
  EXPECT_EQ(ScriptedWaterfallSource::deinitializations, stopsBefore + 1);
  // The fixture still holds the service, so the object outlives the stop and can be asked what it
  // has let go of.
  EXPECT_FALSE(service->IsInitialized());
  EXPECT_TRUE(service->ClickTargets().empty());
  EXPECT_EQ(service->ConfigNode(), nullptr);
  EXPECT_EQ(InterstitialController::SharedController(), nullptr);
  // An event can arrive after the stop, when the shared controller is already gone; it has to end
  // in a log line.
  InterstitialController::HandleAdEvent("late", "shown", "true");
  EXPECT_EQ(logs.Count("[CP] Interstitial event received, but the controller is not set!"), 1u);
}

// Asking for an ad does not move the cursor, an impression does. With the queue a, b the two first
// calls both show a, the first impression leads to b and the second back to a.
TEST_F(CrossPromoServiceTest, GetAdHandsOutNewObjectsForTheAdUnderTheCursor) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(service->GetAd(AdUnit::Interstitial), nullptr) << "before any data";
  Fill(AdUnit::Interstitial, Entries({"a", "b"}));

  auto first = service->GetAd<Interstitial>();
  auto second = service->GetAd<Interstitial>("default");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_NE(first->Identifier(), second->Identifier());
  EXPECT_EQ(first->CurrentlyDisplayedAdInfo(), second->CurrentlyDisplayedAdInfo());
  EXPECT_EQ(first->CurrentlyDisplayedAdInfo().promotedAppId, "com.test.a");
  EXPECT_EQ(first->CurrentlyDisplayedAdInfo().placementIdentifier, "default");
  // The file exists because the assets service of the fixture writes one for each download it is
  // asked for.
  EXPECT_TRUE(std::filesystem::exists(first->LocalContentAssetUrl()));

  // No tick lies between the impression and the next GetAd, so the cursor has to move within the
  // call and not when a target answers.
  service->ExecuteImpression(AdUnit::Interstitial, first->CurrentlyDisplayedAdInfo());
  EXPECT_EQ(service->GetAd<Interstitial>()->CurrentlyDisplayedAdInfo().promotedAppId, "com.test.b");
  // This impression carries the info of a again while b is under the cursor, and the cursor still
  // steps on from b.
  service->ExecuteImpression(AdUnit::Interstitial, first->CurrentlyDisplayedAdInfo());
  EXPECT_EQ(service->GetAd<Interstitial>()->CurrentlyDisplayedAdInfo().promotedAppId, "com.test.a") << "wraps";

  EXPECT_EQ(service->GetAd<Rewarded>(), nullptr) << "another unit has no data";
  EXPECT_EQ(service->GetAd<Banner>("default"), nullptr);
  EXPECT_EQ(service->GetAd(AdUnit::Interstitial, "lobby"), nullptr) << "a placement without a queue";
}

TEST_F(CrossPromoServiceTest, AvailabilityNeedsNoHostPageButWebViewAdsDo) {
  ASSERT_TRUE(Start());
  Fill(AdUnit::Interstitial, Entries({"a"}, /*withHost=*/false));
  EXPECT_TRUE(service->IsAdAvailable(AdUnit::Interstitial));
  EXPECT_TRUE(service->IsAdAvailable<Interstitial>("default"));
  // The same entry counts as available yet yields no ad without a host page, so a caller has to
  // expect null even after a positive answer.
  EXPECT_EQ(service->GetAd(AdUnit::Interstitial), nullptr);
  EXPECT_FALSE(service->IsAdAvailable(AdUnit::Interstitial, "")) << "an empty placement";
}

TEST_F(CrossPromoServiceTest, UnitsAndAdTypesOutsideTheFourAreRefused) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(CrossPromoService::ConvertTypeToAdUnit<EmbeddedSquare>(), AdUnit::EmbeddedSquare);
  EXPECT_EQ(CrossPromoService::ConvertTypeToAdUnit<Banner>(), AdUnit::Banner);
  try {
    // The filter is a known class but no ad, and the message names it by its full registered name,
    // not by the C++ type name.
    service->GetAd<LocalAdFilter>();
    ADD_FAILURE() << "no ad type";
  } catch (const Pellago::ArgumentException& e) {
    EXPECT_EQ(e.Message(), "Unsupported ad type: Pellago.CrossPromo.LocalAdFilter");
  }
  try {
    // The cast makes a value that belongs to no unit. The exception must carry the parameter's
    // name and the number as text.
    service->GetAdUnitController(static_cast<AdUnit>(7));
    ADD_FAILURE() << "no unit";
  } catch (const Pellago::ArgumentOutOfRangeException& e) {
    EXPECT_EQ(e.ParamName(), "adUnit");
    EXPECT_EQ(e.ActualValue(), "7");
  }
  EXPECT_THROW(service->GetAdUnitConfiguration(static_cast<AdUnit>(-1)), Pellago::ArgumentOutOfRangeException);
}

TEST_F(CrossPromoServiceTest, InstalledAppsAreNeitherOfferedNorFetched) {
  // The package is in place before the start, so the result does not depend on whether installed
  // apps are read at the start or at each question.
  android::JavaRuntime::Instance().InstallPackage("com.test.a");
  ASSERT_TRUE(Start());
  EXPECT_FALSE(service->CanShowAd({"com.test.a", "com.test.a", "", "", "App a"}));
  EXPECT_TRUE(service->CanShowAd({"com.test.b", "com.test.b", "", "", "App b"}));
  Fill(AdUnit::Interstitial, Entries({"a", "b"}));
  EXPECT_EQ(service->GetAd<Interstitial>()->CurrentlyDisplayedAdInfo().promotedAppId, "com.test.b");
  const auto called = assets->CalledUrls();
  // App a stands first in the queue, so zero requests for its video show that the filter works
  // ahead of the download and not just when an ad is handed out.
  EXPECT_EQ(std::count(called.begin(), called.end(), Video("a")), 0);

  // The filter can be exchanged while the service runs: this one lets the installed app a through,
  // whereas a null filter turns away even b, which was allowed before.
  service->SetAdFilter(std::make_shared<EditorAdFilter>());
  EXPECT_TRUE(service->CanShowAd({"com.test.a", "com.test.a", "", "", "App a"}));
  service->SetAdFilter(nullptr);
  EXPECT_FALSE(service->CanShowAd({"com.test.b", "com.test.b", "", "", "App b"})) << "no filter, no ads";
}

// Follows the number of offers through three impressions: one after the accepted, two after the
// failed, and still two after the one with an empty placement, which ends before a target is
// asked.
TEST_F(CrossPromoServiceTest, ImpressionsGoToTheFirstTargetThatTakesThem) {
  ASSERT_TRUE(Start());
  DisplayedAdInfo info;
  info.placementIdentifier = "default";
  info.promotedAppId = "com.test.a";

  RecordingImpressionTarget::answer = TargetAnswer::Accept;
  service->ExecuteImpression(AdUnit::Rewarded, info);
  // The impression is not awaited, so the tick gives the dispatch its turn on the main thread
  // before the counts are read.
  Tick();
  EXPECT_EQ(RecordingImpressionTarget::Offered().size(), 1u);
  EXPECT_EQ(logs.Count("[cp] Could not find suitable target for impression!"), 0u);

  RecordingImpressionTarget::answer = TargetAnswer::Fail;
  service->ExecuteImpression(AdUnit::Rewarded, info);
  Tick();
  EXPECT_EQ(logs.Count("[cp] Error when processing impression.\nscripted failure"), 1u)
      << "the failure is logged and the next targets are asked";
  EXPECT_EQ(logs.Count("[cp] Could not find suitable target for impression!"), 1u);

  info.placementIdentifier.clear();
  service->ExecuteImpression(AdUnit::Rewarded, info);
  Tick();
  EXPECT_EQ(RecordingImpressionTarget::Offered().size(), 2u) << "a placement that is none stops the dispatch";
  EXPECT_EQ(logs.Count("[cp] Unexpected error while processing impression.\n Value cannot be null. (Parameter "
                       "'placement')."),
            1u);
}

// The returned task reports that the dispatch is over, not that a target took the click: it
// completes successfully even when one target throws and the rest decline.
TEST_F(CrossPromoServiceTest, AClickNoTargetTakesCompletesAfterItsWarning) {
  ASSERT_TRUE(Start());
  RecordingClickTarget::answer = TargetAnswer::Fail;
  // With neither click address set, the targets after the failing one have nothing to open, which
  // leads to the warning.
  DisplayedAdInfo neither;
  base::Task<> click = service->ExecuteClickAsync(AdUnit::Banner, neither);
  Await(click);
  EXPECT_TRUE(click.IsCompletedSuccessfully());
  EXPECT_EQ(logs.Count("[cp] Error when processing click.\nscripted failure"), 1u);
  EXPECT_EQ(logs.Count("[cp] Could not find suitable target for invoking click!"), 1u);
  EXPECT_TRUE(engine::Application::OpenedURLs().empty());

  RecordingClickTarget::answer = TargetAnswer::Decline;
  DisplayedAdInfo direct;
  direct.alternativeClickUrl = "";
  direct.clickTrackingUrl = "http://127.0.0.1:9/track";  // the redirect target fails, the default opens it
  Await(service->ExecuteClickAsync(AdUnit::Banner, direct));
  // Comparing the whole list also shows that the address is opened once, although more than one
  // target is asked.
  EXPECT_EQ(engine::Application::OpenedURLs(), std::vector<std::string>{"http://127.0.0.1:9/track"});
}

}  // namespace
}  // namespace crosspromo_test
