/*
 * Turns one waterfall into a fresh set of placement queues and answers later calls by looking a
 * queue up by name. SetWaterfallsData builds the queues in a local list, publishes them under the
 * lock, starts their downloads and only then marks the unit available. Lookups copy the shared
 * pointer under that lock and let go of it before the queue does any work.
 */
#include "framework/crosspromo/ad_unit_controller_base.h"

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "framework/core/exceptions.h"
#include "framework/logging/log.h"

namespace Pellago::CrossPromo {

namespace {
std::shared_ptr<AdQueue> Find(const std::vector<std::shared_ptr<AdQueue>>& queues, const std::string& placement) {
  auto found = std::find_if(queues.begin(), queues.end(),
                            [&](const std::shared_ptr<AdQueue>& q) { return q->PlacementId() == placement; });
  return found == queues.end() ? nullptr : *found;
}
}  // namespace

std::shared_ptr<IAd> AdUnitControllerBase::GetAdForPlacement(const std::string& /*placement*/) { return nullptr; }

void AdUnitControllerBase::SetWaterfallsData(const std::vector<WaterfallEntry>& entries) {
  const AdUnit unit = SupportedAdUnit();
  // The doubled braces survive the first formatting as the second one's placeholder.
  Log::InfoFormat(base::Format("[CP] Received waterfalls for {0}. Entries: {{0}}", unit), entries.size());
  {
    // Cleared before the new queues are built: if an entry throws below, the unit is left with
    // none rather than with those of the previous waterfall.
    std::lock_guard lock(placementQueuesLock_);
    placementQueues.clear();
  }

  // Filled before they are shared, so the scans of other threads never see a queue grow.
  std::vector<std::shared_ptr<AdQueue>> queues;
  for (const WaterfallEntry& entry : entries) {
    // Entries for placements A, B, A give two queues: A with the first and third ad, B with the
    // second.
    std::shared_ptr<AdQueue> queue = Find(queues, entry.targetPlacement);
    if (!queue) {
      queue = std::make_shared<AdQueue>(entry.targetPlacement, host_);
      queues.push_back(queue);
    }
    queue->Add(std::make_shared<AdData>(entry));
  }
  {
    std::lock_guard lock(placementQueuesLock_);
    placementQueues = queues;
  }
  Log::InfoFormat("[CP] Finished setting waterfalls data for {0}", unit);

  // Without settings for the unit nothing is fetched ahead.
  const std::shared_ptr<AdUnitConfiguration> configuration = host_.GetAdUnitConfiguration(unit);
  const std::int32_t adsDownloadedInAdvance = configuration ? configuration->adsDownloadedInAdvance : 0;
  for (const std::shared_ptr<AdQueue>& queue : queues) queue->StartDownloadingAssets(adsDownloadedInAdvance);

  // Not set back to false afterwards, so a later waterfall swaps the queues while the unit stays
  // available.
  isAvailable_.store(true, std::memory_order_release);
}

bool AdUnitControllerBase::IsAdAvailableForPlacement(const std::string& placement) {
  if (!IsAvailable()) return false;
  std::shared_ptr<AdQueue> queue = GetPlacementQueue(placement);
  // An ad without a creative address does not count. One without a host address does, but an ad
  // that has one must still pass HostAssetReady.
  return queue && queue->GetNextReadyQueueElement(/*requireHostContent=*/false, /*requireAssetContent=*/true);
}

void AdUnitControllerBase::AdvanceQueue(const std::string& placement) {
  if (placement.empty()) {
    Exceptions::Throw(ArgumentNullException("placement"));
    return;
  }
  if (std::shared_ptr<AdQueue> queue = GetPlacementQueue(placement)) queue->Advance();
}

std::shared_ptr<AdQueue> AdUnitControllerBase::GetPlacementQueue(const std::string& placement) const {
  std::lock_guard lock(placementQueuesLock_);
  return Find(placementQueues, placement);
}

std::vector<std::shared_ptr<AdQueue>> AdUnitControllerBase::PlacementQueues() const {
  std::lock_guard lock(placementQueuesLock_);
  return placementQueues;
}

}  // namespace Pellago::CrossPromo
