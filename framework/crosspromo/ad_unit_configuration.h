// The settings of one ad unit, read from the "CrossPromo" configuration node.
//
// The placement queues read `adsDownloadedInAdvance` when they are filled; callers that
// name no placement use `defaultPlacementIdentifier`. The four unit classes exist so that
// the configuration node holds one object per unit; only the embedded square adds a field.
// Registered with their fields (register_types.cpp), base fields after the unit's own.
//
// Threads: plain data, read on any thread once the configuration is loaded.
#pragma once

#include <cstdint>
#include <string>

#include "framework/crosspromo/ad_unit.h"

namespace Pellago::CrossPromo {

class AdUnitConfiguration {
 public:
  AdUnitConfiguration() = default;
  virtual ~AdUnitConfiguration() = default;

  std::string defaultPlacementIdentifier = "default";
  std::int32_t adsDownloadedInAdvance = 1;
};

class BannerAdUnitConfiguration : public AdUnitConfiguration {};
class InterstitialConfiguration : public AdUnitConfiguration {};
class RewardedConfiguration : public AdUnitConfiguration {};

class EmbeddedSquareAdUnitConfiguration : public AdUnitConfiguration {
 public:
  // Squares play one video after another, so two are fetched ahead.
  EmbeddedSquareAdUnitConfiguration() { adsDownloadedInAdvance = 2; }

  EmbeddedSquareBehaviourOnClick behaviourOnClick = EmbeddedSquareBehaviourOnClick::ShowNextVideo;
};

}  // namespace Pellago::CrossPromo
