// The cross-promotion module's type registrations.
#pragma once

namespace Pellago::CrossPromo {

// Registers the ad-unit enumerations and the unit settings classes. Idempotent.
void RegisterCrossPromoTypes();

}  // namespace Pellago::CrossPromo
