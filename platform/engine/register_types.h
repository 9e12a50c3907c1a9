// Registration of the host engine's own types with the type registry (see
// base/type_registry.h): the value types content files write (Color), the base of data
// assets (ScriptableObject) and the handles to engine objects that content can fill
// (Ref<GameObject>, Ref<Transform>). Call once at start-up, after base::RegisterBaseTypes
// and before the game's registration; safe to call again. Main thread.
#pragma once

namespace engine {

void RegisterEngineTypes();

}  // namespace engine
