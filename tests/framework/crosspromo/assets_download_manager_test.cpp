/*
 * Drives the download manager against a fake assets service, where a transfer stays running until
 * the test calls Succeed or Fail, unless its address was marked as cached. Ads are queued with an
 * address, a kind (content or host page) and a priority number; the tests then compare the
 * service's calls with the paths written into the ads. Because the test ends transfers itself, it
 * can examine the state between two completions: slots taken, addresses still queued and the order
 * of starts. The manager and the fake share the main-thread dispatch queue, which the fixture
 * resets around each test.
 */
#include "framework/crosspromo/assets_download_manager.h"

#include <gtest/gtest.h>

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

class AssetsDownloadManagerTest : public ::testing::Test {
 protected:
  // Members are built before this body runs. The reset comes first to drop state left by an
  // earlier test, and the thread running the constructor then becomes the main thread, on which
  // the calls in most tests below are made.
  AssetsDownloadManagerTest() {
    ThreadUtility::ResetForTests();
    ThreadUtility::SetMainThreadId();
    ThreadUtility::InvokeAwaitingCallbacks();  // the pump has run: no "never dispatched" warnings
  }
  ~AssetsDownloadManagerTest() override { ThreadUtility::ResetForTests(); }

  static std::shared_ptr<AdData> Ad() { return std::make_shared<AdData>(); }

  std::shared_ptr<FakeAssetsService> assets = std::make_shared<FakeAssetsService>();
  // Needs the assets member above to be built already. One test resets this pointer to end the
  // manager early while the fake service lives on.
  std::shared_ptr<AssetsDownloadManager> downloads = AssetsDownloadManager::Create(assets);
  engine::testing::LogRecorder log;
};

// Three requests for one address, two of them from the same ad, become a single service call. One
// completion then fills both ads, and the received line is logged once, not once per ad.
TEST_F(AssetsDownloadManagerTest, AddressesSharedByAdsAreFetchedOnceAndEveryAdGetsThePath) {
  auto first = Ad(), second = Ad();
  const std::string page = "https://cdn.test/host.html";
  downloads->QueueAssetDownload(page, false, first, 2);
  downloads->QueueAssetDownload(page, false, second, 2);
  downloads->QueueAssetDownload(page, false, first, 2);  // the same ad again
  EXPECT_EQ(assets->CalledUrls(), std::vector<std::string>{page});
  // The version passed to the service is the manager's own constant, not something the caller
  // supplies.
  EXPECT_EQ(assets->Calls()[0].version, AssetsDownloadManager::kResourceVersion);

  ASSERT_TRUE(assets->Succeed(page));
  EXPECT_EQ(first->LocalHostAssetUrl(), CachedPath(page));
  EXPECT_EQ(second->LocalHostAssetUrl(), CachedPath(page));
  EXPECT_EQ(first->LocalContentAssetUrl(), "") << "a host page fills the host path only";
  EXPECT_EQ(log.Count("[CP] Received asset " + page + " " + CachedPath(page)), 1u);
  EXPECT_EQ(downloads->ActiveDownloads(), 0);
}

// A smaller number runs sooner, and each repeated request halves the number of a pending address.
// Here once stays at 2, twice drops to 1 and thrice to 0.5, so they start in the reverse of the
// order they were queued.
TEST_F(AssetsDownloadManagerTest, AnAddressAskedForAgainWhilePendingMovesAhead) {
  downloads->SetMaximumActiveDownloads(1);
  const std::string running = Video("running"), once = Video("once"), twice = Video("twice"),
                    thrice = Video("thrice");
  downloads->QueueAssetDownload(running, true, Ad(), 2);  // takes the only slot
  downloads->QueueAssetDownload(once, true, Ad(), 2);
  downloads->QueueAssetDownload(twice, true, Ad(), 2);
  downloads->QueueAssetDownload(thrice, true, Ad(), 2);
  downloads->QueueAssetDownload(twice, true, Ad(), 2);   // 2 -> 1
  downloads->QueueAssetDownload(thrice, true, Ad(), 2);  // 2 -> 1
  downloads->QueueAssetDownload(thrice, true, Ad(), 2);  // 1 -> 0.5
  // Priority 0 would put a pending address in front, but this one has left the queue, so it is
  // neither queued again nor fetched twice.
  downloads->QueueAssetDownload(running, true, Ad(), 0);  // a running transfer is left alone
  EXPECT_TRUE(downloads->IsQueued(once));
  EXPECT_FALSE(downloads->IsQueued(running));

  std::vector<std::string> order;
  // Completes whichever transfer is running and records its successor, until nothing runs. With
  // one slot, front() is the sole running address. The first address is not recorded, since it was
  // started before the loop.
  for (std::string url = running; !url.empty();) {
    ASSERT_TRUE(assets->Succeed(url));
    auto runningNow = assets->RunningUrls();
    url = runningNow.empty() ? std::string() : runningNow.front();
    if (!url.empty()) order.push_back(url);
  }
  EXPECT_EQ(order, (std::vector<std::string>{thrice, twice, once}));
  // Eight requests were made for four addresses.
  EXPECT_EQ(assets->CalledUrls().size(), 4u) << "one transfer per address";
}

