// ICrossPromoQueueHost: what the placement queues and their controllers ask of the service
// that owns them: the installed-app filter, the unit settings and the download manager.
//
// The cross-promotion service implements it and hands itself to the controllers it makes;
// the controllers pass it to their queues. Queues keep a reference, not a lookup through
// Core, because they are also scanned off the main thread (an impression reported on a
// plugin thread moves a queue on), where Core must not be asked.
//
// Threads: every operation may be called from any thread. The host outlives the
// controllers and queues it owns.
#pragma once

#include <memory>

#include "framework/crosspromo/ad_filter_args.h"
#include "framework/crosspromo/ad_unit.h"
#include "framework/crosspromo/ad_unit_configuration.h"

namespace Pellago::CrossPromo {

class AssetsDownloadManager;

class ICrossPromoQueueHost {
 public:
  virtual ~ICrossPromoQueueHost() = default;

  // False when the ad must not be offered (its app is installed, or there is no filter).
  virtual bool CanShowAd(const AdFilterArgs& args) = 0;
  // The unit's settings; null when there are none (the service is not configured).
  virtual std::shared_ptr<AdUnitConfiguration> GetAdUnitConfiguration(AdUnit adUnit) = 0;
  // The manager that fetches creatives and host pages; null when there is none.
  virtual std::shared_ptr<CrossPromo::AssetsDownloadManager> AssetsDownloadManager() = 0;
};

}  // namespace Pellago::CrossPromo
