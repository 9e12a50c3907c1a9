// Registration of the appearance builder's and the texture generators' components with the
// type registry (called by RegisterCustomizationTypes), and the switch that makes fighters
// build themselves with CharacterCustomizer.
#pragma once

namespace base {
class TypeRegistry;
}

void RegisterAppearanceTypes(base::TypeRegistry& registry);

// Makes every fighter that starts from now on build its appearance with a
// CharacterCustomizer (the host program calls it once at start-up).
void InstallAppearanceBuilder();
