/*
 * Reports displayed ads to the queue server, within the user's consent. Initialize reads the
 * consent status, subscribes to its changes and, on a grant, starts fetching the advertising
 * identifier, which is stored under a lock. ExecuteImpression checks consent again for each ad,
 * builds the payload from the ad and the stored values, and passes it to Send, which posts it and
 * turns failures into log lines. The object must be owned by a shared_ptr, since its callbacks and
 * coroutines take weak or shared pointers to it.
 */
#include "framework/crosspromo/tavik/tavik_impression_target.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <optional>
#include <typeinfo>
#include <utility>

#include "framework/core/config/config.h"
#include "framework/core/exceptions.h"
#include "framework/core/json/json.h"
#include "framework/core/services/core.h"
#include "framework/core/thread_utility.h"
#include "framework/crosspromo/tavik/advertising_identifier.h"
#include "framework/crosspromo/tavik/tavik_config_node.h"
#include "framework/crosspromo/tavik/tavik_waterfall_source.h"
#include "framework/logging/log.h"
#include "framework/privacy/advertising_id_service.h"
#include "framework/privacy/consent_service.h"
#include "platform/engine/application.h"
#include "platform/http/status_code.h"

namespace Pellago::CrossPromo::Tavik {

using Privacy::ConsentStatus;
using Privacy::ConsentType;

namespace {

// The exception's class name as written in the source ("Pellago::ArgumentException").
std::string TypeNameOf(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // Falls back to the raw name when demangling fails. The text is copied into `name` before the
  // buffer is freed; that buffer comes from malloc, hence free, which also accepts the null of a
  // failed call.
  std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
  std::free(demangled);
  return name;
}

ArgumentOutOfRangeException StatusOutOfRange(ConsentStatus status) {
  return ArgumentOutOfRangeException("status", std::to_string(static_cast<int>(status)),
                                     "The consent status is not a ConsentStatus value.");
}

}  // namespace

TavikImpressionTarget::TavikImpressionTarget()
    : httpClient(http::ClientOptions{.maxResponseBytes = kMaxResponseBytes}) {}

TavikImpressionTarget::~TavikImpressionTarget() {
  // The service is held weakly, so there is nothing to unsubscribe from once it has gone.
  if (auto consent = consentService_.lock()) consent->ConsentStatusChanged.Unsubscribe(consentSubscription_);
}

void TavikImpressionTarget::Initialize() {
  // Read to report a missing node once; the address is read again at every send.
  if (std::shared_ptr<Config> config = Core::Config()) {
    config->GetDeserializedPropertyTree<TavikConfigNode>(TavikConfigNode::ConfigKey);
  }
  appId = engine::Application::identifier();
  idfv.clear();

  auto consent = Core::GetService<Privacy::IConsentService>();
  if (!consent) {
    Log::Warning(
        "[tavik] Consent Service implementation is not available in project. App might be liable for using IDFA w/o consent.");
    initialized_ = true;
    // With no service to ask, the identifier is fetched at once, and ExecuteImpression skips its
    // consent checks.
    RequestAdvertisingIdentifier();
    return;
  }
  consentService_ = consent;
  // Kept apart from the weak pointer to tell "there never was a service" from "there was one and
  // it has gone": ExecuteImpression sends in the first case and stays silent in the second.
  hasConsentService_ = true;
  initialized_ = true;
  const ConsentStatus status = consent->GetConsentStatus(ConsentType::AdvertisingIdentifier);
  // Subscribed whatever the status, so that a later grant fetches the identifier.
  std::weak_ptr<TavikImpressionTarget> weak = weak_from_this();
  // The callback holds a weak pointer, so the subscription does not keep the target alive, and a
  // change raised after its end does nothing.
  consentSubscription_ = consent->ConsentStatusChanged.Subscribe(
      [weak](ConsentType consentType, ConsentStatus consentStatus) {
        if (auto self = weak.lock()) self->OnConsentStatusChanged(consentType, consentStatus);
      });
  HandleAdvertisingIdentifierStatus(status);
}

void TavikImpressionTarget::Deinitialize() {
  // Cleared first, so that a consent change still queued for the main thread finds it false and
  // does not start a fetch.
  initialized_ = false;
  if (auto consent = consentService_.lock()) consent->ConsentStatusChanged.Unsubscribe(consentSubscription_);
  consentSubscription_ = {};
}

void TavikImpressionTarget::HandleAdvertisingIdentifierStatus(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Granted:
      RequestAdvertisingIdentifier();
      return;
    case ConsentStatus::Unknown:
    case ConsentStatus::Denied:
      // The stored identifier stays; impressions stop using it (see ExecuteImpression).
      return;
  }
  // Reached only by a number outside the three named values; 7, for instance, would appear as "7"
  // in the exception.
  Exceptions::Throw(StatusOutOfRange(status));
}

