// CrossPromoService: the publisher's own cross-promotion ads, as a framework service.
//
//   auto service = Core::GetService<CrossPromoService>();
//   if (service->IsAdAvailable(AdUnit::Interstitial)) {
//     auto ad = service->GetAd<Interstitial>();
//     ad->Hidden.Subscribe([] { ... });
//     ad->Show();
//   }
//
// The service owns one controller per unit (embedded square, banner, interstitial,
// rewarded), each with one queue per placement; the waterfall source named in its
// configuration fills them. GetAd hands out a new ad object for the placement's ready ad
// (or nothing); the ad reports its impression (which moves the placement's queue on) and
// its clicks back here, and the service offers them to its impression and click targets,
// highest priority first, until one takes them. Ads for apps already installed on the
// device are filtered out (LocalAdFilter).
//
// The service starts only with a waterfall source that can be created: without one it logs
// why, IsInitialized() stays false and no unit ever becomes available. Its stop undoes the
// start in reverse, also after a start that stopped half-way.
//
// Threads: start, stop, GetAd and IsAdAvailable run on the main thread. The queue host
// (CanShowAd, GetAdUnitConfiguration, AssetsDownloadManager) answers on any thread, as the
// queues are scanned wherever a download completes. ExecuteImpression and
// ExecuteClickAsync start on the calling thread; the targets' work completes wherever their
// HTTP answers arrive.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "base/task.h"
#include "framework/core/services/core_service.h"
#include "framework/crosspromo/ad_unit.h"
#include "framework/crosspromo/assets_download_manager.h"
#include "framework/crosspromo/cross_promo_config_node.h"
#include "framework/crosspromo/displayed_ad_info.h"
#include "framework/crosspromo/i_ad.h"
#include "framework/crosspromo/i_ad_filter.h"
#include "framework/crosspromo/i_ad_unit_controller.h"
#include "framework/crosspromo/i_click_target.h"
#include "framework/crosspromo/i_cross_promo_queue_host.h"
#include "framework/crosspromo/i_impression_target.h"
#include "framework/crosspromo/i_waterfalls_source.h"

namespace Pellago::CrossPromo {

class CrossPromoService : public CoreService, public ICrossPromoQueueHost {
 public:
  static constexpr const char* TypeName = "Pellago.CrossPromo.CrossPromoService";
  static constexpr const char* SourceNotSetMessage =
      "Could not initialize Cross-Promotion service. The waterfall source is not set!";
  static constexpr const char* SourceNotAssignableMessage =
      "Could not initialize Cross-Promotion service. The waterfall source instance type is not assignable to IWaterfallsSource!";

  CrossPromoService();
  ~CrossPromoService() override;

  // True once the start has created the waterfall source; false before, after the stop,
  // and for good when the start stopped early.
  bool IsInitialized() const override { return isInitialized_; }

  // An ad of the unit for the unit's default placement, or for `placement`; null when none
  // is ready.
  std::shared_ptr<IAd> GetAd(AdUnit adUnit);
  std::shared_ptr<IAd> GetAd(AdUnit adUnit, const std::string& placement);
  // The same for an ad class (Interstitial, Rewarded, Banner, EmbeddedSquare); any other
  // class throws ArgumentException "Unsupported ad type: <name>".
  template <class T>
  std::shared_ptr<T> GetAd() {
    const AdUnit unit = ConvertTypeToAdUnit<T>();
    return std::dynamic_pointer_cast<T>(GetAd(unit));
  }
  template <class T>
  std::shared_ptr<T> GetAd(const std::string& placement) {
    return std::dynamic_pointer_cast<T>(GetAd(ConvertTypeToAdUnit<T>(), placement));
  }

  bool IsAdAvailable(AdUnit adUnit);
  // False for an empty placement.
  bool IsAdAvailable(AdUnit adUnit, const std::string& placement);
  template <class T>
  bool IsAdAvailable() {
    return IsAdAvailable(ConvertTypeToAdUnit<T>());
  }
  template <class T>
  bool IsAdAvailable(const std::string& placement) {
    return IsAdAvailable(ConvertTypeToAdUnit<T>(), placement);
  }

  // The unit of an ad class; ArgumentException "Unsupported ad type: {0}" for another.
  template <class T>
  static AdUnit ConvertTypeToAdUnit() {
    return ConvertTypeToAdUnit(std::type_index(typeid(T)));
  }
  static AdUnit ConvertTypeToAdUnit(std::type_index type);

  // ArgumentOutOfRangeException naming `adUnit` for a value outside AdUnit.
  std::shared_ptr<IAdUnitController> GetAdUnitController(AdUnit adUnit);
  // The unit's settings; null while the service has no configuration. Out-of-range values
  // throw as above.
  std::shared_ptr<AdUnitConfiguration> GetAdUnitConfiguration(AdUnit adUnit) override;
  // False without a filter.
  bool CanShowAd(const AdFilterArgs& args) override;
  std::shared_ptr<CrossPromo::AssetsDownloadManager> AssetsDownloadManager() override { return assetsDownloadManager_; }

  // Moves the placement's queue on and offers the impression to the targets; returns at
  // once, the dispatch runs on as a detached operation whose outcome is logged.
  void ExecuteImpression(AdUnit adUnit, DisplayedAdInfo info);
  // Offers the click to the targets. Completes when one took it or none did; never fails.
  base::Task<> ExecuteClickAsync(AdUnit adUnit, DisplayedAdInfo info);

  std::shared_ptr<IWaterfallsSource> WaterfallsSource() const { return waterfallsSource_; }
  // The settings read at the start; null outside it.
  std::shared_ptr<CrossPromoConfigNode> ConfigNode() const;
  // The targets, in the order they are asked (empty outside a full start).
  std::vector<std::shared_ptr<IImpressionTarget>> ImpressionTargets() const;
  std::vector<std::shared_ptr<IClickTarget>> ClickTargets() const;
  // Replaces the installed-app filter (a desktop build passes an EditorAdFilter); null
  // leaves the service without one, which rejects every ad.
  void SetAdFilter(std::shared_ptr<IAdFilter> filter);

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  base::Task<> DispatchImpression(AdUnit adUnit, DisplayedAdInfo info);
  template <class Target>
  std::vector<std::shared_ptr<Target>> CreateTargets();

  std::shared_ptr<IAdUnitController> embeddedSquareController;
  std::shared_ptr<IAdUnitController> interstitialController;
  std::shared_ptr<IAdUnitController> bannerController;
  std::shared_ptr<IAdUnitController> rewardedController;
  std::shared_ptr<CrossPromo::AssetsDownloadManager> assetsDownloadManager_;
  std::shared_ptr<IWaterfallsSource> waterfallsSource_;
  bool isInitialized_ = false;

  // The filter, the settings and the target lists are read from other threads (queue
  // scans, dispatches started elsewhere) while the main thread starts or stops the service.
  mutable std::mutex mutex_;
  std::shared_ptr<IAdFilter> adFilter;
  std::shared_ptr<CrossPromoConfigNode> configNode;
  std::vector<std::shared_ptr<IImpressionTarget>> impressionTargets;
  std::vector<std::shared_ptr<IClickTarget>> clickTargets;
};

}  // namespace Pellago::CrossPromo
