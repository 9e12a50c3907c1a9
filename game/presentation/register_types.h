// Registration of the game's presentation components (customization screen, tabs, UI
// animation and messages, the inert components) with the type registry, so the game's
// scene and template files can add them and fill their fields. Registers the customization
// model and the tweening package first. Call once at start-up; safe to call again. Main thread.
#pragma once

void RegisterPresentationTypes();
