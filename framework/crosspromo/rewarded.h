// Rewarded: a cross-promotion ad whose close tells whether the player earned the reward, in
// the plugin's rewarded web view.
//
// The plugin's "hidden" (or "OnAdHidden") carries the reward flag: HideWithResult(flag)
// sets GrantReward and raises HiddenWithResult(flag), then Hidden, once per ad. Hide() is
// HideWithResult(false). See web_view_ad.h for what all web-view ads share.
//
// Threads: main thread.
#pragma once

#include <atomic>

#include "base/event.h"
#include "framework/crosspromo/web_view_ad.h"

namespace Pellago::CrossPromo {

class Rewarded : public WebViewAd {
 public:
  static constexpr const char* kPluginClass = "com.ostrevan.crosspromotion.WebViewRewarded";

  Rewarded(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
           DisplayedAdInfo info)
      : WebViewAd(AdUnit::Rewarded, std::move(identifier), std::move(localHostAssetUrl),
                  std::move(localContentAssetUrl), std::move(info)) {}

  base::Event<bool> HiddenWithResult;

  bool GrantReward() const { return grantReward_.load(std::memory_order_acquire); }
  void SetGrantReward(bool value) { grantReward_.store(value, std::memory_order_release); }

  // As Interstitial::Show.
  void Show() override;
  void Hide() override { HideWithResult(false); }
  void Destroy() override { MarkDestroyed(); }
  // Ends the ad with the reward decision. An ad that has ended already reports the
  // disposed-ad error and raises nothing.
  void HideWithResult(bool grantReward);

  // The plugin's close: HideWithResult, unless the ad has ended already.
  void OnPluginHidden(bool grantReward);

 private:
  void End(bool grantReward);
  std::atomic<bool> grantReward_{false};
};

}  // namespace Pellago::CrossPromo
