// Test doubles for the cross-promotion queues and downloads: an assets service whose
// temporary-resource downloads the test finishes by hand (or at once, as a cached file, or
// on worker threads), a host with a scriptable installed-app filter and unit settings, and
// a controller of one unit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/assets/i_assets_service.h"
#include "framework/core/thread_utility.h"
#include "framework/crosspromo/ad_unit_controller_base.h"
#include "framework/crosspromo/assets_download_manager.h"
#include "framework/crosspromo/i_cross_promo_queue_host.h"

namespace crosspromo_test {

using namespace Pellago::Assets;
using namespace Pellago::CrossPromo;

// A request that is finished from the moment it is built. Its success is derived from the
// destination: a path means success, an empty string means failure, which is how Finish reports a
// failed transfer.
class FakeFileRequest : public IAssetFileDownloadRequest {
 public:
  FakeFileRequest(std::string url, std::string destination) : url_(std::move(url)), destination_(std::move(destination)) {}
  bool IsDone() const override { return true; }
  bool IsSuccessful() const override { return !destination_.empty(); }
  // Stays 0 after a failure too, just as the error text stays empty, so the outcome shows only in
  // IsSuccessful and in which callback is run.
  int StatusCode() const override { return 0; }
  std::string Error() const override { return {}; }
  std::string DestinationPath() const override { return destination_; }
  std::string FileUrl() const override { return url_; }
  std::string DownloadedFileLocation() const override { return destination_; }
  void StartDownload(ProgressCallback, DownloadRequestCallback, DownloadRequestCallback) override {}
  void CancelDownload() override {}
  void Finalize(bool) override {}

 private:
  std::string url_;
  std::string destination_;
};

// The local path the fake stores an address under.
inline std::string CachedPath(const std::string& url) { return "/cache/Temp/" + std::to_string(std::hash<std::string>{}(url)); }

// Temporary-resource downloads that wait for the test: Succeed / Fail finish the oldest
// running transfer of an address. Addresses marked cached succeed before the call returns.
// With completeOnWorkerThreads, every transfer is finished on a thread of its own.
class FakeAssetsService : public IAssetsService {
 public:
  // One record per DownloadTemporaryResource call, made before the cache is looked up, so
  // downloads that succeed at once are listed as well.
  struct Call {
    std::string url;
    std::uint32_t version;
    bool onMainThread;
  };

  // Workers use this object, and destroying a thread that has not been joined ends the program, so
  // they are joined before the members go.
  ~FakeAssetsService() override { JoinWorkers(); }

  // Affects later calls only; a transfer of this address that is already running still waits for
  // Succeed or Fail.
  void MarkCached(const std::string& url) {
    std::lock_guard lock(mutex_);
    cached_.insert(url);
  }
  void SetCompleteOnWorkerThreads(bool value) { completeOnWorkerThreads_ = value; }
  // For a success reported under another address than the one asked for.
  void ReportUrlAs(const std::string& asked, const std::string& reported) {
    std::lock_guard lock(mutex_);
    reportedUrls_[asked] = reported;
  }

  void DownloadTemporaryResource(const std::string& url, std::uint32_t resourceVersion, ProgressCallback,
                                 DownloadRequestCallback succeeded, DownloadRequestCallback failed) override {
    bool cached;
    {
      std::lock_guard lock(mutex_);
      // The thread is noted here, on the caller's side, so a test can check that downloads are
      // started from the main thread.
      calls_.push_back({url, resourceVersion, Pellago::Utility::ThreadUtility::IsMainThread()});
      cached = cached_.contains(url);
      if (!cached) {
        running_.push_back({url, std::move(succeeded), std::move(failed)});
        // The peak can only rise when a transfer is added, so this is the one place that updates
        // it. Cached addresses never enter the list and do not count towards a limit on parallel
        // downloads.
        maxRunning_ = std::max(maxRunning_, running_.size());
      }
    }
    if (cached) {
      // Called after the lock is released, because the receiver may start its next download from
      // inside the callback and would then block on this non-recursive mutex.
      succeeded(std::make_shared<FakeFileRequest>(url, CachedPath(url)));
      return;
    }
    if (completeOnWorkerThreads_) {
      std::lock_guard lock(mutex_);
      // The address is captured by value, since the caller's string may be gone when the thread
      // runs. The thread finishes the oldest transfer of that address, which need not be the one
      // that started it.
      workers_.emplace_back([this, url] { Succeed(url); });
    }
  }

  // Finishes the oldest running transfer of `url`; false when there is none.
  bool Succeed(const std::string& url) { return Finish(url, true); }
  bool Fail(const std::string& url) { return Finish(url, false); }

