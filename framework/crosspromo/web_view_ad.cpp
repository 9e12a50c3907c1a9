/*
 * Reports an ad's impression and clicks to the cross-promotion service and raises the ad's events.
 * The service is looked up at each report and given the unit and ad info fixed at construction.
 * Without a service, an impression is skipped silently, while a click logs an error and raises no
 * Clicked.
 */
#include "framework/crosspromo/web_view_ad.h"

#include <exception>
#include <utility>

#include "base/unhandled_exception.h"
#include "framework/core/exceptions.h"
#include "framework/core/json/json.h"
#include "framework/core/services/core.h"
#include "framework/crosspromo/cross_promo_service.h"
#include "framework/logging/log.h"

namespace Pellago::CrossPromo {

WebViewAd::WebViewAd(AdUnit unit, std::string identifier_, std::string localHostAssetUrl_,
                     std::string localContentAssetUrl_, DisplayedAdInfo info)
    : unit_(unit),
      identifier(std::move(identifier_)),
      localHostAssetUrl(std::move(localHostAssetUrl_)),
      localContentAssetUrl(std::move(localContentAssetUrl_)),
      currentlyDisplayedAdInfo(std::move(info)) {}

std::string WebViewAd::ContentJson(const std::string& localContentAssetUrl) {
  // Unescaped, a quote or backslash in the path would break the document; C:\a becomes C:\\a.
  return "{\"$asset_path_0$\":\"" + Json::Escape(localContentAssetUrl) + "\"}";
}

bool WebViewAd::CheckUsable() const {
  if (!IsDestroyed()) return true;
  Exceptions::Throw(InvalidOperationException(DisposedMessage));
  // Reached only when Throw logs instead of throwing, so callers must test the result.
  return false;
}

void WebViewAd::ReportImpression() {
  // The exchange lets only the first caller through, from Impress or a plugin event.
  if (impressionTracked.exchange(true, std::memory_order_acq_rel)) return;
  if (auto service = Core::GetService<CrossPromoService>()) service->ExecuteImpression(unit_, currentlyDisplayedAdInfo);
}

void WebViewAd::OnAdExecuted(bool success) {
  // An ad that has ended raises nothing more: its caller has already let it go.
  if (IsDestroyed()) return;
  if (success) {
    ReportImpression();
    Shown.Raise();
  } else {
    ShowFailed.Raise();
  }
}

void WebViewAd::Click() { ClickAsync(shared_from_this()).Detach("WebViewAd.Click"); }

// Holding `self` by value keeps the ad alive across the await.
base::Task<> WebViewAd::ClickAsync(std::shared_ptr<WebViewAd> self) {
  std::exception_ptr failure;
  try {
    auto service = Core::GetService<CrossPromoService>();
    if (!service) throw InvalidOperationException("The cross-promotion service is not running.");
    co_await service->ExecuteClickAsync(self->unit_, self->currentlyDisplayedAdInfo);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    Log::ErrorFormat("[CP] Exception during click.\n{0}", base::DescribeException(failure));
    co_return;
  }
  // Outside the try, so a throwing subscriber is not logged as a failed click.
  self->Clicked.Raise();
}

}  // namespace Pellago::CrossPromo
