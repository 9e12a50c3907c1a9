/*
 * Makes the queue-server client known to the type registry: its settings node with the field names
 * used in the configuration, its payload types, and the waterfall source and impression target.
 * The last two go through the cross-promotion module's helpers, which attach the interface that
 * the service looks them up by.
 */
#include "framework/crosspromo/tavik/register_types.h"

#include "base/type_registry.h"
#include "framework/core/config/config_node.h"
#include "framework/crosspromo/register_types.h"
#include "framework/crosspromo/tavik/tavik_config_node.h"
#include "framework/crosspromo/tavik/tavik_impression_target.h"
#include "framework/crosspromo/tavik/tavik_payloads.h"
#include "framework/crosspromo/tavik/tavik_waterfall_source.h"

namespace Pellago::CrossPromo::Tavik {

void RegisterTavikTypes() {
  base::TypeRegistry& reg = base::TypeRegistry::Instance();
  constexpr const char* kModule = "Pellago.CrossPromo.Tavik";
  // Makes repeated calls harmless: only the first one for this module name goes on.
  if (!reg.MarkModuleRegistered(kModule)) return;

  // The settings key is registered as "Key" with a capital, while its member is `key`. The
  // ObsoleteField declaration applies to appStoreId, the field just before it.
  reg.Class<TavikConfigNode>("Pellago.CrossPromo.Tavik.TavikConfigNode", kModule)
      .Base<ConfigNode>()
      .Interface<IVersionedConfigNode>()
      .Field("Key", &TavikConfigNode::key)
      .Field("serviceUrl", &TavikConfigNode::serviceUrl)
      .Field("appStoreId", &TavikConfigNode::appStoreId)
      .Declare(ObsoleteField{TavikConfigNode::AppStoreIdObsoleteNote})
      .Field("useDifferentAppIdInEditor", &TavikConfigNode::useDifferentAppIdInEditor)
      .Field("applicationIdentifier", &TavikConfigNode::applicationIdentifier)
      .Field("editorIdfa", &TavikConfigNode::editorIdfa)
      .Field("bannerHtmlContainer", &TavikConfigNode::bannerHtmlContainer)
      .Field("queryForBanners", &TavikConfigNode::queryForBanners)
      .Field("queryForEmbeddedSquare", &TavikConfigNode::queryForEmbeddedSquare)
      .Field("queryForInterstitials", &TavikConfigNode::queryForInterstitials)
      .Field("queryForRewarded", &TavikConfigNode::queryForRewarded);

  RegisterTavikPayloadTypes();
  RegisterWaterfallsSource<TavikWaterfallSource>(reg, TavikWaterfallSource::TypeName, kModule);
  RegisterImpressionTarget<TavikImpressionTarget>(reg, TavikImpressionTarget::TypeName, kModule);
}

}  // namespace Pellago::CrossPromo::Tavik
