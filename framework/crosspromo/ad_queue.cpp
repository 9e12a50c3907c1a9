#include "framework/crosspromo/ad_queue.h"

#include <algorithm>
#include <utility>

#include "framework/crosspromo/assets_download_manager.h"
#include "framework/logging/log.h"

namespace Pellago::CrossPromo {

AdQueue::AdQueue(std::string placementId, ICrossPromoQueueHost& host)
    : placementId(std::move(placementId)), host_(host) {}

void AdQueue::Add(std::shared_ptr<AdData> ad) { queue.push_back(std::move(ad)); }

void AdQueue::StartDownloadingAssets(std::int32_t adsDownloadedInAdvance) {
  Log::InfoFormat("[CP] Starting assets prewarm for placement {0}", placementId);
  std::int64_t count;
  {
    std::lock_guard lock(queueLock);
    count = static_cast<std::int64_t>(queue.size());
  }
  const std::int64_t calls = std::min<std::int64_t>(adsDownloadedInAdvance, count);
  for (std::int64_t i = 0; i < calls; ++i) QueueNextAdForDownload();
}

void AdQueue::QueueNextAdForDownload() {
  std::shared_ptr<AssetsDownloadManager> downloads = host_.AssetsDownloadManager();
  // Lock order: this queue's lock, then the download manager's request lock.
  std::lock_guard lock(queueLock);
  for (const std::shared_ptr<AdData>& ad : queue) {
    const bool contentReady = ad->ContentAssetReady();
    const bool hostReady = ad->HostAssetReady();
    if (contentReady && hostReady) continue;
    if (!CanShow(*ad)) continue;
    if (!downloads) return;
    // A file whose transfer has started no longer counts as queued, so it is asked for
    // again here; the manager merges the repeat into the running request. A file still
    // waiting in the download queue may be waiting for another ad (ads share creatives and
    // host pages, within a unit and across units): this ad joins that request, so it learns
    // the path too, and the walk goes on as if the file were not missing.
    auto ask = [&](const std::string& url, bool isContent) {
      if (!downloads->IsQueued(url)) {
        downloads->QueueAssetDownload(url, isContent, ad, kDownloadPriority);
        return true;
      }
      downloads->WaitForAssetDownload(url, isContent, ad, kDownloadPriority);
      return false;
    };
    bool queued = false;
    if (!contentReady) queued |= ask(ad->remoteContentAssetUrl, true);
    if (!hostReady) queued |= ask(ad->remoteHostAssetUrl, false);
    if (queued) return;
  }
}

bool AdQueue::IsAdReadyAtIndex(std::int32_t index, bool addToNotReady, Requirements required) {
  const AdData& ad = *queue[static_cast<std::size_t>(index)];
  if (required.host && ad.remoteHostAssetUrl.empty()) return false;
  if (required.asset && ad.remoteContentAssetUrl.empty()) return false;
  if (!CanShow(ad)) return false;
  if (ad.ContentAssetReady() && ad.HostAssetReady()) return true;
  if (addToNotReady) notReadyElements.push_back(index);
  return false;
}

std::shared_ptr<AdData> AdQueue::GetNextReadyQueueElement(bool requireHostContent, bool requireAssetContent) {
  const Requirements required{requireHostContent, requireAssetContent};
  if (!isAnyAdReady.load(std::memory_order_acquire)) {
    std::lock_guard lock(queueLock);
    bool found = false;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(queue.size()) && !found; ++i)
      found = IsAdReadyAtIndex(i, false, required);
    if (!found) return nullptr;
    isAnyAdReady.store(true, std::memory_order_release);
  }

  std::lock_guard lock(queueLock);
  const auto count = static_cast<std::int32_t>(queue.size());
  if (currentAdIndex >= count) currentAdIndex = 0;

  // Ads passed over for missing files come first once their files are there.
  for (auto it = notReadyElements.begin(); it != notReadyElements.end(); ++it) {
    const std::int32_t index = *it;
    if (IsAdReadyAtIndex(index, false, required)) {
      notReadyElements.erase(it);
      return queue[static_cast<std::size_t>(index)];
    }
  }

  for (std::int32_t step = 0; step < count; ++step) {
    const bool noted =
        std::find(notReadyElements.begin(), notReadyElements.end(), currentAdIndex) != notReadyElements.end();
    if (!noted && IsAdReadyAtIndex(currentAdIndex, true, required))
      return queue[static_cast<std::size_t>(currentAdIndex)];
    currentAdIndex = currentAdIndex + 1 >= count ? 0 : currentAdIndex + 1;
  }
  return nullptr;
}

bool AdQueue::IsNextAdAvailable(bool requireHostContent, bool requireAssetContent) {
  return GetNextReadyQueueElement(requireHostContent, requireAssetContent) != nullptr;
}

void AdQueue::Advance() {
  {
    // Moved under the lock: the scans read the cursor on other threads.
    std::lock_guard lock(queueLock);
    ++currentAdIndex;
  }
  QueueNextAdForDownload();
}

std::int32_t AdQueue::CurrentAdIndex() const {
  std::lock_guard lock(queueLock);
  return currentAdIndex;
}

std::vector<std::int32_t> AdQueue::NotReadyElements() const {
  std::lock_guard lock(queueLock);
  return notReadyElements;
}

}  // namespace Pellago::CrossPromo
