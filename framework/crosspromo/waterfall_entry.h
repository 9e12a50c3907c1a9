// WaterfallEntry: one ad as a waterfall source delivers it, before it is queued.
//
// The creative's address is the entry of `contentAssetsUrl` under kVideoContentKey; the
// host document (`hostAssetUrl`) and the tracking addresses may be empty.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace Pellago::CrossPromo {

struct WaterfallEntry {
  static constexpr std::string_view kVideoContentKey = "video";

  std::string internalId;
  std::string targetPlacement;
  std::string hostAssetUrl;
  std::map<std::string, std::string> contentAssetsUrl;
  std::string impressionUrl;
  std::string clickUrl;
  std::string displayName;
  std::string creationId;
  std::string mediaType;
  std::string appStoreProductPageId;
  std::string alternativeClickUrl;

  bool operator==(const WaterfallEntry&) const = default;
};

}  // namespace Pellago::CrossPromo
