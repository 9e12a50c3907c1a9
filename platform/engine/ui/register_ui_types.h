// Registration of the engine's UI components (rectangles, images, text, buttons, canvas
// groups, layout containers, the event system) with the type registry, so scene and
// template files can add them and fill their fields. Called by engine::RegisterEngineTypes;
// safe to call again. Main thread.
#pragma once

namespace engine {

void RegisterUITypes();

}  // namespace engine
