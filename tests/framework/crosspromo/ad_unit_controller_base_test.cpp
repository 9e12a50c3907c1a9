/*
 * Drives an ad unit controller and its placement queues against a fake assets service and a fake
 * host. SetWaterfallsData turns entries into one queue per placement and asks the download manager
 * for files ahead of time; the queue then offers ads whose files are on disk, and AdvanceQueue
 * moves its cursor after an impression. Tests either switch fetching ahead off and set local paths
 * by hand, or let the fake service finish transfers. Thread and exception settings are
 * process-wide, so the fixture resets them around every test.
 */
#include "framework/crosspromo/ad_unit_controller_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "crosspromo_doubles.h"
#include "framework/core/exceptions.h"
#include "support/log_recorder.h"
#include "framework/core/thread_utility.h"

namespace crosspromo_test {
namespace {

using Pellago::ArgumentNullException;
using Pellago::Exceptions;
using Pellago::KeyNotFoundException;
using Pellago::Utility::ThreadUtility;

class AdUnitControllerBaseTest : public ::testing::Test {
 protected:
  // Makes the thread that runs the test the main thread. The members below are constructed before
  // this body runs, so their construction must not rely on that.
  AdUnitControllerBaseTest() {
    ThreadUtility::ResetForTests();
    ThreadUtility::SetMainThreadId();
    ThreadUtility::InvokeAwaitingCallbacks();
  }
  ~AdUnitControllerBaseTest() override {
    // A test may switch throwing off and leave it off, or stop early at a failed assertion.
    // Restoring it here covers both.
    Exceptions::SetThrowExceptions(true);
    ThreadUtility::ResetForTests();
  }

  // Fills the controller without fetching anything ahead, so that tests put files on disk
  // by hand.
  void FillWithoutPrewarm(const std::vector<WaterfallEntry>& entries) {
    // This has to come before SetWaterfallsData, because the fetching ahead happens inside that
    // call.
    host.SetAdsDownloadedInAdvance(AdUnit::Interstitial, 0);
    controller.SetWaterfallsData(entries);
  }
  // An unknown placement is recorded as a failure, but the null pointer is still returned, so
  // callers that dereference the result must name an existing placement.
  std::shared_ptr<AdQueue> Queue(const std::string& placement = "main") {
    auto queue = controller.GetPlacementQueue(placement);
    EXPECT_NE(queue, nullptr) << placement;
    return queue;
  }
  // Puts the ad's files on disk.
  void Arrive(const std::shared_ptr<AdData>& ad) {
    // Sets the paths directly, past the download manager. The host path is set just for ads that
    // have a host page, since an ad without one has nothing to wait for.
    ad->SetLocalContentAssetUrl("/local/" + ad->internalIdentifier + ".mp4");
    if (!ad->remoteHostAssetUrl.empty()) ad->SetLocalHostAssetUrl("/local/host.html");
  }
  void ArriveAll(const std::string& placement = "main") {
    for (const auto& ad : Queue(placement)->Ads()) Arrive(ad);
  }
  // Asks for an ad without moving on after it: repeated calls give the same ad until AdvanceQueue
  // is called. With both arguments true, an ad that has no host page is not offered even when its
  // video is on disk.
  std::string Next(const std::string& placement = "main") {
    auto ad = Queue(placement)->GetNextReadyQueueElement(true, true);
    return ad ? ad->name : "<none>";
  }

