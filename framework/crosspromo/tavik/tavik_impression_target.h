// TavikImpressionTarget: reports the display of the queue server's own ads (those without
// an outside impression-tracking address) to the queue server, as an EventPayload posted to
// "api/event" on the configured `serviceUrl`.
//
// It comes after the general impression target (Priority -10), so it only sees impressions
// that one declined. It respects the user's consent: no event at all while analytics
// consent is denied (the impression then counts as unhandled), and the all-zero advertising
// identifier unless its use was granted. A send is tried once; a failure is a log line and
// the impression still counts as handled here.
//
// Threads: Initialize, Deinitialize and ExecuteImpression on the main thread (the service
// reports impressions there); the configuration is read there at every send. A consent
// change may be raised on a plugin thread: a grant is taken over to the main thread, where
// the identifier is fetched. The identifier is kept behind a lock, so an impression built
// while a fetch finishes sends one whole value.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/event.h"
#include "base/task.h"
#include "framework/crosspromo/i_impression_target.h"
#include "framework/crosspromo/tavik/tavik_payloads.h"
#include "framework/privacy/consent_types.h"
#include "platform/http/http_client.h"

namespace Pellago::Privacy {
class IConsentService;
class IAdvertisingIdService;
}  // namespace Pellago::Privacy

namespace Pellago::CrossPromo::Tavik {

class TavikImpressionTarget : public IImpressionTarget, public std::enable_shared_from_this<TavikImpressionTarget> {
 public:
  static constexpr const char* TypeName = "Pellago.CrossPromo.Tavik.TavikImpressionTarget";
  static constexpr const char* DefaultIdfa = kZeroIdfa;
  static constexpr std::int32_t kPriority = -10;
  // An event's answer is a short acknowledgement; a larger one is refused unread.
  static constexpr std::uint64_t kMaxResponseBytes = 1ull << 20;

  TavikImpressionTarget();
  ~TavikImpressionTarget() override;
  TavikImpressionTarget(const TavikImpressionTarget&) = delete;
  TavikImpressionTarget& operator=(const TavikImpressionTarget&) = delete;

  std::int32_t Priority() const override { return kPriority; }
  void Initialize() override;
  void Deinitialize() override;
  // False for an ad with an outside tracker and while analytics consent is denied; true
  // once the event was sent, whatever the server answered. Fails (ArgumentOutOfRange) for a
  // unit outside AdUnit.
  base::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) override;
  // Posts `payload`; never fails (every failure is a log line).
  base::Task<> SendRequest(EventPayload payload);

  // The advertising identifier as last fetched (DefaultIdfa before that).
  std::string Idfa() const;
  // The event's "placement_name" of a unit: EmbeddedSquare is "default".
  static std::string PlacementName(AdUnit adUnit);

 private:
  void OnConsentStatusChanged(Privacy::ConsentType consentType, Privacy::ConsentStatus consentStatus);
  void HandleAdvertisingIdentifierStatus(Privacy::ConsentStatus status);
  void RequestAdvertisingIdentifier();
  static base::Task<> RequestAdvertisingIdentifierAsync(std::shared_ptr<TavikImpressionTarget> self);
  static base::Task<> Send(std::shared_ptr<TavikImpressionTarget> self, EventPayload payload);
  void SetIdfa(std::string value);

  mutable std::mutex idfaLock_;
  std::string idfa = DefaultIdfa;
  std::string idfv;
  std::string appId;
  http::HttpClient httpClient;

  std::weak_ptr<Privacy::IConsentService> consentService_;
  // Whether a consent service was there at Initialize: its answers then decide every event.
  bool hasConsentService_ = false;
  bool initialized_ = false;
  base::Subscription consentSubscription_{};
};

}  // namespace Pellago::CrossPromo::Tavik
