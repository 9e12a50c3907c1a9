// Registers the assets module's classes (the service interface, its settings) with the type
// registry. Call once at start-up, after the framework core's registration.
#pragma once

namespace Pellago::Assets {

void RegisterAssetsTypes();

}  // namespace Pellago::Assets