// Waiting for a pending address halves its number as a repeated request does, but just once per
// ad. Both twice and page end at 1, and the tie goes to the older request.
TEST_F(AssetsDownloadManagerTest, AnAdWaitingForAnAskedForAddressJoinsItsRequestOnce) {
  downloads->SetMaximumActiveDownloads(1);
  const std::string running = Video("running"), twice = Video("twice"), page = "https://cdn.test/host.html";
  auto first = Ad(), second = Ad();
  downloads->QueueAssetDownload(running, true, Ad(), 2);  // takes the only slot
  downloads->QueueAssetDownload(twice, true, Ad(), 2);
  downloads->QueueAssetDownload(page, false, first, 2);
  downloads->QueueAssetDownload(twice, true, Ad(), 2);  // 2 -> 1
  downloads->WaitForAssetDownload(page, false, second, 2);  // another ad: 2 -> 1, behind the older request
  downloads->WaitForAssetDownload(page, false, second, 2);  // the same ad again: no change
  // Were these two repeats counted, page would fall from 1 to 0.25 and start before twice.
  downloads->WaitForAssetDownload(page, false, first, 2);   // nor for the ad that asked first

  ASSERT_TRUE(assets->Succeed(running));
  EXPECT_EQ(assets->RunningUrls(), std::vector<std::string>{twice}) << "the page did not move past it";
  ASSERT_TRUE(assets->Succeed(twice));
  ASSERT_TRUE(assets->Succeed(page));
  EXPECT_EQ(first->LocalHostAssetUrl(), CachedPath(page));
  EXPECT_EQ(second->LocalHostAssetUrl(), CachedPath(page));
  EXPECT_EQ(assets->CalledUrls(), (std::vector<std::string>{running, twice, page}));

  auto late = Ad();
  // The transfer has already finished, so no completion will come for this ad; the path has to be
  // written during the call.
  downloads->WaitForAssetDownload(page, false, late, 2);
  EXPECT_EQ(late->LocalHostAssetUrl(), CachedPath(page)) << "on disk: at once";
  const std::string fresh = Video("fresh");
  downloads->WaitForAssetDownload(fresh, true, Ad(), 2);
  EXPECT_EQ(assets->RunningUrls(), std::vector<std::string>{fresh}) << "an address nobody asked for is fetched";
}

// A finished address is remembered with its local path, so later ads are served without the
// service being called.
TEST_F(AssetsDownloadManagerTest, AFileAlreadyOnDiskIsWrittenIntoANewAdAtOnce) {
  const std::string video = Video("a");
  downloads->QueueAssetDownload(video, true, Ad(), 2);
  ASSERT_TRUE(assets->Succeed(video));

  auto late = Ad();
  downloads->QueueAssetDownload(video, true, late, 2);
  EXPECT_EQ(late->LocalContentAssetUrl(), CachedPath(video));
  // This call's kind decides where the path goes.
  auto asPage = Ad();
  // The address was fetched as content, yet asking for it as a host page fills the host path and
  // leaves the content path empty.
  downloads->QueueAssetDownload(video, false, asPage, 2);
  EXPECT_EQ(asPage->LocalHostAssetUrl(), CachedPath(video));
  EXPECT_EQ(asPage->LocalContentAssetUrl(), "");
  EXPECT_EQ(assets->Calls().size(), 1u) << "no second transfer";
}