  // The declaration order matters: each of the next members is built from the one before it, and
  // destruction runs the other way round.
  std::shared_ptr<FakeAssetsService> assets = std::make_shared<FakeAssetsService>();
  std::shared_ptr<AssetsDownloadManager> downloads = AssetsDownloadManager::Create(assets);
  FakeHost host{downloads};
  TestController controller{host, AdUnit::Interstitial};
  engine::testing::LogRecorder log;
};

TEST_F(AdUnitControllerBaseTest, TheCursorStaysOnTheOfferedAdUntilAnImpressionAndWraps) {
  FillWithoutPrewarm({Entry("a"), Entry("b"), Entry("c")});
  ArriveAll();
  EXPECT_EQ(Next(), "App a");
  EXPECT_EQ(Next(), "App a") << "no impression in between: the same ad";
  EXPECT_EQ(Queue()->GetNextReadyQueueElement(true, true), Queue()->Ads()[0]) << "the queued ad itself";
  controller.AdvanceQueue("main");
  EXPECT_EQ(Next(), "App b");
  controller.AdvanceQueue("main");
  EXPECT_EQ(Next(), "App c");
  // The cursor is at index 2 of three ads, so this step takes it back to 0.
  controller.AdvanceQueue("main");
  EXPECT_EQ(Next(), "App a") << "past the last ad the queue starts over";
  EXPECT_EQ(Queue()->CurrentAdIndex(), 0);
}

TEST_F(AdUnitControllerBaseTest, AnAdWithoutItsFilesIsPassedOverNotedAndOfferedFirstOnceTheyArrive) {
  FillWithoutPrewarm({Entry("a"), Entry("b"), Entry("c")});
  // The pointer returned by Queue() is dropped at once, but the controller keeps the queue alive.
  // The list stays usable until another waterfall is set.
  const auto& ads = Queue()->Ads();
  Arrive(ads[0]);
  Arrive(ads[2]);
  EXPECT_EQ(Next(), "App a");
  controller.AdvanceQueue("main");
  // The scan starts at index 1, where the advance left the cursor, finds b not ready, notes its
  // index and settles on index 2.
  EXPECT_EQ(Next(), "App c") << "b lacks its creative";
  EXPECT_EQ(Queue()->NotReadyElements(), std::vector<std::int32_t>{1});
  EXPECT_EQ(Next(), "App c") << "a noted ad is not tested again by the cursor scan";
  EXPECT_EQ(Queue()->NotReadyElements(), std::vector<std::int32_t>{1});

  Arrive(ads[1]);
  // Noted ads are tested again before the cursor is used. Now that b is ready it is offered and
  // struck off the list, and since the cursor stayed at 2, the request after it gives c.
  EXPECT_EQ(Next(), "App b") << "offered ahead of the cursor";
  EXPECT_TRUE(Queue()->NotReadyElements().empty());
  EXPECT_EQ(Queue()->CurrentAdIndex(), 2) << "the cursor did not move";
  EXPECT_EQ(Next(), "App c");
}

TEST_F(AdUnitControllerBaseTest, AnAdForAnInstalledAppIsNeverOfferedAndItsFilesNeverFetched) {
  host.Install("com.test.b");
  // With a's video and the shared page already on disk, a becomes ready during the fill and the
  // second call in advance is free for another ad.
  assets->MarkCached(Video("a"));
  assets->MarkCached("https://cdn.test/host.html");
  host.SetAdsDownloadedInAdvance(AdUnit::Interstitial, 2);
  controller.SetWaterfallsData({Entry("a"), Entry("b"), Entry("c")});
  // The first call asks for a's two files. The second skips b, whose app is installed, and reaches
  // c, whose page is on disk, so just its video is requested.
  EXPECT_EQ(assets->CalledUrls(), (std::vector<std::string>{Video("a"), "https://cdn.test/host.html", Video("c")}));

  std::vector<std::string> offered;
  // Six rounds are two laps of the three ads. c's video arrives after the third round, so c can be
  // offered in the second lap, while b must be missing from both.
  for (int i = 0; i < 6; ++i) {
    offered.push_back(Next());
    controller.AdvanceQueue("main");
    if (i == 2) {
      ASSERT_TRUE(assets->Succeed(Video("c")));
    }
  }
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "App b"), 0);
  EXPECT_NE(std::count(offered.begin(), offered.end(), "App c"), 0) << "c is offered once its creative is there";
  const auto calls = assets->CalledUrls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), Video("b")), 0);
  EXPECT_EQ(Queue()->NotReadyElements(), std::vector<std::int32_t>{}) << "a rejected ad is never noted";

  const AdFilterArgs asked = host.FilterCalls().front();
  EXPECT_EQ(asked.bundleId, "com.test.a");
  EXPECT_EQ(asked.numericId, "com.test.a");
  EXPECT_EQ(asked.name, "App a");
  EXPECT_EQ(asked.advertisingIdentifier, "");
  EXPECT_EQ(asked.idfv, "");
}

