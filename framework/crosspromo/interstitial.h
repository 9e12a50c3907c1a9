// Interstitial: a full-screen cross-promotion ad in the plugin's interstitial web view.
//
// Show() asks the plugin to show it and then listens for its events; Hide() and Destroy()
// end it here without telling the plugin (it stays known to its controller until the
// plugin reports "hidden"). See web_view_ad.h for what all web-view ads share.
//
// Threads: main thread.
#pragma once

#include "framework/crosspromo/web_view_ad.h"

namespace Pellago::CrossPromo {

class Interstitial : public WebViewAd {
 public:
  static constexpr const char* kPluginClass = "com.ostrevan.crosspromotion.WebViewInterstitial";

  Interstitial(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
               DisplayedAdInfo info)
      : WebViewAd(AdUnit::Interstitial, std::move(identifier), std::move(localHostAssetUrl),
                  std::move(localContentAssetUrl), std::move(info)) {}

  // A failure (a destroyed ad with throwing diagnostics, a plugin that cannot be reached)
  // is reported as an unobserved failure of the show; it never reaches the caller.
  void Show() override;
  // Raises Hidden and ends the ad; a second end reports the disposed-ad error.
  void Hide() override;
  void Destroy() override { MarkDestroyed(); }

  // The plugin's "hidden": raises Hidden unless the ad has ended already.
  void OnPluginHidden();
};

}  // namespace Pellago::CrossPromo
