/*
 * Reports impressions and clicks over HTTP and opens the address a click leads to. Each Execute
 * method first checks whether the ad has the addresses it needs; if not, it answers false at once,
 * which lets the caller try its next target. The network work is done in static coroutines that
 * hold their own share of the client, so they need nothing of the target while they wait. The
 * click targets have no client until Initialize has run.
 */
#include "framework/crosspromo/click_targets.h"

#include <exception>
#include <optional>
#include <utility>

#include "base/text.h"
#include "base/unhandled_exception.h"
#include "framework/logging/log.h"
#include "platform/engine/application.h"
#include "platform/http/url.h"

namespace Pellago::CrossPromo {

// The same limit bounds the whole transfer, connecting and stalling. For the click targets the
// redirect rule given here is not final, as their Initialize sets it again.
http::ClientOptions TargetClientOptions(bool followRedirects) {
  http::ClientOptions options;
  options.followRedirects = followRedirects;
  options.timeout = kRequestTimeout;
  options.connectTimeout = kRequestTimeout;
  options.stallTimeout = kRequestTimeout;
  return options;
}

// ---------------------------------------------------------------------------------------
// DefaultImpressionTarget
// ---------------------------------------------------------------------------------------

base::Task<bool> DefaultImpressionTarget::ExecuteImpression(AdUnit /*adUnit*/, DisplayedAdInfo adInfo) {
  if (adInfo.impressionTrackingUrl.empty()) return base::Task<bool>::FromResult(false);
  return Send(client_, adInfo.impressionTrackingUrl);
}

// Client and address are taken by value because the coroutine goes on after its caller's arguments
// are gone.
base::Task<bool> DefaultImpressionTarget::Send(std::shared_ptr<http::HttpClient> client, std::string url) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    // Declared inside the loop, so an exception from attempt 1 is not logged again after attempt
    // 2.
    std::exception_ptr unexpected;
    bool succeeded = false;
    try {
      http::Response answer = co_await client->GetAsync(url);
      succeeded = answer.IsSuccessStatusCode();
    } catch (const http::HttpRequestException&) {
      // A transport failure is one failed attempt like a bad status.
    } catch (...) {
      unexpected = std::current_exception();
    }
    if (succeeded) co_return true;
    if (unexpected)
      Log::WarningFormat("[cp] Unexpected exception when sending impression.\n{0}", base::DescribeException(unexpected));
    // Reached after a bad status, a transport failure and an unexpected exception alike. The 3 is
    // written into the text, so it has to be changed together with kAttempts.
    Log::WarningFormat("[cp] Can't execute impression request on attempt {0} of 3.", attempt);
  }
  co_return false;
}

// ---------------------------------------------------------------------------------------
// RedirectAndOpenStoreClickTarget
// ---------------------------------------------------------------------------------------

void RedirectAndOpenStoreClickTarget::Initialize() {
  http::ClientOptions options = options_;
  options.followRedirects = false;
  client_ = std::make_shared<http::HttpClient>(std::move(options));
}

base::Task<bool> RedirectAndOpenStoreClickTarget::ExecuteClick(AdUnit /*adUnit*/, DisplayedAdInfo adInfo) {
  // An ad with an alternative address, or a call before Initialize, is declined here and left to a
  // target of lower priority.
  if (!adInfo.alternativeClickUrl.empty() || adInfo.clickTrackingUrl.empty() || !client_)
    return base::Task<bool>::FromResult(false);
  return Resolve(client_, adInfo.clickTrackingUrl);
}

std::string RedirectAndOpenStoreClickTarget::AddressToOpen(const std::string& target) {
  const std::string storeScheme = "market:";
  if (target.starts_with(storeScheme)) return target;
  std::optional<http::Url> url = http::Url::Parse(target);
  if (!url) return {};
  if (url->Host().find(kStoreWebHost) != std::string::npos)
    return std::string(kStoreAppAddress) + (url->Query().empty() ? "" : "?" + url->Query());
  return url->ToString();
}

base::Task<bool> RedirectAndOpenStoreClickTarget::Resolve(std::shared_ptr<http::HttpClient> client,
                                                          std::string clickTrackingUrl) {
  std::string address;
  try {
    http::Response answer = co_await client->GetAsync(clickTrackingUrl);
    std::string target = clickTrackingUrl;
    // Only a 302 supplies a new target. With any other status the tracking address itself stays
    // the target and is opened in the system.
    if (answer.statusCode == 302) {
      std::optional<std::string> location = answer.Header("Location");
      if (!location) co_return false;
      target = *location;
    }
    address = AddressToOpen(target);
  } catch (...) {
    co_return false;  // the next target takes the click
  }
  if (address.empty()) co_return false;
  // Nothing has been opened before this point, so every false above leaves the whole click to the
  // next target.
  engine::Application::OpenURL(address);
  co_return true;
}

// ---------------------------------------------------------------------------------------
// DefaultClickTarget
// ---------------------------------------------------------------------------------------

void DefaultClickTarget::Initialize() {
  http::ClientOptions options = options_;
  options.followRedirects = true;
  client_ = std::make_shared<http::HttpClient>(std::move(options));
}

base::Task<bool> DefaultClickTarget::ExecuteClick(AdUnit /*adUnit*/, DisplayedAdInfo adInfo) {
  if (adInfo.alternativeClickUrl.empty()) {
    if (adInfo.clickTrackingUrl.empty()) return base::Task<bool>::FromResult(false);
    engine::Application::OpenURL(adInfo.clickTrackingUrl);
    return base::Task<bool>::FromResult(true);
  }
  if (!client_) return base::Task<bool>::FromResult(false);
  return Track(client_, adInfo.clickTrackingUrl, adInfo.alternativeClickUrl);
}

base::Task<bool> DefaultClickTarget::Track(std::shared_ptr<http::HttpClient> client, std::string clickTrackingUrl,
                                           std::string alternativeClickUrl) {
  // Checked before anything is opened. Being thrown inside the coroutine, the exception reaches
  // the caller when it awaits the task.
  if (!http::Url::Parse(clickTrackingUrl))
    throw http::HttpRequestException(http::TransportError::InvalidUrl,
                                     "The click-tracking address is no address: '" + clickTrackingUrl + "'");
  // The task is kept instead of awaited here, so the user gets the alternative address without
  // waiting for the tracker.
  base::Task<http::Response> tracking = client->GetAsync(clickTrackingUrl);
  engine::Application::OpenURL(alternativeClickUrl);
  // Awaited only to learn of a failed request, which throws. The status is not looked at, so a 404
  // still counts as a handled click.
  co_await tracking;
  co_return true;
}

}  // namespace Pellago::CrossPromo