// Five ads with two downloads in advance: each call asks for the files of the first ad that
// lacks a file not waiting in the download queue.
TEST_F(AdUnitControllerBaseTest, PrewarmAsksForTheFirstAdStillMissingAFile) {
  struct Case {
    const char* name;
    bool firstAdCached;
    std::vector<std::string> calledAfterFill;
  };
  const std::string page = "https://cdn.test/host.html";
  const std::vector<Case> cases = {
      // Started transfers no longer count as queued: the second call asks for a's files
      // again, merged into the running requests.
      {"not cached", false, {Video("a"), page}},
      // a is ready at once, so the second call starts b (whose page is on disk already).
      {"cached", true, {Video("a"), page, Video("b")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own service, manager and host, because cached files and recorded calls
    // would carry over. The log recorder is shared, which is why it is cleared after the fill.
    auto caseAssets = std::make_shared<FakeAssetsService>();
    auto caseDownloads = AssetsDownloadManager::Create(caseAssets);
    FakeHost caseHost{caseDownloads};
    TestController caseController{caseHost, AdUnit::Interstitial};
    if (c.firstAdCached) {
      caseAssets->MarkCached(Video("a"));
      caseAssets->MarkCached(page);
    }
    caseHost.SetAdsDownloadedInAdvance(AdUnit::Interstitial, 2);
    caseController.SetWaterfallsData({Entry("a"), Entry("b"), Entry("c"), Entry("d"), Entry("e")});
    EXPECT_EQ(caseAssets->CalledUrls(), c.calledAfterFill);
    EXPECT_EQ(log.Count("[CP] Starting assets prewarm for placement main"), 1u);
    log.Clear();

    // Each impression makes one more call.
    caseController.AdvanceQueue("main");
    if (c.firstAdCached) {
      EXPECT_EQ(caseAssets->CalledUrls().back(), Video("b")) << "b's creative is still running: asked again, merged";
      EXPECT_EQ(caseAssets->CalledUrls().size(), 3u);
    } else {
      EXPECT_EQ(caseAssets->CalledUrls().size(), 2u) << "a's running files are asked for again, merged";
      // With the video and the page both on disk a is ready, so the next call moves on to b. The
      // page is shared, which leaves b's video as the file to ask for.
      ASSERT_TRUE(caseAssets->Succeed(Video("a")));
      ASSERT_TRUE(caseAssets->Succeed(page));
      caseController.AdvanceQueue("main");
      EXPECT_EQ(caseAssets->CalledUrls().back(), Video("b"));
    }
  }
}

// Ads share files: the same app in two placements of one unit, or the ads of two units with
// one host page. However far the shared file had got when the second ad's queue asked for
// it (waiting for a slot, being transferred, on disk), one transfer serves both ads.
TEST_F(AdUnitControllerBaseTest, EveryAdSharingAFileGetsItsPathFromTheOneTransfer) {
  // How far the shared page has got when the second queue asks for it. Each stage is handled at a
  // different point of the download path, so each needs its own case.
  enum class When { Waiting, Transferring, OnDisk };
  struct Case {
    const char* name;
    bool twoUnits;
    When when;
  };
  const Case cases[] = {
      {"two placements, the page waiting for a slot", false, When::Waiting},
      {"two units, the page waiting for a slot", true, When::Waiting},
      {"two placements, the page being transferred", false, When::Transferring},
      {"two units, the page being transferred", true, When::Transferring},
      {"two units, the page on disk", true, When::OnDisk},
  };
  const std::string page = "https://cdn.test/host.html";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto caseAssets = std::make_shared<FakeAssetsService>();
    auto caseDownloads = AssetsDownloadManager::Create(caseAssets);
    // With one slot the page waits behind the first creative.
    caseDownloads->SetMaximumActiveDownloads(c.when == When::Waiting ? 1 : 3);
    FakeHost caseHost{caseDownloads};
    caseHost.SetAdsDownloadedInAdvance(AdUnit::Interstitial, 1);
    caseHost.SetAdsDownloadedInAdvance(AdUnit::EmbeddedSquare, 1);
    TestController first{caseHost, AdUnit::Interstitial};
    TestController second{caseHost, AdUnit::EmbeddedSquare};
    // The list of running transfers is read again after every success, because a finished one
    // frees a slot for a waiting one. With a single slot the page starts only after the video is
    // done. A failed assertion returns from the lambda, which also ends the loop.
    auto finishEveryTransfer = [&] {
      for (std::vector<std::string> running = caseAssets->RunningUrls(); !running.empty();
           running = caseAssets->RunningUrls()) {
        ASSERT_TRUE(caseAssets->Succeed(running.front()));
      }
    };

    std::vector<std::shared_ptr<AdQueue>> queues;
    if (c.twoUnits) {
      first.SetWaterfallsData({Entry("a")});
      // Finishing the first unit's files before the second unit is filled is what puts the page on
      // disk in this case.
      if (c.when == When::OnDisk) finishEveryTransfer();
      second.SetWaterfallsData({Entry("b")});
      queues = {first.GetPlacementQueue("main"), second.GetPlacementQueue("main")};
    } else {
      // The same app in two placements gives two queues with an ad object each, so here the video
      // is shared as well as the page.
      first.SetWaterfallsData({Entry("a", "p1"), Entry("a", "p2")});
      queues = first.PlacementQueues();
    }
    ASSERT_EQ(queues.size(), 2u);
    // These two checks confirm that the case really reached the stage it is named for. They must
    // run before the transfers are finished below.
    if (c.when == When::Waiting) {
      EXPECT_TRUE(caseDownloads->IsQueued(page));
    }
    if (c.when == When::Transferring) {
      const auto running = caseAssets->RunningUrls();
      EXPECT_NE(std::find(running.begin(), running.end(), page), running.end());
    }
    finishEveryTransfer();

    for (const std::shared_ptr<AdQueue>& queue : queues) {
      const std::shared_ptr<AdData>& ad = queue->Ads()[0];
      EXPECT_EQ(ad->LocalHostAssetUrl(), CachedPath(page)) << ad->name << " in " << queue->PlacementId();
      EXPECT_EQ(ad->LocalContentAssetUrl(), CachedPath(ad->remoteContentAssetUrl)) << ad->name;
      // Having the path is not enough: the queue must also offer this ad, which shows that the
      // result of the one transfer reached both ad objects.
      EXPECT_EQ(queue->GetNextReadyQueueElement(true, true), ad) << ad->name << " became ready";
    }
    const auto calls = caseAssets->CalledUrls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), page), 1) << "one transfer for the shared page";
  }
}

