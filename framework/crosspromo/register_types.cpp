// The cross-promotion module's type registrations.
#include "framework/crosspromo/register_types.h"

#include "base/settings_declarations.h"
#include "base/type_registry.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "framework/core/services/service_declarations.h"
#include "framework/crosspromo/ad_filters.h"
#include "framework/crosspromo/ad_unit.h"
#include "framework/crosspromo/ad_unit_configuration.h"
#include "framework/crosspromo/banner.h"
#include "framework/crosspromo/click_targets.h"
#include "framework/crosspromo/cross_promo_config_node.h"
#include "framework/crosspromo/cross_promo_service.h"
#include "framework/crosspromo/embedded_square.h"
#include "framework/crosspromo/empty_waterfalls_source.h"
#include "framework/crosspromo/interstitial.h"
#include "framework/crosspromo/rewarded.h"

namespace Pellago::CrossPromo {

// Each entry ties a C++ type, and its fields where it has settings, to the names the registry
// knows them by. Those names are data: the configuration refers to them, so renaming one here
// without changing the configuration breaks the lookup.
void RegisterCrossPromoTypes() {
  base::TypeRegistry& reg = base::TypeRegistry::Instance();
  constexpr const char* kModule = "Pellago.CrossPromo";
  // The mark is kept per module name, so a second call returns here and registers nothing twice.
  if (!reg.MarkModuleRegistered(kModule)) return;

  // The numbers are written by hand and must equal the enumerators of AdUnit. A new unit needs an
  // entry here as well as a case in switches over the type, such as
  // TavikImpressionTarget::PlacementName.
  reg.Enum<AdUnit>("Pellago.CrossPromo.AdUnit",
                   {{"EmbeddedSquare", 0}, {"Banner", 1}, {"Interstitial", 2}, {"Rewarded", 3}},
                   /*isFlags=*/false, kModule);
  // The values are alternatives, not bits: 3 would not mean ShowNextVideo (1) together with Hide
  // (2).
  reg.Enum<EmbeddedSquareBehaviourOnClick>("Pellago.CrossPromo.EmbeddedSquareBehaviourOnClick",
                                           {{"DoNothing", 0}, {"ShowNextVideo", 1}, {"Hide", 2}},
                                           /*isFlags=*/false, kModule);

  // The fields shared by the settings of all four units are listed once here; the unit types below
  // take them through Base.
  reg.Class<AdUnitConfiguration>("Pellago.CrossPromo.AdUnitConfiguration", kModule)
      .Field("defaultPlacementIdentifier", &AdUnitConfiguration::defaultPlacementIdentifier)
      .Field("adsDownloadedInAdvance", &AdUnitConfiguration::adsDownloadedInAdvance);
  reg.Class<BannerAdUnitConfiguration>("Pellago.CrossPromo.BannerAdUnitConfiguration", kModule)
      .Base<AdUnitConfiguration>();
  reg.Class<InterstitialConfiguration>("Pellago.CrossPromo.InterstitialConfiguration", kModule)
      .Base<AdUnitConfiguration>();
  reg.Class<RewardedConfiguration>("Pellago.CrossPromo.RewardedConfiguration", kModule)
      .Base<AdUnitConfiguration>();
  // The one unit type with a setting of its own, added to the inherited two.
  reg.Class<EmbeddedSquareAdUnitConfiguration>("Pellago.CrossPromo.EmbeddedSquareAdUnitConfiguration", kModule)
      .Base<AdUnitConfiguration>()
      .Field("behaviourOnClick", &EmbeddedSquareAdUnitConfiguration::behaviourOnClick);
  // A Declare qualifies the Field before it, so both declarations belong to waterfallsSource: its
  // value names a type of the IWaterfallsSource kind and must be present. A Field inserted between
  // them would take over the ones that follow it.
  reg.Class<CrossPromoConfigNode>("Pellago.CrossPromo.CrossPromoConfigNode", kModule)
      .Base<ConfigNode>()
      .Field("waterfallsSource", &CrossPromoConfigNode::waterfallsSource)
      .Declare(base::TypeNameFieldAttribute{"Pellago.CrossPromo.IWaterfallsSource"})
      .Declare(base::RequiredConfigValueAttribute{})
      .Field("embeddedSquareConfiguration", &CrossPromoConfigNode::embeddedSquareConfiguration)
      .Field("bannerConfiguration", &CrossPromoConfigNode::bannerConfiguration)
      .Field("interstitialConfiguration", &CrossPromoConfigNode::interstitialConfiguration)
      .Field("rewardedConfiguration", &CrossPromoConfigNode::rewardedConfiguration)
      .Field("iosSchemaTranslationUrl", &CrossPromoConfigNode::iosSchemaTranslationUrl)
      .Field("maximumConcurrentDownloads", &CrossPromoConfigNode::maximumConcurrentDownloads);

  // The pluggable pieces, found by the service through the registry.
  reg.Class<IWaterfallsSource>("Pellago.CrossPromo.IWaterfallsSource", kModule).AsInterface();
  // As an interface it is the kind that concrete targets are found by, and is not itself one of
  // them.
  reg.Class<IImpressionTarget>("Pellago.CrossPromo.IImpressionTarget", kModule).AsInterface();
  reg.Class<IClickTarget>("Pellago.CrossPromo.IClickTarget", kModule).AsInterface();
  // The name comes from the class's own constant, so the registration and other users of that
  // constant cannot drift apart.
  RegisterWaterfallsSource<EmptyWaterfallsSource>(reg, EmptyWaterfallsSource::TypeName, kModule);
  RegisterImpressionTarget<DefaultImpressionTarget>(reg, "Pellago.CrossPromo.DefaultImpressionTarget", kModule);
  // The service takes one instance of every registered click target, so this one and the default
  // below both take part, and another registered here would join them without a setting.
  RegisterClickTarget<RedirectAndOpenStoreClickTarget>(reg, "Pellago.CrossPromo.RedirectAndOpenStoreClickTarget",
                                                       kModule);
  RegisterClickTarget<DefaultClickTarget>(reg, "Pellago.CrossPromo.DefaultClickTarget", kModule);
  reg.Class<IAdFilter>("Pellago.CrossPromo.IAdFilter", kModule).AsInterface();
  // The filters go to the registry directly, so unlike for sources and targets nothing here checks
  // at compile time that they can be constructed without arguments.
  reg.Class<LocalAdFilter>("Pellago.CrossPromo.LocalAdFilter", kModule).Interface<IAdFilter>();
  reg.Class<EditorAdFilter>("Pellago.CrossPromo.EditorAdFilter", kModule).Interface<IAdFilter>();

  // The ad classes, by name for messages about them.
  reg.Class<IAd>("Pellago.CrossPromo.IAd", kModule).AsInterface();
  // Abstract: it stands for what the three web-view ads below share and is not created itself.
  reg.Class<WebViewAd>("Pellago.CrossPromo.WebViewAd", kModule).Abstract().Interface<IAd>();
  reg.Class<Interstitial>("Pellago.CrossPromo.Interstitial", kModule).Base<WebViewAd>();
  reg.Class<Rewarded>("Pellago.CrossPromo.Rewarded", kModule).Base<WebViewAd>();
  reg.Class<Banner>("Pellago.CrossPromo.Banner", kModule).Base<WebViewAd>();
  // Implements IAd directly and has no WebViewAd base, so code that works on WebViewAd does not
  // cover it.
  reg.Class<EmbeddedSquare>("Pellago.CrossPromo.EmbeddedSquare", kModule).Interface<IAd>();

  // The service: its own identifying type. Consent, the advertising identifier and the
  // application's metadata come first when they exist (the source asks them); the assets
  // service must exist, as it fetches every creative.
  reg.Class<CrossPromoService>(CrossPromoService::TypeName, kModule)
      .Base<CoreService>()
      .Declare(RequiredServicesAttribute{"Pellago.Assets.IAssetsService"})
      .Declare(InitializeAfterServicesAttribute{"Pellago.Privacy.IConsentService", "Pellago.Privacy.IAdvertisingIdService",
                                                "Pellago.Privacy.IApplicationMetadataService"});
}

}  // namespace Pellago::CrossPromo
