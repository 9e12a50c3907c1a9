// DisplayedAdInfo: what an ad handed out to a caller says about itself. Every ad object
// carries a copy, and the impression and click targets receive it.
//
// Threads: a plain value, copied freely between threads.
#pragma once

#include <string>

namespace Pellago::CrossPromo {

class AdData;

struct DisplayedAdInfo {
  std::string placementIdentifier;
  std::string creationId;
  std::string promotedAppId;
  std::string promotedAppName;
  std::string clickTrackingUrl;
  std::string impressionTrackingUrl;
  std::string promotedMediaType;
  std::string appStoreProductPageId;
  std::string alternativeClickUrl;

  DisplayedAdInfo() = default;
  // The queued ad `ad` as shown in `placement`.
  DisplayedAdInfo(const AdData& ad, std::string placement);

  bool operator==(const DisplayedAdInfo&) const = default;
};

}  // namespace Pellago::CrossPromo
