// The queue-server client inside the real cross-promotion service: the shipped configuration,
// pointed at the reference server, fills the queues, the creatives come from the server
// through the assets service, and shown ads report their impressions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "framework/core/json/json.h"
#include "framework/core/vessen_application.h"
#include "framework/crosspromo/banner.h"
#include "framework/crosspromo/cross_promo_service.h"
#include "framework/crosspromo/embedded_square.h"
#include "framework/crosspromo/interstitial.h"
#include "framework/crosspromo/rewarded.h"
#include "framework/crosspromo/tavik/tavik_impression_target.h"
#include "tavik_fixture.h"

namespace tavik_test {
namespace {

using namespace Pellago;
using namespace Pellago::CrossPromo;
using Pellago::Utility::ThreadUtility;

class TavikServiceThreadTest : public TavikTest {
 protected:
  ~TavikServiceThreadTest() override {
    // Creatives of the next ads may still be on their way; they land before the framework
    // stops (a transfer cut off by the stop is the assets service's case, not this one's).
    if (auto service = Service(); service && service->AssetsDownloadManager()) {
      PumpUntil([&] { return service->AssetsDownloadManager()->ActiveDownloads() == 0; });
    }
  }

  // The shipped document, with the queue server and the banner container on the
  // reference server and the framework started by the test.
  void WriteShippedConfig() {
    std::ifstream in(std::string(ARENA_CONTENT_DIR) + "/Core/config.json");
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(in);
    document["servicesFacade"]["initializeCoreAutomatically"] = false;
    document["CrossPromo"]["waterfallsSource"] = "Pellago.CrossPromo.Tavik.TavikWaterfallSource";
    document["CrossPromo.Tavik"]["serviceUrl"] = server.BaseUrl();
    document["CrossPromo.Tavik"]["bannerHtmlContainer"] = server.BaseUrl() + "banner.html";
    // Every line, info included, reaches the engine log.
    for (const char* build : {"releaseBuildFilterSettings", "devBuildFilterSettings", "editorFilterSettings"}) {
      document["loggerConfig"][build]["typeFilter"] = 2147483647;
    }
    std::ofstream(root / "content" / "Core" / "config.json") << document.dump(2);
    ConfigTools::ClearCache();
    // The assets cache lives in the application's persistent folder.
    Vessen::Application::CacheRuntimeValues();
    ThreadUtility::InvokeAwaitingCallbacks();
  }

  std::shared_ptr<CrossPromoService> Service() { return Core::GetService<CrossPromoService>(); }

  // Frames until `done`, with 10 seconds of real time for the transfers.
  template <class F>
  bool PumpUntil(F done) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Tick(0.0);
      std::this_thread::yield();
    }
    return true;
  }

  std::vector<queue_server::RecordedRequest> Requests(const std::string& prefix) const {
    std::vector<queue_server::RecordedRequest> out;
    for (auto& request : server.Received())
      if (request.path.starts_with(prefix)) out.push_back(request);
    return out;
  }
};

