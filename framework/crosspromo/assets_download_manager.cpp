/*
 * Fetches a remote file once for however many ads need it, with a cap on the transfers running
 * together. QueueAssetDownload files a request by address, and ProcessNextQueueElement starts the
 * next pending one when a slot is free; a completion gives its slot back and calls it again, which
 * keeps the queue moving. Finished and failed requests stay in the map, so a later ask joins the
 * old request instead of starting another transfer. The thread that holds the request lock may
 * take it again, and several paths here do.
 */
#include "framework/crosspromo/assets_download_manager.h"

#include <algorithm>
#include <utility>

#include "framework/core/thread_utility.h"
#include "framework/logging/log.h"

namespace Pellago::CrossPromo {

using Assets::IAssetFileDownloadRequest;
using Assets::IAssetsService;
using Utility::ThreadUtility;

std::shared_ptr<AssetsDownloadManager> AssetsDownloadManager::Create(std::weak_ptr<IAssetsService> assetsService) {
  // Owned by a shared pointer from the start, since the transfer callbacks get their weak
  // reference from weak_from_this.
  std::shared_ptr<AssetsDownloadManager> manager(new AssetsDownloadManager());
  manager->assetsService_ = std::move(assetsService);
  return manager;
}

void AssetsDownloadManager::SetAssetsService(std::weak_ptr<IAssetsService> assetsService) {
  // Starts nothing by itself: requests that queued up without a service wait for the next ask or
  // completion.
  std::lock_guard lock(requestLock);
  assetsService_ = std::move(assetsService);
}

void AssetsDownloadManager::QueueAssetDownload(const std::string& remoteUrl, bool isContent,
                                               const std::shared_ptr<AdData>& element, std::int32_t priority) {
  // Lock order: the calling queue's lock (if any), then this, then the priority queue's.
  std::lock_guard lock(requestLock);
  if (auto found = requests.find(remoteUrl); found != requests.end()) {
    const std::shared_ptr<AssetRequest>& request = found->second;
    request->elements.push_back(element);
    // A finished file gives its path at once. A pending one gets half the smaller priority: queued
    // at 2 and asked for again with 2, it drops to 1, then to 0.5.
    if (!request->localUrl.empty()) {
      if (element) {
        if (isContent)
          element->SetLocalContentAssetUrl(request->localUrl);
        else
          element->SetLocalHostAssetUrl(request->localUrl);
      }
    } else if (float current = 0; queue.TryGetPriority(request, current)) {
      // Still pending: asked for again, it moves ahead. A running transfer is left alone.
      queue.UpdatePriority(request, std::min(current * 0.5f, static_cast<float>(priority) * 0.5f));
    }
  } else {
    auto request = std::make_shared<AssetRequest>();
    request->remoteUrl = remoteUrl;
    request->isContent = isContent;
    request->elements.push_back(element);
    requests.emplace(remoteUrl, request);
    queue.Enqueue(request, static_cast<float>(priority));
  }
  ProcessNextQueueElement();
}

void AssetsDownloadManager::WaitForAssetDownload(const std::string& remoteUrl, bool isContent,
                                                 const std::shared_ptr<AdData>& element, std::int32_t priority) {
  // Held across the check and the call below, so the request cannot change state in between.
  std::lock_guard lock(requestLock);
  if (auto found = requests.find(remoteUrl); found != requests.end()) {
    const std::vector<std::shared_ptr<AdData>>& waiting = found->second->elements;
    // An ad already waiting is not added twice, and its repeated ask does not push the file ahead.
    if (std::find(waiting.begin(), waiting.end(), element) != waiting.end()) return;
  }
  QueueAssetDownload(remoteUrl, isContent, element, priority);
}

bool AssetsDownloadManager::IsQueued(const std::string& remoteUrl) const {
  std::lock_guard lock(requestLock);
  auto found = requests.find(remoteUrl);
  return found != requests.end() && queue.Contains(found->second);
}

void AssetsDownloadManager::StopAllDownloads() {
  std::lock_guard lock(requestLock);
  queue.Clear();
}

void AssetsDownloadManager::ProcessNextQueueElement() {
  // Re-entered on this thread when the assets service reports a cached file at once.
  std::lock_guard lock(requestLock);
  std::shared_ptr<IAssetsService> assets = assetsService_.lock();
  if (!assets) return;
  if (activeDownloads.load(std::memory_order_relaxed) >= MaximumActiveDownloads()) return;
  std::shared_ptr<AssetRequest> next;
  if (!queue.TryDequeue(next)) return;
  // Counted before the transfer starts, because a cached file can complete inside StartTransfer
  // and its completion takes one off.
  activeDownloads.fetch_add(1, std::memory_order_relaxed);
  next->isBeingDownloaded = true;
  StartTransfer(assets, next->remoteUrl);
}

void AssetsDownloadManager::StartTransfer(const std::shared_ptr<IAssetsService>& assets,
                                          const std::string& remoteUrl) {
  // Weak, so a running transfer does not keep the manager alive; a completion that comes after it
  // is gone does nothing.
  std::weak_ptr<AssetsDownloadManager> self = weak_from_this();
  Assets::DownloadRequestCallback succeeded = [self, remoteUrl](std::shared_ptr<IAssetFileDownloadRequest> request) {
    if (auto manager = self.lock()) manager->OnContentAssetDownloadSucceeded(remoteUrl, request);
  };
  Assets::DownloadRequestCallback failed = [self, remoteUrl](std::shared_ptr<IAssetFileDownloadRequest> request) {
    if (auto manager = self.lock()) manager->OnContentAssetDownloadFailed(remoteUrl, request);
  };
  if (ThreadUtility::IsMainThread()) {
    assets->DownloadTemporaryResource(remoteUrl, kResourceVersion, {}, std::move(succeeded), std::move(failed));
    return;
  }
  // The assets service works on the main thread only; a queue moved on by an impression on
  // a plugin thread gets here on that thread.
  std::weak_ptr<IAssetsService> weakAssets = assets;
  ThreadUtility::ExecuteOnMainThread([weakAssets, remoteUrl, succeeded, failed] {
    // If the service went away before the main thread got here, the failure path still has to run,
    // or the slot would stay taken.
    if (auto service = weakAssets.lock())
      service->DownloadTemporaryResource(remoteUrl, kResourceVersion, {}, succeeded, failed);
    else
      failed(nullptr);
  });
}

void AssetsDownloadManager::OnContentAssetDownloadSucceeded(const std::string& remoteUrl,
                                                            const std::shared_ptr<IAssetFileDownloadRequest>& request) {
  const std::string fileUrl = request ? request->FileUrl() : remoteUrl;
  const std::string localPath = request ? request->DestinationPath() : std::string();
  Log::InfoFormat("[CP] Received asset {0} {1}", fileUrl, localPath);
  std::lock_guard lock(requestLock);
  if (auto found = requests.find(fileUrl); found != requests.end()) {
    // Path and waiting ads are handled under one lock: an ad that asks meanwhile is either in this
    // list or finds localUrl set.
    AssetRequest& assetRequest = *found->second;
    assetRequest.localUrl = localPath;
    for (const std::shared_ptr<AdData>& element : assetRequest.elements) {
      if (!element) continue;
      if (assetRequest.isContent)
        element->SetLocalContentAssetUrl(localPath);
      else
        element->SetLocalHostAssetUrl(localPath);
    }
  } else {
    Log::WarningFormat("[CP] Could not find matching request for url {0}", fileUrl);
  }
  // Given back before the next call, which could otherwise still see the limit reached.
  activeDownloads.fetch_sub(1, std::memory_order_relaxed);
  ProcessNextQueueElement();
}

void AssetsDownloadManager::OnContentAssetDownloadFailed(const std::string& remoteUrl,
                                                         const std::shared_ptr<IAssetFileDownloadRequest>& request) {
  // The waiting ads are not told; their local path stays empty, so the queues go on treating them
  // as not ready.
  activeDownloads.fetch_sub(1, std::memory_order_relaxed);
  Log::ErrorFormat("[CP] Could not download asset {0}", request ? request->FileUrl() : remoteUrl);
  ProcessNextQueueElement();
}

}  // namespace Pellago::CrossPromo

// The one instantiation of the item queue that the system uses, compiled here in full.
template class Pellago::PriorityQueue::SimplePriorityQueue<std::shared_ptr<Pellago::CrossPromo::AssetRequest>>;
