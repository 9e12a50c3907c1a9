// Random: the process-wide pseudo-random generator of game code.
//
// InitState(seed) makes every later draw reproducible. Without it the generator starts from
// an unpredictable seed. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

class Random {
 public:
  static void InitState(int seed);
  // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // A float in [minInclusive, maxInclusive]: both ends can come up.
  static float Range(float minInclusive, float maxInclusive);
  // A float in [0, 1], both ends included.
  static float value();
  // 32 uniformly random bits.
  static std::uint32_t Bits();
  // A new random (version 4) GUID in its 36-character hyphenated lower-case form; from this
  // generator, so a seeded run makes the same identifiers.
  static std::string NewGuid();
};

namespace detail {
// How 32 random bits become a unit float: 24 bits over 2^24 - 1 steps, so that 0 and 1
// are both reachable.
float UnitFromBits(std::uint32_t bits);
// The float range step on a unit value, kept within [min, max] against rounding.
float RangeFromUnit(float minInclusive, float maxInclusive, float unit);
}  // namespace detail

}  // namespace engine