void TavikImpressionTarget::OnConsentStatusChanged(ConsentType consentType, ConsentStatus consentStatus) {
  if (consentType != ConsentType::AdvertisingIdentifier) return;
  if (Utility::ThreadUtility::IsMainThread()) {
    HandleAdvertisingIdentifierStatus(consentStatus);
    return;
  }
  // Raised on a plugin thread: the identifier service is asked on the main thread.
  std::weak_ptr<TavikImpressionTarget> weak = weak_from_this();
  Utility::ThreadUtility::ExecuteOnMainThread([weak, consentStatus] {
    auto self = weak.lock();
    // Checked when the queued call runs, since Deinitialize may have come between the queueing and
    // now.
    if (self && self->initialized_) self->HandleAdvertisingIdentifierStatus(consentStatus);
  });
}

void TavikImpressionTarget::RequestAdvertisingIdentifier() {
  RequestAdvertisingIdentifierAsync(shared_from_this()).Detach("TavikImpressionTarget.RequestAdvertisingIdentifier");
}

// Static, with the target passed as a shared pointer: the coroutine keeps its own copy, so the
// object outlives the wait for the service even if its owner lets go.
base::Task<> TavikImpressionTarget::RequestAdvertisingIdentifierAsync(std::shared_ptr<TavikImpressionTarget> self) {
  try {
    auto advertisingIds = Core::GetService<Privacy::IAdvertisingIdService>();
    if (!advertisingIds) {
      self->SetIdfa(DefaultIdfa);
      co_return;
    }
    std::shared_ptr<Privacy::AdvertisingIdInfo> info = co_await advertisingIds->GetAdvertisingIdInfoAsync();
    // Thrown to share the handler below, which logs the failure and leaves the stored identifier
    // as it was.
    if (!info) throw InvalidOperationException("The advertising identifier service answered with nothing");
    self->SetIdfa(IdentifierFromAnswer(*info));
  } catch (const std::exception& error) {
    Log::Error(std::string("[tavik] Error fetching Advertising Identifier. ") + error.what());
  }
}

std::string TavikImpressionTarget::Idfa() const {
  // Returns a copy made under the lock, so the caller can use it while SetIdfa replaces the stored
  // one.
  std::lock_guard lock(idfaLock_);
  return idfa;
}

void TavikImpressionTarget::SetIdfa(std::string value) {
  std::lock_guard lock(idfaLock_);
  idfa = std::move(value);
}

// These words go to the server as adUnitType. EmbeddedSquare is sent as "default", so the words
// cannot be derived from the enumerator names.
std::string TavikImpressionTarget::PlacementName(AdUnit adUnit) {
  switch (adUnit) {
    case AdUnit::EmbeddedSquare:
      return "default";
    case AdUnit::Banner:
      return "banner";
    case AdUnit::Interstitial:
      return "interstitial";
    case AdUnit::Rewarded:
      return "rewarded";
  }
  throw ArgumentOutOfRangeException("adUnit", std::to_string(static_cast<int>(adUnit)),
                                    "The ad unit is not an AdUnit value.");
}

