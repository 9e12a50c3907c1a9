// The queue-server client's type registrations: its settings node, the wire documents,
// the waterfall source and the impression target (which the cross-promotion service then
// finds through the registry).
#pragma once

namespace Pellago::CrossPromo::Tavik {

// Idempotent. Call after the cross-promotion module's RegisterCrossPromoTypes.
void RegisterTavikTypes();

}  // namespace Pellago::CrossPromo::Tavik
