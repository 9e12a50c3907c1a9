// The cross-promotion service as the mechanisms' source of ads.
#include "sdk/mediation/cross_promo_ads.h"

#include <exception>
#include <utility>

#include "framework/core/services/core.h"
#include "framework/crosspromo/cross_promo_service.h"
#include "framework/logging/log.h"

namespace {

using Pellago::CrossPromo::AdUnit;
using Pellago::CrossPromo::CrossPromoService;
using Pellago::CrossPromo::IAd;

class ServiceAds final : public ICrossPromoAds {
 public:
  std::shared_ptr<IAd> GetAd(AdUnit unit) override {
    std::shared_ptr<CrossPromoService> service = Started();
    if (!service) return nullptr;
    // No failure of an advert path reaches the game.
    try {
      // Only exceptions derived from std::exception are turned into a null ad; anything else
      // passes through to the caller.
      return service->GetAd(unit);
    } catch (const std::exception& error) {
      Pellago::Log::ErrorFormat("ICrossPromoAds :: GetAd failed: {0}", error.what());
      return nullptr;
    }
  }
  bool IsAdAvailable(AdUnit unit) override {
    std::shared_ptr<CrossPromoService> service = Started();
    if (!service) return false;
    try {
      return service->IsAdAvailable(unit);
    } catch (const std::exception& error) {
      Pellago::Log::ErrorFormat("ICrossPromoAds :: IsAdAvailable failed: {0}", error.what());
      return false;
    }
  }

 private:
  // Looked up on every call, so ads become available as soon as the service has started. The
  // framework check comes before GetService, and the returned shared_ptr keeps the service alive
  // while the caller uses it.
  static std::shared_ptr<CrossPromoService> Started() {
    if (!Pellago::Core::IsInitialized()) return nullptr;
    std::shared_ptr<CrossPromoService> service = Pellago::Core::GetService<CrossPromoService>();
    return service && service->IsInitialized() ? service : nullptr;
  }
};

std::shared_ptr<ICrossPromoAds>& InstalledCrossPromoAds() {
  static std::shared_ptr<ICrossPromoAds> installed;
  return installed;
}

}  // namespace

// The installed source is checked on each call, so Install takes effect from the next Current.
// Callers should not keep the reference, because it can dangle after another Install.
ICrossPromoAds& ICrossPromoAds::Current() {
  static ServiceAds service;
  if (const std::shared_ptr<ICrossPromoAds>& source = InstalledCrossPromoAds()) return *source;
  return service;
}

// Releases the previous source, which is destroyed here unless someone else still shares it.
void ICrossPromoAds::Install(std::shared_ptr<ICrossPromoAds> source) { InstalledCrossPromoAds() = std::move(source); }
