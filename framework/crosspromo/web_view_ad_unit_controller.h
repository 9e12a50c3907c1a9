// WebViewAdUnitController<Self, Ad>: what the interstitial, rewarded and banner controllers
// share. Each hands out ads whose queued files (host page and creative) are on disk, each
// under a new identifier, and keeps them by identifier until the plugin reports them
// closed, so that the plugin's events, which name only the identifier, find their ad.
//
// The plugin's listener reaches its controller through one shared reference per
// controller class (SharedController), set by Initialize and cleared by Deinitialize: the
// service's start and stop bound the window in which plugin events are handled.
//
// Threads: GetAdForPlacement, Initialize and Deinitialize on the main thread; the ad map is
// locked, as the availability queries of the base run anywhere.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/crosspromo/ad_unit_controller_base.h"
#include "framework/crosspromo/displayed_ad_info.h"
#include "platform/engine/random.h"

namespace Pellago::CrossPromo {

template <class Self, class Ad>
class WebViewAdUnitController : public AdUnitControllerBase, public std::enable_shared_from_this<Self> {
 public:
  using AdUnitControllerBase::AdUnitControllerBase;

  void Initialize() override {
    std::lock_guard lock(sharedLock_);
    controller_ = this->weak_from_this();
  }
  void Deinitialize() override {
    std::lock_guard lock(sharedLock_);
    if (controller_.lock().get() == this) controller_.reset();
  }

  std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override {
    if (!IsAvailable()) return nullptr;
    std::shared_ptr<AdQueue> queue = GetPlacementQueue(placement);
    if (!queue) return nullptr;
    std::shared_ptr<AdData> element =
        queue->GetNextReadyQueueElement(/*requireHostContent=*/true, /*requireAssetContent=*/true);
    if (!element) return nullptr;
    std::string identifier = engine::Random::NewGuid();
    auto ad = std::make_shared<Ad>(identifier, element->LocalHostAssetUrl(), element->LocalContentAssetUrl(),
                                   DisplayedAdInfo(*element, placement));
    std::lock_guard lock(adsLock_);
    activeAds_[std::move(identifier)] = ad;
    return ad;
  }

  // The ad handed out under `adId`, or null.
  std::shared_ptr<Ad> FindAd(const std::string& adId) const {
    std::lock_guard lock(adsLock_);
    auto found = activeAds_.find(adId);
    return found == activeAds_.end() ? nullptr : found->second;
  }
  void RemoveAd(const std::string& adId) {
    std::lock_guard lock(adsLock_);
    activeAds_.erase(adId);
  }
  std::vector<std::string> ActiveAdIds() const {
    std::lock_guard lock(adsLock_);
    std::vector<std::string> ids;
    for (const auto& [id, ad] : activeAds_) ids.push_back(id);
    return ids;
  }

  // The live controller of this class, or null outside the service's start and stop.
  static std::shared_ptr<Self> SharedController() {
    std::lock_guard lock(sharedLock_);
    return controller_.lock();
  }

 private:
  static inline std::mutex sharedLock_;
  static inline std::weak_ptr<Self> controller_;
  mutable std::mutex adsLock_;
  std::map<std::string, std::shared_ptr<Ad>> activeAds_;
};

}  // namespace Pellago::CrossPromo
