// IAdUnitController: the ads of one ad unit, one queue per placement.
//
// A waterfall source fills the controller (SetWaterfallsData); callers ask for availability
// and ads by placement; an impression moves the placement's queue on (AdvanceQueue).
//
// Threads: any. The waterfall may arrive on a worker thread, availability is asked on the
// main thread and impressions may be reported on a plugin's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/crosspromo/i_ad.h"
#include "framework/crosspromo/waterfall_entry.h"

namespace Pellago::CrossPromo {

class IAdUnitController {
 public:
  virtual ~IAdUnitController() = default;

  virtual bool IsAvailable() const = 0;
  virtual void Initialize() = 0;
  virtual void Deinitialize() = 0;
  // A new ad object for the placement's next ready ad, or null.
  virtual std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) = 0;
  virtual void SetWaterfallsData(const std::vector<WaterfallEntry>& entries) = 0;
  virtual bool IsAdAvailableForPlacement(const std::string& placement) = 0;
  virtual void AdvanceQueue(const std::string& placement) = 0;
};

}  // namespace Pellago::CrossPromo
