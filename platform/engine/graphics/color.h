// Color: a colour of four floats r, g, b, a, each nominally in [0, 1] (values outside are
// kept as they are: tints and intensities may exceed the range).
//
// Authored content writes a colour as an array [r, g, b, a] or an object {"r": ..}. A plain
// value; safe anywhere.
#pragma once

namespace engine {

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  constexpr Color() = default;
  constexpr Color(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}

  static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace engine
