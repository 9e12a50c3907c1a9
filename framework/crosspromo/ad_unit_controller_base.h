// AdUnitControllerBase: the common part of the ad-unit controllers. It keeps one AdQueue
// per placement, fills them from the waterfall, answers availability and moves a queue on
// after an impression.
//
//   class InterstitialController : public AdUnitControllerBase {
//    public:
//     using AdUnitControllerBase::AdUnitControllerBase;
//     AdUnit SupportedAdUnit() const override { return AdUnit::Interstitial; }
//     std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override {
//       if (!IsAvailable()) return nullptr;
//       auto queue = GetPlacementQueue(placement);
//       auto ad = queue ? queue->GetNextReadyQueueElement(true, true) : nullptr;
//       ...
//     }
//   };
//
// A controller is unavailable until its first waterfall; every SetWaterfallsData replaces
// all of its queues with new ones (new cursors and notes). Availability does not need a host
// document; the controllers that show one ask their queue for it themselves.
//
// Threads: any. The queues are kept behind a lock of the controller's own, held only to
// find or replace them and never while a queue works, so it sits outside the lock order of
// the queues and the download manager. A queue handed out stays valid while it is used,
// even if a new waterfall replaces it meanwhile.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/crosspromo/ad_queue.h"
#include "framework/crosspromo/ad_unit.h"
#include "framework/crosspromo/i_ad_unit_controller.h"
#include "framework/crosspromo/i_cross_promo_queue_host.h"

namespace Pellago::CrossPromo {

class AdUnitControllerBase : public IAdUnitController {
 public:
  // `host` owns the controller and outlives it.
  explicit AdUnitControllerBase(ICrossPromoQueueHost& host) : host_(host) {}
  AdUnitControllerBase(const AdUnitControllerBase&) = delete;
  AdUnitControllerBase& operator=(const AdUnitControllerBase&) = delete;

  virtual AdUnit SupportedAdUnit() const = 0;

  bool IsAvailable() const override { return isAvailable_.load(std::memory_order_acquire); }
  void Initialize() override {}
  void Deinitialize() override {}
  std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;
  // Throws KeyNotFoundException when an entry has no "video" creative; the unit then has
  // no queues.
  void SetWaterfallsData(const std::vector<WaterfallEntry>& entries) override;
  bool IsAdAvailableForPlacement(const std::string& placement) override;
  // An empty placement is reported through Exceptions::Throw as a missing argument; a
  // placement without a queue does nothing.
  void AdvanceQueue(const std::string& placement) override;

  // The placement's queue, or null.
  std::shared_ptr<AdQueue> GetPlacementQueue(const std::string& placement) const;
  // Every queue, in the order the waterfall first named its placement.
  std::vector<std::shared_ptr<AdQueue>> PlacementQueues() const;

 protected:
  ICrossPromoQueueHost& Host() const { return host_; }

 private:
  ICrossPromoQueueHost& host_;
  mutable std::mutex placementQueuesLock_;
  // Few placements per unit: a list in first-seen order, searched by name, keeps the
  // prewarm order the waterfall's.
  std::vector<std::shared_ptr<AdQueue>> placementQueues;
  std::atomic<bool> isAvailable_{false};
};

}  // namespace Pellago::CrossPromo
