// AdQueue: the ordered, cyclic ad queue of one placement.
//
// The ads keep the order the server gave them and are reused in turn. A cursor names the ad
// offered next; it stays on the ad it handed out (asking twice without an impression gives
// the same ad), and Advance moves it on. An ad is ready when it passes the ad filter and its
// files are on disk; the scan passes over ads whose files are missing and notes them, and a
// noted ad is offered first once its files arrive. The queue also asks the download manager
// for the files of the first ad that still lacks one.
//
// Threads: any. The list is filled before the queue is shared and never changes after. The
// cursor, the notes and the scans are guarded by the queue lock, which is held while
// calling the ad filter and the download manager (which takes its own lock next); the
// readiness flag is atomic and read before the lock, as it never falls back to false.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/crosspromo/ad_data.h"
#include "framework/crosspromo/i_cross_promo_queue_host.h"

namespace Pellago::CrossPromo {

class AdQueue {
 public:
  // The priority every file of an upcoming ad is asked for with.
  static constexpr std::int32_t kDownloadPriority = 2;

  AdQueue(std::string placementId, ICrossPromoQueueHost& host);
  AdQueue(const AdQueue&) = delete;
  AdQueue& operator=(const AdQueue&) = delete;

  const std::string& PlacementId() const { return placementId; }

  // Appends an ad; only while the queue is being filled, before it is shared.
  void Add(std::shared_ptr<AdData> ad);

  // Makes min(adsDownloadedInAdvance, number of ads) download requests for upcoming ads.
  void StartDownloadingAssets(std::int32_t adsDownloadedInAdvance);
  // Asks for the missing files of the first ad, in list order, that passes the filter and
  // lacks a file that is not waiting in the download queue. At most one ad per call. An ad
  // passed over because its missing files already wait in the download queue (for another
  // ad) is added to those requests, so it gets the paths when they arrive.
  void QueueNextAdForDownload();
  // The ad to offer now, or null; see the readiness rules above. A `require` flag makes an
  // ad without that remote file unready.
  std::shared_ptr<AdData> GetNextReadyQueueElement(bool requireHostContent, bool requireAssetContent);
  bool IsNextAdAvailable(bool requireHostContent, bool requireAssetContent);
  // Moves the cursor on by one (an impression) and asks for the next ad's files.
  void Advance();

  // What the scans have left, for the controllers and for tests.
  std::int32_t CurrentAdIndex() const;
  std::vector<std::int32_t> NotReadyElements() const;
  bool IsAnyAdReady() const { return isAnyAdReady.load(std::memory_order_acquire); }
  const std::vector<std::shared_ptr<AdData>>& Ads() const { return queue; }

 private:
  struct Requirements {
    bool host;
    bool asset;
  };
  // With the queue lock held.
  bool IsAdReadyAtIndex(std::int32_t index, bool addToNotReady, Requirements required);
  bool CanShow(const AdData& ad) { return host_.CanShowAd(ad.FilterArgs()); }

  const std::string placementId;
  ICrossPromoQueueHost& host_;
  std::vector<std::shared_ptr<AdData>> queue;
  mutable std::mutex queueLock;
  std::int32_t currentAdIndex = 0;
  std::vector<std::int32_t> notReadyElements;
  std::atomic<bool> isAnyAdReady{false};
};

}  // namespace Pellago::CrossPromo
