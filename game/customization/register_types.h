// Registration of the customization model with the type registry: its enumerations, the
// data assets (items, character descriptions, mesh assets) and the scene components
// (catalogue, load list, fighter, rewards manager, the texture generators' base), so that
// content files can name them and fill their fields. Registers the engine's types first.
// Call once at start-up; safe to call again. Main thread.
#pragma once

void RegisterCustomizationTypes();