// A failure is remembered for the address: a later request is not queued, makes no service call,
// writes no path and adds no second log line.
TEST_F(AssetsDownloadManagerTest, AFailedAddressIsLoggedOnceAndNeverFetchedAgain) {
  const std::string video = Video("broken");
  auto ad = Ad();
  downloads->QueueAssetDownload(video, true, ad, 2);
  ASSERT_TRUE(assets->Fail(video));
  EXPECT_EQ(log.Count("[CP] Could not download asset " + video), 1u);
  EXPECT_EQ(downloads->ActiveDownloads(), 0);

  auto later = Ad();
  downloads->QueueAssetDownload(video, true, later, 2);
  EXPECT_FALSE(downloads->IsQueued(video));
  EXPECT_EQ(assets->Calls().size(), 1u);
  EXPECT_EQ(later->LocalContentAssetUrl(), "");
  EXPECT_EQ(log.Count("[CP] Could not download asset " + video), 1u);
}

// No limit is set here, so this also pins the default of three. Slots pass on in queue order: b
// fails and d starts, a succeeds and e starts, then c succeeds with nothing pending, which leaves
// d and e running.
TEST_F(AssetsDownloadManagerTest, WithALimitOfThreeFivePendingFilesRunThreeAndEachCompletionStartsOne) {
  std::vector<std::string> urls;
  for (const char* app : {"a", "b", "c", "d", "e"}) urls.push_back(Video(app));
  for (const std::string& url : urls) downloads->QueueAssetDownload(url, true, Ad(), 2);
  EXPECT_EQ(assets->RunningUrls(), (std::vector<std::string>{urls[0], urls[1], urls[2]}));
  EXPECT_EQ(downloads->ActiveDownloads(), 3);
  EXPECT_TRUE(downloads->IsQueued(urls[3]));

  ASSERT_TRUE(assets->Fail(urls[1]));  // a failure frees its slot too
  EXPECT_EQ(assets->RunningUrls(), (std::vector<std::string>{urls[0], urls[2], urls[3]}));
  ASSERT_TRUE(assets->Succeed(urls[0]));
  EXPECT_EQ(assets->RunningUrls(), (std::vector<std::string>{urls[2], urls[3], urls[4]}));
  ASSERT_TRUE(assets->Succeed(urls[2]));
  EXPECT_EQ(downloads->ActiveDownloads(), 2);
  // The peak count shows that a replacement did not start while three others were still running.
  EXPECT_EQ(assets->MaxRunning(), 3u);
  EXPECT_EQ(assets->CalledUrls(), urls);
}

// The fake completes a marked address inside the service call, so the completion arrives while
// QueueAssetDownload is still on the stack. The slot must be counted before that call is made and
// released within it; with a limit of one, a slot left taken would block the next file.
TEST_F(AssetsDownloadManagerTest, ACachedFileCompletesBeforeTheCallReturnsAndFreesItsSlotAtOnce) {
  downloads->SetMaximumActiveDownloads(1);
  const std::string cached = Video("cached"), next = Video("next");
  assets->MarkCached(cached);
  auto ad = Ad();
  downloads->QueueAssetDownload(cached, true, ad, 2);
  EXPECT_EQ(ad->LocalContentAssetUrl(), CachedPath(cached));
  EXPECT_EQ(downloads->ActiveDownloads(), 0);
  downloads->QueueAssetDownload(next, true, Ad(), 2);
  EXPECT_EQ(assets->RunningUrls(), std::vector<std::string>{next}) << "the slot the cached file used is free";
}

// Stopping does not cancel what has already been handed to the service: that transfer still
// completes and fills its ad.
TEST_F(AssetsDownloadManagerTest, StopAllDownloadsEmptiesThePendingQueueOnly) {
  downloads->SetMaximumActiveDownloads(1);
  const std::string running = Video("running"), pending = Video("pending");
  auto ad = Ad();
  downloads->QueueAssetDownload(running, true, ad, 2);
  downloads->QueueAssetDownload(pending, true, Ad(), 2);
  downloads->StopAllDownloads();
  EXPECT_FALSE(downloads->IsQueued(pending));
  // Frees the single slot, the moment at which a request left in the queue would have started.
  ASSERT_TRUE(assets->Succeed(running));
  EXPECT_EQ(ad->LocalContentAssetUrl(), CachedPath(running)) << "the running transfer finished";
  EXPECT_EQ(assets->CalledUrls(), std::vector<std::string>{running}) << "the emptied request is not started";
}

