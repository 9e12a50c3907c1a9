// Registers the app-services adapters with the type registry. Call once at start-up, after
// the privacy module's registration.
#pragma once

namespace Pellago::Firebase {

void RegisterAdapterTypes();

}  // namespace Pellago::Firebase
