// Light: a light source the renderer shades lit materials with.
//
// A directional light shines along its object's forward (+z) from infinitely far; a point
// light shines from its object's position, fading to nothing at `range`. Colour times
// intensity is what it adds to a surface facing it. Spot lights are drawn as point lights.
// Enabled lights on active objects count, the first few of them (the renderer says how many)
// in hierarchy order.
//
// A light is data: nothing here draws. Main thread only.
#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/graphics/color.h"

namespace engine {

// The values of the engines that mobile games are written for.
enum class LightType { Spot = 0, Directional = 1, Point = 2 };

class Light final : public Cloneable<Light, Behaviour> {
 public:
  LightType type = LightType::Directional;
  Color color = Color::white();
  float intensity = 1.0f;
  float range = 10.0f;
};

}  // namespace engine
