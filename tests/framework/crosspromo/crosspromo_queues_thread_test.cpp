// Placement queues filled, scanned and moved on from several threads while downloads finish
// on others: the lock order (queue, then download requests, then the priority queue, then
// an ad's paths) and the shared counters are what ThreadSanitizer checks here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "crosspromo_doubles.h"
#include "support/log_recorder.h"
#include "framework/core/thread_utility.h"

namespace crosspromo_test {
namespace {

using Pellago::Utility::ThreadUtility;

std::vector<WaterfallEntry> Waterfall(int variant) {
  std::vector<WaterfallEntry> entries;
  const char* placements[] = {"p0", "p1", "p2"};
  for (int i = 0; i < 12; ++i) {
    const std::string app = "app" + std::to_string((i + variant * 4) % 16);
    // Four host pages shared between the ads.
    entries.push_back(Entry(app, placements[i % 3], "https://cdn.test/host" + std::to_string(i % 4) + ".html"));
  }
  return entries;
}

class CrossPromoQueuesThreadTest : public ::testing::Test {
 protected:
  CrossPromoQueuesThreadTest() {
    ThreadUtility::ResetForTests();
    ThreadUtility::SetMainThreadId();
    ThreadUtility::InvokeAwaitingCallbacks();
    assets->SetCompleteOnWorkerThreads(true);
    // Some files are cached and complete inside the call, under the request lock.
    for (int i = 0; i < 16; i += 3) assets->MarkCached(Video("app" + std::to_string(i)));
    assets->MarkCached("https://cdn.test/host0.html");
  }
  ~CrossPromoQueuesThreadTest() override {
    assets->JoinWorkers();
    ThreadUtility::ResetForTests();
  }

  // Lets transfers handed to the main thread start and their completions come back.
  void Settle() {
    for (int round = 0; round < 10000; ++round) {
      ThreadUtility::InvokeAwaitingCallbacks();
      assets->JoinWorkers();
      ThreadUtility::InvokeAwaitingCallbacks();
      if (downloads->ActiveDownloads() == 0 && assets->RunningUrls().empty()) return;
    }
    FAIL() << "downloads did not settle";
  }

  std::shared_ptr<FakeAssetsService> assets = std::make_shared<FakeAssetsService>();
  std::shared_ptr<AssetsDownloadManager> downloads = AssetsDownloadManager::Create(assets);
  FakeHost host{downloads};
  TestController interstitials{host, AdUnit::Interstitial};
  TestController squares{host, AdUnit::EmbeddedSquare};
  engine::testing::LogRecorder log;
};

TEST_F(CrossPromoQueuesThreadTest, CompletionsOnOtherThreadsWhileQueuesAreScannedAndFilled) {
  host.SetAdsDownloadedInAdvance(AdUnit::Interstitial, 2);
  std::atomic<int> running{3};
  std::vector<std::thread> threads;
  // A waterfall source delivering again and again.
  threads.emplace_back([&] {
    for (int i = 0; i < 40; ++i) {
      interstitials.SetWaterfallsData(Waterfall(i % 3));
      squares.SetWaterfallsData(Waterfall((i + 1) % 3));
    }
    running.fetch_sub(1);
  });
  // Callers asking for ads.
  threads.emplace_back([&] {
    for (int i = 0; i < 400; ++i) {
      for (const char* placement : {"p0", "p1", "p2"}) {
        interstitials.IsAdAvailableForPlacement(placement);
        if (auto queue = squares.GetPlacementQueue(placement)) queue->GetNextReadyQueueElement(false, true);
      }
    }
    running.fetch_sub(1);
  });
  // Impressions reported on a plugin's thread.
  threads.emplace_back([&] {
    for (int i = 0; i < 400; ++i) {
      interstitials.AdvanceQueue(i % 2 ? "p0" : "p1");
      squares.AdvanceQueue("p2");
    }
    running.fetch_sub(1);
  });
  // The main thread dispatches the handed-over transfers and scans too.
  while (running.load() > 0) {
    ThreadUtility::InvokeAwaitingCallbacks();
    if (auto queue = interstitials.GetPlacementQueue("p2")) queue->IsNextAdAvailable(true, true);
    std::this_thread::yield();
  }
  for (std::thread& t : threads) t.join();
  Settle();

  // Impressions keep asking for the next ads' files until every ad has them.
  for (int round = 0; round < 64; ++round) {
    for (const char* placement : {"p0", "p1", "p2"}) {
      interstitials.AdvanceQueue(placement);
      squares.AdvanceQueue(placement);
    }
    Settle();
  }
  for (TestController* controller : {&interstitials, &squares}) {
    for (const auto& queue : controller->PlacementQueues()) {
      for (const auto& ad : queue->Ads()) {
        EXPECT_TRUE(ad->ContentAssetReady() && ad->HostAssetReady()) << queue->PlacementId() << " " << ad->name;
      }
      EXPECT_TRUE(queue->IsNextAdAvailable(true, true)) << queue->PlacementId();
    }
  }

  EXPECT_LE(assets->MaxRunning(), static_cast<std::size_t>(AssetsDownloadManager::kDefaultMaximumActiveDownloads));
  EXPECT_EQ(downloads->ActiveDownloads(), 0);
  std::map<std::string, int> transfers;
  for (const std::string& url : assets->CalledUrls()) ++transfers[url];
  for (const auto& [url, count] : transfers) EXPECT_EQ(count, 1) << url << " was fetched more than once";
  EXPECT_EQ(transfers.size(), 16u + 4u) << "every creative and host page once";
  for (const auto& call : assets->Calls()) EXPECT_TRUE(call.onMainThread) << call.url;
}

}  // namespace
}  // namespace crosspromo_test
