// CrossPromoConfigNode: the cross-promotion service's settings, the "CrossPromo" node of
// the configuration document.
//
//   "CrossPromo": {
//     "waterfallsSource": "Pellago.CrossPromo.Tavik.TavikWaterfallSource",
//     "interstitialConfiguration": {"defaultPlacementIdentifier": "default", "adsDownloadedInAdvance": 1},
//     "embeddedSquareConfiguration": {"behaviourOnClick": 1},
//     "maximumConcurrentDownloads": 3
//   }
//
// `waterfallsSource` is the full registered name of the class that fills the queues (see
// i_waterfalls_source.h); the service does not start without one. Settings the text leaves
// out keep the defaults below.
//
// Threads: read once on the main thread when the service starts; plain data afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/config/config_node.h"
#include "framework/crosspromo/ad_unit_configuration.h"

namespace Pellago::CrossPromo {

class CrossPromoConfigNode : public ConfigNode {
 public:
  static constexpr const char* ConfigNodeKey = "CrossPromo";
  static constexpr const char* ConfigKey = ConfigNodeKey;
  // Read by nothing on this platform; kept so that a shared configuration reads the same.
  static constexpr const char* DefaultIosSchemaTranslationUrl =
      "https://cdn.ostrevan.com/crosspromo/ios_schema_translation.csv";

  std::string Key() const override { return ConfigNodeKey; }

  std::string waterfallsSource;
  EmbeddedSquareAdUnitConfiguration embeddedSquareConfiguration;
  BannerAdUnitConfiguration bannerConfiguration;
  InterstitialConfiguration interstitialConfiguration;
  RewardedConfiguration rewardedConfiguration;
  std::string iosSchemaTranslationUrl = DefaultIosSchemaTranslationUrl;
  std::int32_t maximumConcurrentDownloads = 3;
};

}  // namespace Pellago::CrossPromo
