/*
 * Copies the fields of a queued AdData into a standalone value, with promotedAppId taken from
 * internalIdentifier and promotedAppName from name. The strings are copies, so the value stays
 * valid after the AdData is gone.
 */
#include "framework/crosspromo/displayed_ad_info.h"

#include <utility>

#include "framework/crosspromo/ad_data.h"

namespace Pellago::CrossPromo {

DisplayedAdInfo::DisplayedAdInfo(const AdData& ad, std::string placement)
    : placementIdentifier(std::move(placement)),
      creationId(ad.creationId),
      promotedAppId(ad.internalIdentifier),
      promotedAppName(ad.name),
      clickTrackingUrl(ad.clickUrl),
      impressionTrackingUrl(ad.impressionUrl),
      promotedMediaType(ad.mediaType),
      appStoreProductPageId(ad.appStoreProductPageId),
      alternativeClickUrl(ad.alternativeClickUrl) {}

}  // namespace Pellago::CrossPromo