// A request made without a service is kept, and it takes no slot.
TEST_F(AssetsDownloadManagerTest, WithoutAnAssetsServiceNothingStartsUntilOneIsSet) {
  auto orphan = AssetsDownloadManager::Create();
  const std::string video = Video("a");
  orphan->QueueAssetDownload(video, true, Ad(), 2);
  EXPECT_TRUE(orphan->IsQueued(video));
  EXPECT_EQ(orphan->ActiveDownloads(), 0);
  // Setting the service starts nothing by itself. The next queue call starts one transfer, the
  // older video, while b stays pending even though the limit of three has room for both.
  orphan->SetAssetsService(assets);
  orphan->QueueAssetDownload(Video("b"), true, Ad(), 2);
  EXPECT_EQ(assets->CalledUrls(), (std::vector<std::string>{video})) << "one start per call, oldest first";
}

// Completions are matched to requests by the address that the service reports. An unknown address
// leaves the ad empty and logs a warning, but the slot must be released all the same, or the queue
// would stall at a limit of one.
TEST_F(AssetsDownloadManagerTest, ASuccessUnderAnotherAddressWarnsAndStillFreesTheSlot) {
  downloads->SetMaximumActiveDownloads(1);
  const std::string asked = Video("asked"), next = Video("next");
  assets->ReportUrlAs(asked, "https://elsewhere.test/x.mp4");
  auto ad = Ad();
  downloads->QueueAssetDownload(asked, true, ad, 2);
  downloads->QueueAssetDownload(next, true, Ad(), 2);
  ASSERT_TRUE(assets->Succeed(asked));
  EXPECT_EQ(log.Count("[CP] Could not find matching request for url https://elsewhere.test/x.mp4"), 1u);
  EXPECT_EQ(ad->LocalContentAssetUrl(), "");
  EXPECT_EQ(assets->RunningUrls(), std::vector<std::string>{next});
}

// The service still holds the completion after the manager is destroyed. Calling it must not touch
// the manager, so the ad stays empty and no received line is logged.
TEST_F(AssetsDownloadManagerTest, CompletionsAfterTheManagerIsGoneAreDropped) {
  const std::string video = Video("a");
  auto ad = Ad();
  downloads->QueueAssetDownload(video, true, ad, 2);
  downloads.reset();
  ASSERT_TRUE(assets->Succeed(video));
  EXPECT_EQ(ad->LocalContentAssetUrl(), "");
  EXPECT_EQ(log.Count("[CP] Received asset " + video + " " + CachedPath(video)), 0u);
}

// Covers both directions across threads: a request made on a worker is passed to the main thread,
// and a completion reported from a worker still fills the ad.
TEST_F(AssetsDownloadManagerTest, ThreadStartedTransfersReachTheAssetsServiceOnTheMainThread) {
  const std::string video = Video("a");
  auto ad = Ad();
  // Joining at once means the checks below do not race with the worker.
  std::thread([&] { downloads->QueueAssetDownload(video, true, ad, 2); }).join();
  EXPECT_EQ(downloads->ActiveDownloads(), 1) << "the slot is taken when the transfer is handed over";
  EXPECT_TRUE(assets->Calls().empty()) << "nothing reaches the service before the main thread's dispatch";
  ThreadUtility::InvokeAwaitingCallbacks();
  ASSERT_EQ(assets->Calls().size(), 1u);
  EXPECT_TRUE(assets->Calls()[0].onMainThread);
  // No dispatch follows, so the path is expected as soon as Succeed has returned. The ASSERT
  // inside the lambda leaves just the lambda on failure; the check after it still runs.
  std::thread([&] { ASSERT_TRUE(assets->Succeed(video)); }).join();
  EXPECT_EQ(ad->LocalContentAssetUrl(), CachedPath(video));
}

}  // namespace
}  // namespace crosspromo_test
