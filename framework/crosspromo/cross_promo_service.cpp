/*
 * Runs the cross-promotion service: it reads the settings, creates the waterfall source and the
 * targets by reflection, and routes requests for ads to the controller of their unit. The source
 * fills queues through the controllers it gets from a callback, so it is started last and stopped
 * first. An impression or click is offered to the targets from the highest priority down until one
 * reports it handled. The settings, filter and target lists are shared between threads under
 * mutex_, which is held only to copy or swap them; calls into filters and targets happen outside
 * it.
 */
#include "framework/crosspromo/cross_promo_service.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "base/text.h"
#include "base/unhandled_exception.h"
#include "framework/core/config/config.h"
#include "framework/core/exceptions.h"
#include "framework/core/reflection_utility.h"
#include "framework/core/services/core.h"
#include "framework/crosspromo/ad_filters.h"
#include "framework/crosspromo/banner.h"
#include "framework/crosspromo/banner_controller.h"
#include "framework/crosspromo/embedded_square.h"
#include "framework/crosspromo/embedded_square_controller.h"
#include "framework/crosspromo/interstitial.h"
#include "framework/crosspromo/interstitial_controller.h"
#include "framework/crosspromo/rewarded.h"
#include "framework/logging/log.h"

namespace Pellago::CrossPromo {

namespace {

constexpr const char* kOutOfRange = "Specified argument was out of the range of valid values.";

// Shows the unit as a number, since a value that gets here is none of the four named units.
ArgumentOutOfRangeException OutOfRange(AdUnit adUnit) {
  return ArgumentOutOfRangeException("adUnit", base::ToText(static_cast<std::int32_t>(adUnit)), kOutOfRange);
}

}  // namespace

// The controllers receive a reference to a service still under construction, so their constructors
// may keep it but must not use it. The local filter is in place from the start and is initialized
// with the service unless SetAdFilter replaced it before.
CrossPromoService::CrossPromoService()
    : embeddedSquareController(std::make_shared<EmbeddedSquareController>(*this)),
      interstitialController(std::make_shared<InterstitialController>(*this)),
      bannerController(std::make_shared<BannerController>(*this)),
      rewardedController(std::make_shared<RewardedController>(*this)),
      assetsDownloadManager_(AssetsDownloadManager::Create()),
      adFilter(std::make_shared<LocalAdFilter>()) {}

// The controllers and queues hold a reference to this service; what a waterfall source or
// a completion still holds of them must not outlive it in use, so they are emptied first.
CrossPromoService::~CrossPromoService() {
  if (assetsDownloadManager_) assetsDownloadManager_->StopAllDownloads();
}

// ---------------------------------------------------------------------------------------
// Start and stop
// ---------------------------------------------------------------------------------------

template <class Target>
std::vector<std::shared_ptr<Target>> CrossPromoService::CreateTargets() {
  std::vector<std::shared_ptr<Target>> targets;
  const base::ClassInfo* kind = Utility::ReflectionUtility::GetType<Target>();
  // An unregistered interface has no known implementers, so the list stays empty and the service
  // runs without such targets.
  if (kind == nullptr) return targets;
  for (const base::ClassInfo* type : Utility::ReflectionUtility::GetInheritingTypes(*kind)) {
    // Passes over registered types that cannot be instantiated, such as abstract ones.
    if (!type->CanCreate()) continue;
    std::shared_ptr<void> made = type->CastTo(type->Create(), *kind);
    if (!made) continue;
    // CastTo has already moved the pointer to the Target part of the object, which makes the cast
    // from void* valid. The new pointer shares ownership with `made`, so the object is still
    // destroyed as its real class.
    auto target = std::shared_ptr<Target>(made, static_cast<Target*>(made.get()));
    targets.push_back(target);
    target->Initialize();
  }
  // Stable: equal priorities keep the order their classes were registered in.
  std::stable_sort(targets.begin(), targets.end(),
                   [](const auto& a, const auto& b) { return a->Priority() > b->Priority(); });
  return targets;
}

void CrossPromoService::InitializeService() {
  std::shared_ptr<Pellago::Config> config = Core::Config();
  std::shared_ptr<CrossPromoConfigNode> node =
      config ? config->GetDeserializedPropertyTree<CrossPromoConfigNode>(CrossPromoConfigNode::ConfigNodeKey) : nullptr;
  // Without a configuration node the defaults apply. They name no source, so the start then ends
  // at the check below.
  if (!node) node = std::make_shared<CrossPromoConfigNode>();
  {
    std::lock_guard lock(mutex_);
    configNode = node;
  }
  assetsDownloadManager_->SetMaximumActiveDownloads(node->maximumConcurrentDownloads);
  assetsDownloadManager_->SetAssetsService(Core::Assets());

  if (node->waterfallsSource.empty()) {
    Log::Error(SourceNotSetMessage);
    // Leaves isInitialized_ false, so a later stop has nothing to undo. The settings stay readable
    // all the same.
    return;
  }
  std::shared_ptr<IWaterfallsSource> source;
  try {
    source = Utility::ReflectionUtility::CreateInstanceAs<IWaterfallsSource>(node->waterfallsSource);
  } catch (const std::exception&) {
    source = nullptr;  // a class that cannot be created is no source either
  }
  if (!source) {
    Log::Error(SourceNotAssignableMessage);
    return;
  }
  waterfallsSource_ = source;
  isInitialized_ = true;

  // Created before the lock is taken, because this runs the targets' constructors and Initialize,
  // which must not run under mutex_.
  auto impressions = CreateTargets<IImpressionTarget>();
  auto clicks = CreateTargets<IClickTarget>();
  std::shared_ptr<IAdFilter> filter;
  {
    std::lock_guard lock(mutex_);
    impressionTargets = std::move(impressions);
    clickTargets = std::move(clicks);
    filter = adFilter;
  }
  if (filter) filter->Initialize();
  for (const auto& controller : {embeddedSquareController, bannerController, interstitialController, rewardedController})
    controller->Initialize();
  // Comes last because the source may ask for controllers from here on, and they, the filter and
  // the targets must be ready by then. The callback holds a plain `this`, so the source must not
  // call it once the service is gone.
  source->Initialize([this](AdUnit adUnit) { return GetAdUnitController(adUnit); });
}

void CrossPromoService::DeinitializeService() {
  // The source goes first, so that it does not feed controllers that are being shut down.
  if (waterfallsSource_) waterfallsSource_->Deinitialize();
  if (!isInitialized_) return;

  std::vector<std::shared_ptr<IImpressionTarget>> impressions;
  std::vector<std::shared_ptr<IClickTarget>> clicks;
  std::shared_ptr<IAdFilter> filter;
  {
    std::lock_guard lock(mutex_);
    // Swapping leaves empty lists for new dispatches, while one already under way keeps its own
    // copy and with it the targets alive. The filter is copied, not taken, so it is still set for
    // another start.
    impressions.swap(impressionTargets);
    clicks.swap(clickTargets);
    filter = adFilter;
  }
  for (const auto& target : impressions) target->Deinitialize();
  for (const auto& target : clicks) target->Deinitialize();
  for (const auto& controller : {embeddedSquareController, bannerController, interstitialController, rewardedController})
    if (controller) controller->Deinitialize();
  if (filter) filter->Deinitialize();
  assetsDownloadManager_->StopAllDownloads();
  {
    std::lock_guard lock(mutex_);
    // From here on GetAdUnitConfiguration gives null, so the calls without a placement fall back
    // to an empty one.
    configNode.reset();
  }
  isInitialized_ = false;
}

// ---------------------------------------------------------------------------------------
// Ads
// ---------------------------------------------------------------------------------------

std::shared_ptr<IAd> CrossPromoService::GetAd(AdUnit adUnit) {
  std::shared_ptr<AdUnitConfiguration> configuration = GetAdUnitConfiguration(adUnit);
  return GetAd(adUnit, configuration ? configuration->defaultPlacementIdentifier : std::string());
}

std::shared_ptr<IAd> CrossPromoService::GetAd(AdUnit adUnit, const std::string& placement) {
  return GetAdUnitController(adUnit)->GetAdForPlacement(placement);
}

bool CrossPromoService::IsAdAvailable(AdUnit adUnit) {
  std::shared_ptr<AdUnitConfiguration> configuration = GetAdUnitConfiguration(adUnit);
  return IsAdAvailable(adUnit, configuration ? configuration->defaultPlacementIdentifier : std::string());
}

bool CrossPromoService::IsAdAvailable(AdUnit adUnit, const std::string& placement) {
  // Covers the empty default placement used when there are no settings: the answer is no, without
  // asking the controller.
  if (placement.empty()) return false;
  return GetAdUnitController(adUnit)->IsAdAvailableForPlacement(placement);
}

// Compares exact types, so a class derived from Banner is not taken for a banner and throws. The
// message uses the registered name if there is one, else the C++ type name.
AdUnit CrossPromoService::ConvertTypeToAdUnit(std::type_index type) {
  if (type == typeid(Banner)) return AdUnit::Banner;
  if (type == typeid(EmbeddedSquare)) return AdUnit::EmbeddedSquare;
  if (type == typeid(Interstitial)) return AdUnit::Interstitial;
  if (type == typeid(Rewarded)) return AdUnit::Rewarded;
  const base::ClassInfo* info = Utility::ReflectionUtility::GetType(type);
  throw ArgumentException(base::Format("Unsupported ad type: {0}", info != nullptr ? info->FullName() : type.name()));
}

std::shared_ptr<IAdUnitController> CrossPromoService::GetAdUnitController(AdUnit adUnit) {
  switch (adUnit) {
    case AdUnit::EmbeddedSquare: return embeddedSquareController;
    case AdUnit::Banner: return bannerController;
    case AdUnit::Interstitial: return interstitialController;
    case AdUnit::Rewarded: return rewardedController;
  }
  // Reached only by a number cast to AdUnit that matches no case. With no default label above, the
  // compiler can warn when a new unit is left out.
  throw OutOfRange(adUnit);
}

// The result points into the settings node but owns a share of the whole node, so a caller may go
// on using it after the service has stopped and dropped its own share. Null means there are no
// settings; an unknown unit throws in either case.
std::shared_ptr<AdUnitConfiguration> CrossPromoService::GetAdUnitConfiguration(AdUnit adUnit) {
  std::shared_ptr<CrossPromoConfigNode> node;
  {
    std::lock_guard lock(mutex_);
    node = configNode;
  }
  auto part = [&](AdUnitConfiguration& unit) -> std::shared_ptr<AdUnitConfiguration> {
    if (!node) return nullptr;
    return std::shared_ptr<AdUnitConfiguration>(node, &unit);  // shares the node's life
  };
  switch (adUnit) {
    case AdUnit::EmbeddedSquare: return node ? part(node->embeddedSquareConfiguration) : nullptr;
    case AdUnit::Banner: return node ? part(node->bannerConfiguration) : nullptr;
    case AdUnit::Interstitial: return node ? part(node->interstitialConfiguration) : nullptr;
    case AdUnit::Rewarded: return node ? part(node->rewardedConfiguration) : nullptr;
  }
  throw OutOfRange(adUnit);
}

bool CrossPromoService::CanShowAd(const AdFilterArgs& args) {
  std::shared_ptr<IAdFilter> filter;
  {
    std::lock_guard lock(mutex_);
    filter = adFilter;
  }
  // The filter runs outside the lock, so it may call back into the service. With no filter set,
  // every ad is refused.
  return filter && filter->CanShowAd(args);
}

// Takes effect from the next CanShowAd; a call already running finishes with the filter it copied.
// Initialize is not called here, only when the service starts.
void CrossPromoService::SetAdFilter(std::shared_ptr<IAdFilter> filter) {
  std::lock_guard lock(mutex_);
  adFilter = std::move(filter);
}

std::shared_ptr<CrossPromoConfigNode> CrossPromoService::ConfigNode() const {
  std::lock_guard lock(mutex_);
  return configNode;
}

// Returns a copy, so callers can walk the list across waits while a stop empties the member.
std::vector<std::shared_ptr<IImpressionTarget>> CrossPromoService::ImpressionTargets() const {
  std::lock_guard lock(mutex_);
  return impressionTargets;
}

std::vector<std::shared_ptr<IClickTarget>> CrossPromoService::ClickTargets() const {
  std::lock_guard lock(mutex_);
  return clickTargets;
}

// ---------------------------------------------------------------------------------------
// Impressions and clicks
// ---------------------------------------------------------------------------------------

void CrossPromoService::ExecuteImpression(AdUnit adUnit, DisplayedAdInfo info) {
  // Returns without waiting for the targets. Nobody sees the task's result, so DispatchImpression
  // logs its errors itself.
  DispatchImpression(adUnit, std::move(info)).Detach("CrossPromoService.ExecuteImpression");
}

// Only the queue step uses the service; the targets are copied before the first wait, so
// the dispatch may finish after the service stopped.
base::Task<> CrossPromoService::DispatchImpression(AdUnit adUnit, DisplayedAdInfo info) {
  std::exception_ptr unexpected;
  try {
    // Done before any target is asked, so the placement's queue moves on even if every report
    // fails.
    if (std::shared_ptr<IAdUnitController> controller = GetAdUnitController(adUnit))
      controller->AdvanceQueue(info.placementIdentifier);
    bool handled = false;
    // The copied list lives in the coroutine's frame until the loop ends, across every wait.
    for (const std::shared_ptr<IImpressionTarget>& target : ImpressionTargets()) {
      std::exception_ptr failure;
      try {
        handled = co_await target->ExecuteImpression(adUnit, info);
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        Log::WarningFormat("[cp] Error when processing impression.\n{0}", base::DescribeException(failure));
        // `handled` is still false here, since a true would have ended the loop. A target that
        // throws therefore counts like one that declined.
        continue;
      }
      if (handled) break;
    }
    if (!handled) Log::Warning("[cp] Could not find suitable target for impression!");
  } catch (...) {
    unexpected = std::current_exception();
  }
  if (unexpected)
    Log::ErrorFormat("[cp] Unexpected error while processing impression.\n {0}.", base::DescribeException(unexpected));
}

// Works like the impression dispatch but leaves the queue alone, and gives the caller a task to
// await that ends normally even when targets fail. For example, an ad with an alternative address
// is declined by the redirect target and goes to the default one. If its tracking request then
// fails, the error is logged and the "no suitable target" warning can follow, although the address
// was already opened.
base::Task<> CrossPromoService::ExecuteClickAsync(AdUnit adUnit, DisplayedAdInfo info) {
  std::exception_ptr unexpected;
  try {
    bool handled = false;
    for (const std::shared_ptr<IClickTarget>& target : ClickTargets()) {
      std::exception_ptr failure;
      try {
        handled = co_await target->ExecuteClick(adUnit, info);
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        Log::WarningFormat("[cp] Error when processing click.\n{0}", base::DescribeException(failure));
        continue;
      }
      if (handled) break;
    }
    if (!handled) Log::Warning("[cp] Could not find suitable target for invoking click!");
  } catch (...) {
    unexpected = std::current_exception();
  }
  if (unexpected)
    Log::ErrorFormat("[cp] Unexpected error while processing click.\n {0}.", base::DescribeException(unexpected));
}

}  // namespace Pellago::CrossPromo