// True means that an event was passed to the sender, not that the server accepted it, as Send logs
// its failures and returns normally. False means that nothing was sent.
base::Task<bool> TavikImpressionTarget::ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) {
  if (!adInfo.impressionTrackingUrl.empty()) co_return false;  // an outside tracker's ad

  std::string trackingIdfa = Idfa();
  if (hasConsentService_) {
    auto consent = consentService_.lock();
    // The user's answers cannot be read any more (the framework is stopping): send nothing
    // rather than an event the user may have refused.
    if (!consent) co_return false;
    // Only Denied stops the event. With Analytics Unknown and AdvertisingIdentifier Denied, it
    // still goes out, carrying DefaultIdfa.
    if (consent->GetConsentStatus(ConsentType::Analytics) == ConsentStatus::Denied) co_return false;
    const ConsentStatus status = consent->GetConsentStatus(ConsentType::AdvertisingIdentifier);
    switch (status) {
      case ConsentStatus::Granted:
        break;
      case ConsentStatus::Unknown:
      case ConsentStatus::Denied:
        // Replaces the local copy only; the stored identifier is there again for impressions after
        // a later grant.
        trackingIdfa = DefaultIdfa;
        break;
      default:
        throw StatusOutOfRange(status);
    }
  }

  EventPayload payload;
  payload.adUnitType = PlacementName(adUnit);
  payload.eventType = "display";
  payload.promotedAppName = NullIfEmpty(std::move(adInfo.promotedAppName));
  payload.promotedAppId = NullIfEmpty(std::move(adInfo.promotedAppId));
  payload.promotedAppType = NullIfEmpty(std::move(adInfo.promotedMediaType));
  payload.clickTrackingUrl = NullIfEmpty(std::move(adInfo.clickTrackingUrl));
  // The payload's assetUrl is filled from creationId, as promotedAppType is from
  // promotedMediaType; the names differ on the two sides.
  payload.assetUrl = NullIfEmpty(std::move(adInfo.creationId));
  payload.idfa = NullIfEmpty(std::move(trackingIdfa));
  // This and appId are copied, not moved, because the next impression needs the members again.
  payload.idfv = NullIfEmpty(idfv);
  payload.appId = NullIfEmpty(appId);
  co_await SendRequest(std::move(payload));
  co_return true;
}

base::Task<> TavikImpressionTarget::SendRequest(EventPayload payload) {
  return Send(shared_from_this(), std::move(payload));
}

// Holding `self` keeps httpClient alive until the post completes.
base::Task<> TavikImpressionTarget::Send(std::shared_ptr<TavikImpressionTarget> self, EventPayload payload) {
  try {
    std::shared_ptr<TavikConfigNode> node;
    if (std::shared_ptr<Config> config = Core::Config()) {
      node = config->GetDeserializedPropertyTree<TavikConfigNode>(TavikConfigNode::ConfigKey);
    }
    // Without a configuration node the defaults of TavikConfigNode apply, including its service
    // address.
    if (!node) node = std::make_shared<TavikConfigNode>();
    const std::string url = TavikWaterfallSource::ServiceAddress(node->serviceUrl, "api/event");
    const std::string body = Json::SerializeToString(payload);

    std::optional<http::Response> response;
    std::string failureSource;
    std::string failureMessage;
    // The inner try catches transport failures only, so that they become a warning with the
    // transport error's name; other exceptions go on to the outer handler.
    try {
      response = co_await self->httpClient.PostAsync(url, body, std::string(kJsonContentType));
    } catch (const http::HttpRequestException& failure) {
      failureSource = std::string(http::TransportErrorName(failure.Error()));
      failureMessage = failure.what();
    }
    // Still empty only when the post threw, so the two failure strings are filled here.
    if (!response) {
      Log::WarningFormat("[tavik] Failed to send impression event.\nException:{0}\nMessage:\n{1}", failureSource,
                         failureMessage);
      co_return;
    }
    if (response->IsSuccessStatusCode()) co_return;
    // The server answered but refused, for example with a 500: its body and the payload as sent
    // are logged together. The event is not sent again.
    Log::ErrorFormat("[tavik] Impression event failed server-side.\nHttp code:{0}\nMessage:\n{1}\nPayload: {2}",
                     http::StatusCodeName(response->statusCode), response->body, response->sentBody);
  } catch (const std::exception& error) {
    // Takes what fails around the post, such as reading the settings or serializing the payload,
    // so the impression's caller does not see it.
    Log::ErrorFormat("[tavik] Impression event failed client-side.\nException:{0}\nMessage:\n{1}", TypeNameOf(error),
                     error.what());
  }
}

}  // namespace Pellago::CrossPromo::Tavik