  // Hands out a copy made under the lock, so the caller can walk through it while workers go on
  // adding calls.
  std::vector<Call> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<std::string> CalledUrls() const {
    std::vector<std::string> urls;
    // Calls takes the lock itself; holding it here too would lock the same mutex twice on one
    // thread.
    for (const Call& call : Calls()) urls.push_back(call.url);
    return urls;
  }
  // Lists the transfers in the order they were started, with an address appearing twice if it is
  // being fetched twice.
  std::vector<std::string> RunningUrls() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> urls;
    for (const Running& r : running_) urls.push_back(r.url);
    return urls;
  }
  std::size_t MaxRunning() const {
    std::lock_guard lock(mutex_);
    return maxRunning_;
  }
  // Joins in rounds, since the callback of a worker may start a further download and with it a new
  // worker. If two workers start one more between them, the second round joins that one and the
  // third finds none and returns.
  void JoinWorkers() {
    for (;;) {
      std::vector<std::thread> workers;
      {
        std::lock_guard lock(mutex_);
        // The threads are moved out so that joining happens without the lock, which a worker needs
        // in Finish; joining while holding it would never end.
        workers.swap(workers_);
      }
      if (workers.empty()) return;
      for (std::thread& t : workers) t.join();
    }
  }

  // The rest of the service is not used by the download manager.
  bool IsInitialized() const override { return true; }
  void Initialize() override {}
  void Deinitialize() override {}
  void AddDefaultVariant(const std::string&) override {}
  std::vector<std::string> GetDefaultVariants() const override { return {}; }
  bool IsTemporaryResourceUpToDate(const std::string&, std::uint32_t) override { return false; }
  std::string GetCachedTemporaryResourcePath(const std::string&) override { return {}; }
  void DeleteTemporaryResource(const std::string&) override {}
  std::shared_ptr<ITextureRequest> LoadTemporaryTexture(const std::string&, std::uint32_t, TextureRequestCallback,
                                                        TextureRequestCallback) override {
    return nullptr;
  }
  std::shared_ptr<IBundleRequest> LoadTemporaryBundle(const std::string&, std::uint32_t, BundleRequestCallback,
                                                      BundleRequestCallback) override {
    return nullptr;
  }
  bool IsVariantUpToDate(AssetsResource&, const VariantName&) override { return false; }
  std::string GetCachedVariantPath(AssetsResource&, const VariantName&) override { return {}; }
  void DeleteCachedVariant(AssetsResource&, const VariantName&) override {}
  void DownloadVariant(AssetsResource&, const VariantName&, ProgressCallback, DownloadRequestCallback,
                       DownloadRequestCallback) override {}
  bool IsDownloadingVariant(AssetsResource&, const VariantName&) override { return false; }
  std::shared_ptr<IAssetRequest> GetVariantDownloadRequest(AssetsResource&, const VariantName&) override {
    return nullptr;
  }
  void CancelVariantDownload(AssetsResource&, const VariantName&) override {}
  std::shared_ptr<ITextureRequest> LoadVariantTexture(AssetsResource&, const VariantName&, TextureRequestCallback,
                                                      TextureRequestCallback) override {
    return nullptr;
  }
  std::shared_ptr<IBundleRequest> LoadVariantBundle(AssetsResource&, const VariantName&, BundleRequestCallback,
                                                    BundleRequestCallback) override {
    return nullptr;
  }

 private:
  // A transfer waiting for its end, of whose two callbacks just one will run. Progress is not
  // kept, so none is reported.
  struct Running {
    std::string url;
    DownloadRequestCallback succeeded;
    DownloadRequestCallback failed;
  };

  // Removes the transfer before reporting it, so its callback runs once. With two transfers of one
  // address running, Succeed and then Fail end the first well and the second badly, and a third
  // call returns false.
  bool Finish(const std::string& url, bool success) {
    Running transfer;
    std::string reported = url;
    {
      std::lock_guard lock(mutex_);
      auto found = std::find_if(running_.begin(), running_.end(), [&](const Running& r) { return r.url == url; });
      if (found == running_.end()) return false;
      transfer = std::move(*found);
      running_.erase(found);
      if (auto r = reportedUrls_.find(url); r != reportedUrls_.end()) reported = r->second;
    }
    // The path always follows the address asked for, even if another is reported: asked for a and
    // reported as b, the request names b as its address but points to the file of a.
    auto request = std::make_shared<FakeFileRequest>(reported, success ? CachedPath(url) : std::string());
    if (success)
      transfer.succeeded(request);
    else
      transfer.failed(request);
    return true;
  }

