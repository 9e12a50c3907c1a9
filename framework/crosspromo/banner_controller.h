// BannerController: the banner unit's controller and the handler of its plugin view's
// events ("shown", "click", "hidden", "override", "unloaded"; see interstitial_controller.h
// for how events reach it).
//
// GetSupportedBannerSize() is the banner size the unit asks creatives for: 320 × 50 once
// anyone asked (it is fixed on first use and shared by the whole class).
//
// Threads: main thread, apart from the base's queries and the banner size (any thread).
#pragma once

#include <string>

#include "framework/crosspromo/banner.h"
#include "framework/crosspromo/web_view_ad_unit_controller.h"
#include "platform/engine/vector2.h"

namespace Pellago::CrossPromo {

class BannerController : public WebViewAdUnitController<BannerController, Banner> {
 public:
  static constexpr engine::Vector2 kDefaultBannerSize{320.0f, 50.0f};

  using WebViewAdUnitController::WebViewAdUnitController;
  AdUnit SupportedAdUnit() const override { return AdUnit::Banner; }
  void Initialize() override;

  static engine::Vector2 GetSupportedBannerSize();
  static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);

  void OnAdClicked(const std::string& adId);
  void OnAdHidden(const std::string& adId);
  void OnAdExecuted(const std::string& adId, bool success);
  void OnAdOverriden(const std::string& adId);
  void OnBannerUnloaded(const std::string& adId);
};

}  // namespace Pellago::CrossPromo
