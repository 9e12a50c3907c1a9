// WebViewAd: what the interstitial, rewarded and banner ads share. Each is shown by the
// native cross-promotion plugin in a web view that plays the downloaded creative inside the
// downloaded host page; the plugin's events reach the ad through its unit's controller.
//
// An ad reports its impression once, the first time the plugin says it was displayed
// ("shown" true), and then raises Shown; a failed display raises ShowFailed. Click() offers
// the click to the service's click targets and raises Clicked once that dispatch is done.
// A destroyed ad refuses further use with the disposed-ad error, reported through
// Exceptions::Throw (thrown, or only logged by the diagnostics setting).
//
// The service is reached through Core when an ad reports: ads are driven on the main
// thread (callers, and plugin events after their hop there).
//
// Threads: main thread. The events may be subscribed from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "base/task.h"
#include "framework/crosspromo/ad_unit.h"
#include "framework/crosspromo/displayed_ad_info.h"
#include "framework/crosspromo/i_ad.h"

namespace Pellago::CrossPromo {

class WebViewAd : public IAd, public std::enable_shared_from_this<WebViewAd> {
 public:
  static constexpr const char* DisposedMessage =
      "This ad is disposed and should no longer be used. Request new ad through the service.";

  WebViewAd(AdUnit unit, std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
            DisplayedAdInfo info);

  AdUnit Unit() const { return unit_; }
  const std::string& Identifier() const { return identifier; }
  const std::string& LocalHostAssetUrl() const { return localHostAssetUrl; }
  const std::string& LocalContentAssetUrl() const { return localContentAssetUrl; }
  const DisplayedAdInfo& CurrentlyDisplayedAdInfo() const { return currentlyDisplayedAdInfo; }
  bool IsDestroyed() const { return isDestroyed.load(std::memory_order_acquire); }
  bool ImpressionTracked() const { return impressionTracked.load(std::memory_order_acquire); }

  void Click() override;
  void Impress() override { ReportImpression(); }
  // The plugin's "shown": true reports the impression (once) and raises Shown, false raises
  // ShowFailed. An ad that has ended already ignores it.
  void OnAdExecuted(bool success);

  // The content document handed to the host page: {"$asset_path_0$": <creative path>}.
  static std::string ContentJson(const std::string& localContentAssetUrl);

 protected:
  // Reports the disposed-ad error when the ad is destroyed; true when the caller may go on.
  bool CheckUsable() const;
  void MarkDestroyed() { isDestroyed.store(true, std::memory_order_release); }
  void ReportImpression();

 private:
  static base::Task<> ClickAsync(std::shared_ptr<WebViewAd> self);

  const AdUnit unit_;
  const std::string identifier;
  const std::string localHostAssetUrl;
  const std::string localContentAssetUrl;
  const DisplayedAdInfo currentlyDisplayedAdInfo;
  std::atomic<bool> isDestroyed{false};
  std::atomic<bool> impressionTracked{false};
};

}  // namespace Pellago::CrossPromo
