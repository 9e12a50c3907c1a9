// Color32: one RGBA8 pixel, straight (not premultiplied) alpha, the form every engine
// texture stores and every image file carries.
//
// The struct is four bytes in memory order r, g, b, a and aligned like a 32-bit word, so a
// pixel row can be handed to pixel libraries that read 32-bit pixels (on a little-endian
// machine the word is 0xAABBGGRR).
#pragma once

#include <cstdint>

namespace engine {

struct alignas(4) Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  constexpr Color32() = default;
  constexpr Color32(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
      : r(red), g(green), b(blue), a(alpha) {}

  friend constexpr bool operator==(Color32, Color32) = default;
};

static_assert(sizeof(Color32) == 4 && alignof(Color32) == 4);

}  // namespace engine
