// The kinds of cross-promotion ad, and what an embedded square does after a click.
//
// Both are registered enumerations (register_types.cpp), so they read as their member
// names in log lines and configuration.
#pragma once

#include <cstdint>

namespace Pellago::CrossPromo {

enum class AdUnit : std::int32_t {
  EmbeddedSquare = 0,
  Banner = 1,
  Interstitial = 2,
  Rewarded = 3,
};

enum class EmbeddedSquareBehaviourOnClick : std::int32_t {
  DoNothing = 0,
  ShowNextVideo = 1,
  Hide = 2,
};

}  // namespace Pellago::CrossPromo
