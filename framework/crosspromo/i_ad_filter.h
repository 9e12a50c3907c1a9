// IAdFilter: decides whether an ad may be offered at all (the device filter rejects ads for
// apps that are already installed).
//
// Threads: CanShowAd is asked by the placement queues on whatever thread scans them (the
// main thread, a download completion, a plugin callback that reports an impression), so
// implementations answer from any thread.
#pragma once

#include "framework/crosspromo/ad_filter_args.h"

namespace Pellago::CrossPromo {

class IAdFilter {
 public:
  virtual ~IAdFilter() = default;

  virtual void Initialize() = 0;
  virtual void Deinitialize() = 0;
  virtual bool CanShowAd(const AdFilterArgs& args) = 0;
};

}  // namespace Pellago::CrossPromo
