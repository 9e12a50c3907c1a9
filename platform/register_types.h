// Registration of everything the device layer brings with the type registry: the base
// layer's types, then the engine's (graphics and UI included), the state-machine package's and
// the tweening package's.
// The layers above call this first from their own registration function; a package that
// gains registered types adds its call here. Call once at start-up; safe to call again.
// Main thread.
#pragma once

namespace platform {

void RegisterPlatformTypes();

}  // namespace platform
