// IClickTarget: where the clicks of shown ads go. Made, ordered and asked like the
// impression targets (i_impression_target.h).
//
// Threads: as for IImpressionTarget.
#pragma once

#include <cstdint>

#include "base/task.h"
#include "framework/crosspromo/ad_unit.h"
#include "framework/crosspromo/displayed_ad_info.h"

namespace Pellago::CrossPromo {

class IClickTarget {
 public:
  virtual ~IClickTarget() = default;

  virtual std::int32_t Priority() const = 0;
  virtual void Initialize() = 0;
  virtual void Deinitialize() = 0;
  // True when the click was handled here.
  virtual base::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) = 0;
};

}  // namespace Pellago::CrossPromo