// Missing settings mean fetching nothing, not falling back on the interstitial default of one. The
// unit still counts as available, because that depends on having a waterfall and not on files.
TEST_F(AdUnitControllerBaseTest, WithoutSettingsForTheUnitNothingIsFetchedAhead) {
  host.RemoveConfiguration(AdUnit::Interstitial);
  controller.SetWaterfallsData({Entry("a"), Entry("b")});
  EXPECT_TRUE(assets->Calls().empty());
  EXPECT_TRUE(controller.IsAvailable());
}

TEST_F(AdUnitControllerBaseTest, EachPlacementGetsItsOwnQueueAndCursor) {
  // The entries are interleaved on purpose: p1 must end up with a and c, and p2 with b and d, each
  // in entry order.
  FillWithoutPrewarm({Entry("a", "p1"), Entry("b", "p2"), Entry("c", "p1"), Entry("d", "p2")});
  const auto queues = controller.PlacementQueues();
  ASSERT_EQ(queues.size(), 2u);
  EXPECT_EQ(queues[0]->PlacementId(), "p1");
  EXPECT_EQ(queues[1]->PlacementId(), "p2");
  ArriveAll("p1");
  ArriveAll("p2");
  // Moves p1 from a to c. p2 must still offer b, its first ad.
  controller.AdvanceQueue("p1");
  EXPECT_EQ(Next("p1"), "App c");
  EXPECT_EQ(Next("p2"), "App b");
  controller.AdvanceQueue("unknown");  // nothing happens
  EXPECT_FALSE(controller.IsAdAvailableForPlacement("unknown"));
}

