// The cross-promotion module's type registrations.
#include "framework/crosspromo/register_types.h"

#include "base/type_registry.h"
#include "framework/core/config/config_node.h"
#include "framework/crosspromo/ad_unit.h"
#include "framework/crosspromo/ad_unit_configuration.h"
#include "framework/crosspromo/cross_promo_config_node.h"
#include "framework/crosspromo/empty_waterfalls_source.h"

namespace Pellago::CrossPromo {

void RegisterCrossPromoTypes() {
  base::TypeRegistry& reg = base::TypeRegistry::Instance();
  constexpr const char* kModule = "Pellago.CrossPromo";
  if (!reg.MarkModuleRegistered(kModule)) return;

  reg.Enum<AdUnit>("Pellago.CrossPromo.AdUnit",
                   {{"EmbeddedSquare", 0}, {"Banner", 1}, {"Interstitial", 2}, {"Rewarded", 3}},
                   /*isFlags=*/false, kModule);
  reg.Enum<EmbeddedSquareBehaviourOnClick>("Pellago.CrossPromo.EmbeddedSquareBehaviourOnClick",
                                           {{"DoNothing", 0}, {"ShowNextVideo", 1}, {"Hide", 2}},
                                           /*isFlags=*/false, kModule);

  reg.Class<AdUnitConfiguration>("Pellago.CrossPromo.AdUnitConfiguration", kModule)
      .Field("defaultPlacementIdentifier", &AdUnitConfiguration::defaultPlacementIdentifier)
      .Field("adsDownloadedInAdvance", &AdUnitConfiguration::adsDownloadedInAdvance);
  reg.Class<BannerAdUnitConfiguration>("Pellago.CrossPromo.BannerAdUnitConfiguration", kModule)
      .Base<AdUnitConfiguration>();
  reg.Class<InterstitialConfiguration>("Pellago.CrossPromo.InterstitialConfiguration", kModule)
      .Base<AdUnitConfiguration>();
  reg.Class<RewardedConfiguration>("Pellago.CrossPromo.RewardedConfiguration", kModule)
      .Base<AdUnitConfiguration>();
  reg.Class<EmbeddedSquareAdUnitConfiguration>("Pellago.CrossPromo.EmbeddedSquareAdUnitConfiguration", kModule)
      .Base<AdUnitConfiguration>()
      .Field("behaviourOnClick", &EmbeddedSquareAdUnitConfiguration::behaviourOnClick);
  reg.Class<CrossPromoConfigNode>("Pellago.CrossPromo.CrossPromoConfigNode", kModule)
      .Base<ConfigNode>()
      .Field("waterfallsSource", &CrossPromoConfigNode::waterfallsSource)
      .Field("embeddedSquareConfiguration", &CrossPromoConfigNode::embeddedSquareConfiguration)
      .Field("bannerConfiguration", &CrossPromoConfigNode::bannerConfiguration)
      .Field("interstitialConfiguration", &CrossPromoConfigNode::interstitialConfiguration)
      .Field("rewardedConfiguration", &CrossPromoConfigNode::rewardedConfiguration)
      .Field("iosSchemaTranslationUrl", &CrossPromoConfigNode::iosSchemaTranslationUrl)
      .Field("maximumConcurrentDownloads", &CrossPromoConfigNode::maximumConcurrentDownloads);

  // The pluggable pieces, found by the service through the registry.
  reg.Class<IWaterfallsSource>("Pellago.CrossPromo.IWaterfallsSource", kModule).AsInterface();
  reg.Class<IImpressionTarget>("Pellago.CrossPromo.IImpressionTarget", kModule).AsInterface();
  reg.Class<IClickTarget>("Pellago.CrossPromo.IClickTarget", kModule).AsInterface();
  RegisterWaterfallsSource<EmptyWaterfallsSource>(reg, EmptyWaterfallsSource::TypeName, kModule);
}

}  // namespace Pellago::CrossPromo
