// Random: xoshiro128** seeded through splitmix64.
#include "platform/engine/random.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace engine {

namespace {

struct Generator {
  std::uint32_t s[4];

  // Each word takes bits 16 to 47 of one splitmix64 output, so even neighbouring seeds give
  // unrelated states.
  void Seed(std::uint64_t seed) {
    for (auto& word : s) {
      seed += 0x9E3779B97F4A7C15ull;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      word = static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
    }
    if ((s[0] | s[1] | s[2] | s[3]) == 0) s[0] = 1;  // the all-zero state is a fixed point
  }

  // k must stay within 1 to 31, since k = 0 would shift by 32, which is undefined.
  static std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

  // The result and t are both taken from the old s[1], so they must be computed before the xor
  // steps change it.
  std::uint32_t Next() {
    std::uint32_t result = Rotl(s[1] * 5, 7) * 9;
    std::uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
  }
};

// The first call seeds from the random device, even when that call comes from InitState, which
// then overwrites the state.
Generator& TheGenerator() {
  static Generator g = [] {
    Generator fresh{};
    std::random_device device;
    fresh.Seed((std::uint64_t{device()} << 32) | device());
    return fresh;
  }();
  return g;
}

}  // namespace

namespace detail {

float UnitFromBits(std::uint32_t bits) {
  constexpr float kSteps = 16777215.0f;  // 2^24 - 1: every step is exact in a float
  return static_cast<float>(bits >> 8) / kSteps;
}

float RangeFromUnit(float minInclusive, float maxInclusive, float unit) {
  // Returned directly because the sum below can round to something other than maxInclusive.
  if (unit >= 1.0f) return maxInclusive;
  float r = minInclusive + (maxInclusive - minInclusive) * unit;
  // Sorted because std::clamp needs lo <= hi; reversed bounds therefore work, as 5, 1 at unit 0.25
  // gives 4.
  float lo = std::min(minInclusive, maxInclusive);
  float hi = std::max(minInclusive, maxInclusive);
  return std::clamp(r, lo, hi);
}

}  // namespace detail

// Going through uint32 avoids sign extension: seed -1 becomes 0x00000000FFFFFFFF.
void Random::InitState(int seed) { TheGenerator().Seed(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed))); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Subtracting in 64 bits avoids int overflow; the widest span, INT_MIN to INT_MAX, is 4294967295
  // and still fits.
  std::uint32_t span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Lemire's multiply-and-reject: unbiased for every span.
  std::uint64_t m = std::uint64_t{TheGenerator().Next()} * span;
  auto low = static_cast<std::uint32_t>(m);
  if (low < span) {
    // This is 2^32 mod span, the number of low values to reject. For span 6 it is 4, so low values
    // 0 to 3 draw again. It is below span, so the outer test skips the division in most draws.
    std::uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      m = std::uint64_t{TheGenerator().Next()} * span;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(m >> 32));
}

float Random::Range(float minInclusive, float maxInclusive) {
  return detail::RangeFromUnit(minInclusive, maxInclusive, value());
}

float Random::value() { return detail::UnitFromBits(TheGenerator().Next()); }

std::uint32_t Random::Bits() { return TheGenerator().Next(); }

std::string Random::NewGuid() {
  // Braced initialisers run left to right, which keeps the word order fixed for a given seed.
  std::uint32_t words[4] = {Bits(), Bits(), Bits(), Bits()};
  words[1] = (words[1] & 0xFFFF0FFFu) | 0x00004000u;  // version 4
  words[2] = (words[2] & 0x3FFFFFFFu) | 0x80000000u;  // variant 1
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%04x%08x", static_cast<unsigned>(words[0]),
                static_cast<unsigned>(words[1] >> 16), static_cast<unsigned>(words[1] & 0xFFFF),
                static_cast<unsigned>(words[2] >> 16), static_cast<unsigned>(words[2] & 0xFFFF),
                static_cast<unsigned>(words[3]));
  return text;
}

}  // namespace engine
