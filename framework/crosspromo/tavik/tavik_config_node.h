// TavikConfigNode: the settings of the queue-server client, the "CrossPromo.Tavik" node of
// the configuration document.
//
//   "CrossPromo.Tavik": {
//     "serviceUrl": "https://queue-dev.ostrevan.com/",
//     "bannerHtmlContainer": "https://cdn.ostrevan.com/crosspromo/banner.html",
//     "queryForBanners": true, "queryForEmbeddedSquare": true,
//     "queryForInterstitials": true, "queryForRewarded": true
//   }
//
// `serviceUrl` is the server's base address: requests keep its scheme, host, port and query
// and replace its path ("api/queue", "api/event"). `bannerHtmlContainer` is the host page of
// every banner ad. The four query flags choose the units the waterfall source asks for and
// reads. The editor settings (`useDifferentAppIdInEditor`, `applicationIdentifier`,
// `editorIdfa`) and `appStoreId` are kept so that a shared configuration reads the same;
// nothing on the device reads them.
//
// Threads: main thread, like the configuration.
#pragma once

#include <string>

#include "framework/core/config/config_node.h"

namespace Pellago::CrossPromo::Tavik {

// The registry declaration on a field that is kept for older configurations but read by
// nothing, with what to use instead.
struct ObsoleteField {
  std::string message;
};

class TavikConfigNode : public ConfigNode, public IVersionedConfigNode {
 public:
  static constexpr const char* ConfigKey = "CrossPromo.Tavik";
  // The development queue server, and the plain-HTTP address older configurations carry
  // for it (UpgradeVersion moves them to the first).
  static constexpr const char* DevelopmentServiceUrl = "https://queue-dev.ostrevan.com/";
  static constexpr const char* FormerDevelopmentServiceUrl = "http://queue-dev.ostrevan.com/";
  static constexpr const char* DefaultBannerHtmlContainer = "https://cdn.ostrevan.com/crosspromo/banner.html";
  static constexpr const char* DefaultEditorIdfa = "11122233-0000-0000-0000-000000000000";
  static constexpr const char* AppStoreIdObsoleteNote =
      "This field is no longer used. Use value from Application Metadata instead.";

  std::string Key() const override { return key; }

  std::string key = ConfigKey;
  std::string serviceUrl = DevelopmentServiceUrl;
  // Obsolete (declared ObsoleteField with AppStoreIdObsoleteNote).
  std::string appStoreId;
  bool useDifferentAppIdInEditor = false;
  std::string applicationIdentifier;
  std::string editorIdfa = DefaultEditorIdfa;
  std::string bannerHtmlContainer = DefaultBannerHtmlContainer;
  bool queryForBanners = true;
  bool queryForEmbeddedSquare = true;
  bool queryForInterstitials = true;
  bool queryForRewarded = true;

  // Moves the plain-HTTP development address to HTTPS; true when it did.
  bool UpgradeVersion() override;
};

}  // namespace Pellago::CrossPromo::Tavik