TEST_F(TavikServiceThreadTest, TheShippedConfigurationFillsEveryUnitFromTheQueueServer) {
  WriteShippedConfig();
  ASSERT_TRUE(StartCore());
  auto service = Service();
  ASSERT_TRUE(service);
  ASSERT_TRUE(service->IsInitialized()) << AllLogs();
  EXPECT_NE(std::dynamic_pointer_cast<Tavik::TavikWaterfallSource>(service->WaterfallsSource()), nullptr);

  std::vector<std::int32_t> priorities;
  bool hasTavikTarget = false;
  for (const auto& target : service->ImpressionTargets()) {
    priorities.push_back(target->Priority());
    hasTavikTarget |= std::dynamic_pointer_cast<Tavik::TavikImpressionTarget>(target) != nullptr;
  }
  EXPECT_TRUE(hasTavikTarget);
  EXPECT_EQ(priorities.back(), Tavik::TavikImpressionTarget::kPriority) << "asked last";

  const AdUnit units[] = {AdUnit::EmbeddedSquare, AdUnit::Banner, AdUnit::Interstitial, AdUnit::Rewarded};
  ASSERT_TRUE(PumpUntil([&] {
    return std::all_of(std::begin(units), std::end(units), [&](AdUnit unit) { return service->IsAdAvailable(unit); });
  })) << "embedded square " << service->IsAdAvailable(AdUnit::EmbeddedSquare) << ", banner "
         << service->IsAdAvailable(AdUnit::Banner) << ", interstitial " << service->IsAdAvailable(AdUnit::Interstitial)
         << ", rewarded " << service->IsAdAvailable(AdUnit::Rewarded);
  EXPECT_EQ(Requests("/api/queue").size(), 1u);
  EXPECT_NE(service->GetAd<Interstitial>(), nullptr);
  EXPECT_NE(service->GetAd<Rewarded>(), nullptr);
  EXPECT_NE(service->GetAd<Banner>(), nullptr);
  EXPECT_NE(service->GetAd<EmbeddedSquare>(), nullptr);
  // The creatives came from the server through the assets service.
  EXPECT_FALSE(Requests("/creatives/").empty());
  EXPECT_FALSE(Requests("/pages/").empty());
}

TEST_F(TavikServiceThreadTest, ShownAdsReportTheirImpressionToTheQueueServerOrToTheirOwnTracker) {
  WriteShippedConfig();
  ASSERT_TRUE(StartCore());
  auto service = Service();
  ASSERT_TRUE(service && service->IsInitialized());

  // Interstitials in catalogue order: gempuzzle, kartrush, farmtown (its own tracker), wordquest.
  // The ad is shown as it was handed out: asking again could offer another one, since an ad
  // whose files arrived late is offered once ahead of the cursor.
  auto showNext = [&](const std::string& expectedApp) {
    std::shared_ptr<Interstitial> ad;
    ASSERT_TRUE(PumpUntil([&] {
      ad = service->GetAd<Interstitial>();
      return ad && ad->CurrentlyDisplayedAdInfo().promotedAppId == expectedApp;
    })) << expectedApp << AllLogs();
    ad->Show();  // the web view answers "shown"
    plugins.crossPromotion->WaitForAnswers();
  };

  showNext("com.ostrevan.gempuzzle");
  ASSERT_TRUE(PumpUntil([&] { return Requests("/api/event").size() == 1; })) << AllLogs();
  auto event = Pellago::Json::GetPropertyTreeFromJson(Requests("/api/event")[0].body);
  EXPECT_EQ(event->GetPropertyValue("event_type").value_or(""), "display");
  EXPECT_EQ(event->GetPropertyValue("placement_name").value_or(""), "interstitial");
  EXPECT_EQ(event->GetPropertyValue("promoted_app_id").value_or(""), "com.ostrevan.gempuzzle");
  EXPECT_EQ(event->GetPropertyValue("promoted_app_name").value_or(""), "Gem Puzzle Saga");
  EXPECT_EQ(event->GetPropertyValue("asset").value_or(""), server.BaseUrl() + "creatives/gempuzzle.mp4");
  EXPECT_EQ(event->GetPropertyValue("url").value_or(""), server.BaseUrl() + "click/com.ostrevan.gempuzzle");
  EXPECT_EQ(event->GetPropertyValue("tracking_idfa").value_or(""), kUserIdfa) << "the shipped consent asks the platform";
  EXPECT_EQ(event->GetPropertyValue("app_id").value_or(""), kAppId);

  showNext("com.ostrevan.kartrush");
  ASSERT_TRUE(PumpUntil([&] { return Requests("/api/event").size() == 2; }));

  showNext("com.ostrevan.farmtown");
  ASSERT_TRUE(PumpUntil([&] { return Requests("/track/impression/com.ostrevan.farmtown").size() == 1; }))
      << AllLogs();
  Ticks(5);
  EXPECT_EQ(Requests("/api/event").size(), 2u) << "an ad with its own tracker sends no event here";
  EXPECT_EQ(logs.Count("[cp] Could not find suitable target for impression!"), 0u);
}

}  // namespace
}  // namespace tavik_test