TEST_F(AdUnitControllerBaseTest, AvailabilityNeedsDataAReadyAdButNoHostDocument) {
  EXPECT_FALSE(controller.IsAvailable());
  EXPECT_FALSE(controller.IsAdAvailableForPlacement("main")) << "no data yet";
  EXPECT_EQ(controller.GetAdForPlacement("main"), nullptr);

  // a is the one entry without a host page, so it can become ready with its video alone.
  FillWithoutPrewarm({Entry("a", "main", /*hostUrl=*/""), Entry("b"), Entry("c")});
  EXPECT_TRUE(controller.IsAvailable());
  EXPECT_FALSE(controller.IsAdAvailableForPlacement("main")) << "every ad lacks its files";
  EXPECT_FALSE(Queue()->IsAnyAdReady());

  Arrive(Queue()->Ads()[0]);
  // The availability check does not insist on a host page, whereas Next() does, so the same ad
  // counts as available here and yet is not offered below.
  EXPECT_TRUE(controller.IsAdAvailableForPlacement("main")) << "a needs no host document to be available";
  EXPECT_TRUE(Queue()->IsAnyAdReady());
  EXPECT_EQ(Next(), "<none>") << "units that show a host document require one";

  // Installed apps are looked up at the time of the question, so an ad that was available a moment
  // ago stops being so without a new waterfall.
  host.Install("com.test.a");
  EXPECT_FALSE(controller.IsAdAvailableForPlacement("main"));
  EXPECT_TRUE(Queue()->IsAnyAdReady()) << "once set, the flag stays for the queue's life";
  // The scans passed over b and c, which lack their files, and noted them.
  EXPECT_EQ(Queue()->NotReadyElements(), (std::vector<std::int32_t>{1, 2}));
}

TEST_F(AdUnitControllerBaseTest, AWaterfallReplacesEveryQueueAndLogsTheUnitAndCount) {
  FillWithoutPrewarm({Entry("a"), Entry("b"), Entry("c", "other")});
  EXPECT_EQ(log.Count("[CP] Received waterfalls for Interstitial. Entries: 3"), 1u);
  EXPECT_EQ(log.Count("[CP] Finished setting waterfalls data for Interstitial"), 1u);
  ArriveAll();
  controller.AdvanceQueue("main");
  EXPECT_EQ(Queue()->CurrentAdIndex(), 1);
  // Holding the shared pointer keeps the first queue alive after the controller has let go of it.
  const auto old = Queue();

  FillWithoutPrewarm({Entry("x"), Entry("y")});
  EXPECT_EQ(log.Count("[CP] Received waterfalls for Interstitial. Entries: 2"), 1u);
  EXPECT_NE(Queue(), old);
  EXPECT_EQ(Queue()->CurrentAdIndex(), 0);
  EXPECT_EQ(Queue()->Ads().size(), 2u);
  EXPECT_EQ(controller.GetPlacementQueue("other"), nullptr) << "placements of the old waterfall are gone";
  EXPECT_EQ(old->Ads().size(), 2u) << "a replaced queue stays usable for whoever still holds it";
}

