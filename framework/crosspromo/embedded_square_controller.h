// EmbeddedSquareController: the embedded-square unit's controller. Squares need no host
// page; each request makes a new square for the placement's ready creative, which the
// controller does not keep (the square's caller owns it).
//
// Threads: main thread, apart from the base's queries.
#pragma once

#include "framework/crosspromo/ad_unit_controller_base.h"

namespace Pellago::CrossPromo {

class EmbeddedSquareController : public AdUnitControllerBase {
 public:
  using AdUnitControllerBase::AdUnitControllerBase;
  AdUnit SupportedAdUnit() const override { return AdUnit::EmbeddedSquare; }
  std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;
};

}  // namespace Pellago::CrossPromo
