// Banner: a cross-promotion banner in the plugin's banner web view. Unlike the full-screen
// ads it can be hidden and shown again; Destroy() unloads it from the plugin, which answers
// "unloaded". Showing another banner before destroying this one makes the plugin report
// "override" for this one, which then counts as destroyed. See web_view_ad.h for the rest.
//
// Threads: main thread.
#pragma once

#include "framework/crosspromo/web_view_ad.h"

namespace Pellago::CrossPromo {

class Banner : public WebViewAd {
 public:
  static constexpr const char* kPluginClass = "com.ostrevan.crosspromotion.WebViewBanner";

  Banner(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl, DisplayedAdInfo info)
      : WebViewAd(AdUnit::Banner, std::move(identifier), std::move(localHostAssetUrl),
                  std::move(localContentAssetUrl), std::move(info)) {}

  void Show() override;
  // Hides the plugin's banner view and raises Hidden; the banner stays usable.
  void Hide() override;
  // Ends the banner and unloads it from the plugin.
  void Destroy() override;

  // The plugin replaced this banner with another.
  void OnOverridden() { MarkDestroyed(); }
};

}  // namespace Pellago::CrossPromo