TEST_F(AdUnitControllerBaseTest, AnEntryWithoutAVideoFailsTheCallAndLeavesNoQueues) {
  FillWithoutPrewarm({Entry("a")});
  WaterfallEntry broken = Entry("b");
  // The entry does have an asset, but under another key. The video is looked up by name, and its
  // absence fails the whole call.
  broken.contentAssetsUrl = {{"image", "https://cdn.test/b.png"}};
  try {
    // The valid entry comes first, so the failure strikes after it. Neither its queue nor the
    // queue from the earlier fill may remain.
    controller.SetWaterfallsData({Entry("c"), broken});
    FAIL() << "no exception";
  } catch (const KeyNotFoundException& e) {
    EXPECT_STREQ(e.what(), "The given key 'video' was not present in the dictionary.");
  }
  EXPECT_TRUE(controller.PlacementQueues().empty());
  EXPECT_FALSE(controller.IsAdAvailableForPlacement("main"));
}

// An empty placement is an argument error, unlike an unknown one, which AdvanceQueue ignores.
TEST_F(AdUnitControllerBaseTest, AdvancingAnEmptyPlacementIsAMissingArgumentAndMovesNothing) {
  FillWithoutPrewarm({Entry("a"), Entry("b")});
  try {
    controller.AdvanceQueue("");
    FAIL() << "no exception";
  } catch (const ArgumentNullException& e) {
    EXPECT_EQ(e.ParamName(), "placement");
  }
  // With throwing off the same call continues past the report, so the method itself has to stop
  // before touching a cursor. One error is logged and the index stays 0.
  Exceptions::SetThrowExceptions(false);
  controller.AdvanceQueue("");
  EXPECT_EQ(log.Texts(engine::LogType::Error).size(), 1u) << "only logged";
  EXPECT_EQ(Queue()->CurrentAdIndex(), 0);
}

TEST(AdDataTest, IsMadeFromAnEntryAndReadyWhenEveryFileItNeedsIsOnDisk) {
  WaterfallEntry entry = Entry("a");
  entry.impressionUrl = "https://track.test/i";
  entry.clickUrl = "https://track.test/c";
  entry.appStoreProductPageId = "page";
  entry.alternativeClickUrl = "market://a";
  const AdData ad(entry);
  EXPECT_EQ(ad.internalIdentifier, "com.test.a");
  EXPECT_EQ(ad.name, "App a");
  EXPECT_EQ(ad.remoteHostAssetUrl, "https://cdn.test/host.html");
  EXPECT_EQ(ad.remoteContentAssetUrl, Video("a"));
  EXPECT_EQ(ad.impressionUrl, "https://track.test/i");
  EXPECT_EQ(ad.clickUrl, "https://track.test/c");
  // The creative has no identifier of its own in the entry; the video URL serves as one.
  EXPECT_EQ(ad.creationId, Video("a"));
  EXPECT_EQ(ad.mediaType, "game");
  EXPECT_EQ(ad.appStoreProductPageId, "page");
  EXPECT_EQ(ad.alternativeClickUrl, "market://a");
  EXPECT_EQ(ad.LocalContentAssetUrl(), "");

  // A file counts as ready when its remote URL is empty or its local path is set. The first row
  // needs nothing and is ready on both sides; the third has its page but still waits for the
  // video.
  struct Case {
    std::string remoteHost, remoteContent, localHost, localContent;
    bool hostReady, contentReady;
  };
  const std::vector<Case> cases = {
      {"", "", "", "", true, true},
      {"h", "v", "", "", false, false},
      {"h", "v", "/h", "", true, false},
      {"h", "v", "", "/v", false, true},
      {"", "v", "", "/v", true, true},
  };
  for (const Case& c : cases) {
    AdData data;
    data.remoteHostAssetUrl = c.remoteHost;
    data.remoteContentAssetUrl = c.remoteContent;
    data.SetLocalHostAssetUrl(c.localHost);
    data.SetLocalContentAssetUrl(c.localContent);
    EXPECT_EQ(data.HostAssetReady(), c.hostReady) << c.remoteHost << "|" << c.localHost;
    EXPECT_EQ(data.ContentAssetReady(), c.contentReady) << c.remoteContent << "|" << c.localContent;
  }
}

}  // namespace
}  // namespace crosspromo_test
