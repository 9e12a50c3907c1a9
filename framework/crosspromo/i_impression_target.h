// IImpressionTarget: where the impressions of shown ads go (IClickTarget, its twin for
// clicks, is in i_click_target.h).
//
// The cross-promotion service makes one instance of every registered concrete class of each
// kind when it starts (RegisterImpressionTarget / RegisterClickTarget in register_types.h),
// initializes it, and offers each impression (or click) to its targets by Priority, highest
// first, until one yields true ("handled here"). A target that yields false, or whose task
// fails, passes the event on to the next one; a failure is logged by the service.
//
// Threads: Priority, Initialize and Deinitialize are called on the main thread. Execute* is
// started on the thread that reports the event (the main thread in this system) and may
// complete on any thread; implementations lock what they share between calls.
#pragma once

#include <cstdint>

#include "base/task.h"
#include "framework/crosspromo/ad_unit.h"
#include "framework/crosspromo/displayed_ad_info.h"

namespace Pellago::CrossPromo {

class IImpressionTarget {
 public:
  virtual ~IImpressionTarget() = default;

  virtual std::int32_t Priority() const = 0;
  virtual void Initialize() = 0;
  virtual void Deinitialize() = 0;
  // True when the impression was handled here. The info is taken by value: the task may
  // outlive the caller's copy.
  virtual base::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) = 0;
};

}  // namespace Pellago::CrossPromo
