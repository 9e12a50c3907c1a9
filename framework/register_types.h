// Registration of the whole framework with the type registry: the device layer first (see
// platform/register_types.h), then every framework module in the order their own
// registration functions ask for (logging before the first log call, core and JSON, privacy,
// assets, the app-services adapters, cross-promotion). A new framework module adds its call here, and the host
// program and the tests get it without further edits. Call once at start-up; safe to call
// again. Main thread.
#pragma once

namespace Pellago {

void RegisterFrameworkTypes();

}  // namespace Pellago