  // Guards the containers and the peak below. The worker switch is atomic instead, because it is
  // read after the lock has been released.
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::vector<Running> running_;
  std::set<std::string> cached_;
  std::map<std::string, std::string> reportedUrls_;
  std::size_t maxRunning_ = 0;
  std::atomic<bool> completeOnWorkerThreads_{false};
  std::vector<std::thread> workers_;
};

// The service side of the queues: a filter that rejects installed apps, settings per unit
// and the download manager.
class FakeHost : public ICrossPromoQueueHost {
 public:
  explicit FakeHost(std::shared_ptr<Pellago::CrossPromo::AssetsDownloadManager> downloads)
      : downloads_(std::move(downloads)) {
    // Only these two units have settings from the start; for the others GetAdUnitConfiguration
    // returns null.
    configurations_[AdUnit::Interstitial] = std::make_shared<InterstitialConfiguration>();
    configurations_[AdUnit::EmbeddedSquare] = std::make_shared<EmbeddedSquareAdUnitConfiguration>();
  }

  void Install(const std::string& bundleId) {
    std::lock_guard lock(mutex_);
    installed_.insert(bundleId);
  }
  // Changes the settings object in place, so whoever already holds the pointer from
  // GetAdUnitConfiguration sees the new count without asking again.
  void SetAdsDownloadedInAdvance(AdUnit unit, std::int32_t count) {
    std::lock_guard lock(mutex_);
    configurations_[unit]->adsDownloadedInAdvance = count;
  }
  // Later lookups of the unit return null, while a pointer handed out earlier keeps its settings
  // alive.
  void RemoveConfiguration(AdUnit unit) {
    std::lock_guard lock(mutex_);
    configurations_.erase(unit);
  }
  std::vector<AdFilterArgs> FilterCalls() const {
    std::lock_guard lock(mutex_);
    return filterCalls_;
  }

  // Notes each question whatever the answer, so a test can check which apps were asked about, how
  // often and in which order. An app is rejected only if its bundle identifier matches an
  // installed one exactly.
  bool CanShowAd(const AdFilterArgs& args) override {
    std::lock_guard lock(mutex_);
    filterCalls_.push_back(args);
    return !installed_.contains(args.bundleId);
  }
  std::shared_ptr<AdUnitConfiguration> GetAdUnitConfiguration(AdUnit adUnit) override {
    std::lock_guard lock(mutex_);
    auto found = configurations_.find(adUnit);
    return found == configurations_.end() ? nullptr : found->second;
  }
  // The type is written with its namespace because the method has the same name and hides the
  // class inside this scope.
  std::shared_ptr<Pellago::CrossPromo::AssetsDownloadManager> AssetsDownloadManager() override { return downloads_; }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<Pellago::CrossPromo::AssetsDownloadManager> downloads_;
  std::set<std::string> installed_;
  std::map<AdUnit, std::shared_ptr<AdUnitConfiguration>> configurations_;
  std::vector<AdFilterArgs> filterCalls_;
};

// Adds nothing to the base class but the unit it answers for, so a test that uses it exercises the
// base's own queue handling.
class TestController : public AdUnitControllerBase {
 public:
  TestController(ICrossPromoQueueHost& host, AdUnit unit) : AdUnitControllerBase(host), unit_(unit) {}
  AdUnit SupportedAdUnit() const override { return unit_; }

 private:
  AdUnit unit_;
};

// An entry of app `app` for `placement`, with a creative and (unless `hostUrl` is empty) a
// host page.
inline WaterfallEntry Entry(const std::string& app, const std::string& placement = "main",
                            const std::string& hostUrl = "https://cdn.test/host.html") {
  WaterfallEntry entry;
  entry.internalId = "com.test." + app;
  entry.targetPlacement = placement;
  // Unlike the video, the default host page is the same address for every app, so several entries
  // ask for one shared page.
  entry.hostAssetUrl = hostUrl;
  entry.contentAssetsUrl = {{"video", "https://cdn.test/" + app + ".mp4"}};
  entry.displayName = "App " + app;
  // The creative is identified by its video address, so app "a" gets com.test.a as its identifier
  // and the address of a.mp4 in both other places.
  entry.creationId = "https://cdn.test/" + app + ".mp4";
  entry.mediaType = "game";
  return entry;
}

// Has to build the same address as Entry does. If the two drifted apart, a check that a video was
// never requested would pass without testing anything.
inline std::string Video(const std::string& app) { return "https://cdn.test/" + app + ".mp4"; }

}  // namespace crosspromo_test
