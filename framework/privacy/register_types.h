// Registers the privacy module's classes (services, settings nodes, consent views and
// stores, the identifier-status provider) with the type registry. Call once at start-up,
// after the framework core's registration.
#pragma once

namespace Pellago::Privacy {

void RegisterPrivacyTypes();

}  // namespace Pellago::Privacy
