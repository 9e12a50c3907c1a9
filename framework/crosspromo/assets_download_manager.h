// AssetsDownloadManager: fetches the creatives and host pages of queued ads before they are
// shown, and writes the local paths into the ads that wait for them.
//
//   auto downloads = AssetsDownloadManager::Create();
//   downloads->SetAssetsService(Core::Assets());
//   downloads->QueueAssetDownload(ad->remoteContentAssetUrl, true, ad, 2);
//
// One request per address, however many ads ask for it: a later ask adds its ad to the
// request (and gets the path at once when the file is already on disk). Pending requests
// wait in a priority queue, lowest value first, ties in request order; asking again for a
// pending address halves its value (2 -> 1 -> 0.5 ...), so a file many ads need moves
// ahead. At most MaximumActiveDownloads transfers run at once; each start and each
// completion starts at most one more. The transfer and the cache are the assets service's
// (DownloadTemporaryResource, version 1). A failed address stays marked as being
// transferred, so it is never fetched again in this run and its ads never become ready.
// Requests are never forgotten; StopAllDownloads only empties the pending queue.
//
// Threads: every operation may be called from any thread. Lock order, outermost first:
// a placement queue's lock (held by its callers), then the request lock here, then the
// priority queue's own lock; an ad's local-path lock is innermost. The request lock is
// re-entrant because the assets service may report a cached file before it returns, while
// the lock is still held on the same thread. The assets service is called on the main
// thread only: a transfer started elsewhere is handed to the main thread and begins at its
// next dispatch. Completions may arrive on any thread. The manager must be owned by a
// shared pointer (Create), so that a completion arriving after it is gone is dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "framework/assets/i_assets_service.h"
#include "framework/crosspromo/ad_data.h"
#include "framework/crosspromo/asset_request.h"
#include "framework/priority_queue/simple_priority_queue.h"

namespace Pellago::CrossPromo {

class AssetsDownloadManager : public std::enable_shared_from_this<AssetsDownloadManager> {
 public:
  static constexpr std::int32_t kDefaultMaximumActiveDownloads = 3;
  // The version every temporary resource is fetched with.
  static constexpr std::uint32_t kResourceVersion = 1;

  static std::shared_ptr<AssetsDownloadManager> Create(std::weak_ptr<Assets::IAssetsService> assetsService = {});
  AssetsDownloadManager(const AssetsDownloadManager&) = delete;
  AssetsDownloadManager& operator=(const AssetsDownloadManager&) = delete;

  // The service that transfers and caches the files; held weakly (the framework owns it).
  // Without one nothing is started.
  void SetAssetsService(std::weak_ptr<Assets::IAssetsService> assetsService);

  // Fetches `remoteUrl` unless a request for it exists, and once the file is on disk writes
  // its path into `element`: into the creative path when `isContent`, else into the host
  // page path. Then starts the next transfer if a slot is free.
  void QueueAssetDownload(const std::string& remoteUrl, bool isContent, const std::shared_ptr<AdData>& element,
                          std::int32_t priority);
  // Lets `element` wait for a file that another ad has already asked for: it joins the
  // request once (asking again for an ad that already waits changes nothing), a pending
  // request moves ahead as any repeated ask makes it, and a file already on disk is written
  // into `element` at once. Without a request for the address, the same as
  // QueueAssetDownload.
  void WaitForAssetDownload(const std::string& remoteUrl, bool isContent, const std::shared_ptr<AdData>& element,
                            std::int32_t priority);
  // True while a request for the address waits in the pending queue (not once its
  // transfer has started, nor when it is done or failed).
  bool IsQueued(const std::string& remoteUrl) const;
  // Empties the pending queue; running transfers go on, and every request is kept.
  void StopAllDownloads();

  std::int32_t MaximumActiveDownloads() const { return maximumActiveDownloads_.load(std::memory_order_relaxed); }
  void SetMaximumActiveDownloads(std::int32_t value) { maximumActiveDownloads_.store(value, std::memory_order_relaxed); }
  // Transfers started and not yet finished.
  std::int32_t ActiveDownloads() const { return activeDownloads.load(std::memory_order_relaxed); }

 private:
  AssetsDownloadManager() = default;

  void ProcessNextQueueElement();
  void StartTransfer(const std::shared_ptr<Assets::IAssetsService>& assets, const std::string& remoteUrl);
  void OnContentAssetDownloadSucceeded(const std::string& remoteUrl,
                                       const std::shared_ptr<Assets::IAssetFileDownloadRequest>& request);
  void OnContentAssetDownloadFailed(const std::string& remoteUrl,
                                    const std::shared_ptr<Assets::IAssetFileDownloadRequest>& request);

  mutable std::recursive_mutex requestLock;
  std::unordered_map<std::string, std::shared_ptr<AssetRequest>> requests;
  PriorityQueue::SimplePriorityQueue<std::shared_ptr<AssetRequest>> queue;
  // Changed by completions on any thread, so atomic; its test against the limit and the
  // dequeue that follows happen under the request lock, so the limit holds.
  std::atomic<std::int32_t> activeDownloads{0};
  std::atomic<std::int32_t> maximumActiveDownloads_{kDefaultMaximumActiveDownloads};
  std::weak_ptr<Assets::IAssetsService> assetsService_;
};

}  // namespace Pellago::CrossPromo
