// TavikWaterfallSource: fills the cross-promotion queues from the publisher's queue server,
// once per application run.
//
// When the cross-promotion service initializes it, the source settles the advertising
// identifier by the user's consent (waiting, without limit, for a decision on the
// AdvertisingIdentifier type when there is none yet), then sends one queue request (POST
// "api/queue" on the configured `serviceUrl`) naming the units its TavikConfigNode enables,
// and hands the answer's elements, as WaterfallEntry lists, to the unit controllers. A
// failed request is tried three times in all, 3 seconds of engine real time apart; a 400
// answer is never retried. Every outcome is a log line; nothing throws out of the query.
// After the first decision the source never asks again in this run.
//
//   RegisterWaterfallsSource<TavikWaterfallSource>(reg, TavikWaterfallSource::TypeName, kModule);
//   // configuration: "CrossPromo": {"waterfallsSource": "Pellago.CrossPromo.Tavik.TavikWaterfallSource"}
//
// The waits between attempts are delayed calls of the framework's frame host
// (ITolvaneHostService::InvokeAfterRealtime), so they follow the engine's clock: a test on
// a manual clock advances it instead of sleeping.
//
// Threads: Initialize and Deinitialize on the main thread. A consent decision may be raised
// on a plugin thread; the source takes it over to the main thread, where the identifier is
// fetched and the query runs (its awaits resume there), so Core, the configuration and the
// frame host are only touched on the main thread. SetWaterfallsData is called there too.
// The source is shared (the service creates it with make_shared): pending work holds it
// weakly or, while a request runs, strongly.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/event.h"
#include "base/task.h"
#include "framework/crosspromo/i_waterfalls_source.h"
#include "framework/crosspromo/tavik/tavik_config_node.h"
#include "framework/crosspromo/tavik/tavik_payloads.h"
#include "framework/privacy/consent_types.h"
#include "platform/http/http_client.h"

namespace Pellago::Privacy {
class IConsentService;
}

namespace Pellago::CrossPromo::Tavik {

class TavikWaterfallSource : public IWaterfallsSource, public std::enable_shared_from_this<TavikWaterfallSource> {
 public:
  static constexpr const char* TypeName = "Pellago.CrossPromo.Tavik.TavikWaterfallSource";
  static constexpr int kQueryAttempts = 3;
  static constexpr int kRetryDelaySeconds = 3;
  // A queue answer of a few hundred ads is well under a megabyte; anything far larger is
  // refused by the client before it is read (a transport failure, tried again).
  static constexpr std::uint64_t kMaxResponseBytes = 4ull << 20;

  // The time limits of the queue query's transfers: no byte for `stall` or no whole answer
  // within `total` ends an attempt like a failed connection. The HTTP client's defaults
  // unless set; a source takes them when it is made (tests shorten them).
  struct QueryTimeLimits {
    std::chrono::milliseconds stall;
    std::chrono::milliseconds total;
  };
  static QueryTimeLimits DefaultQueryTimeLimits();
  static void SetQueryTimeLimits(QueryTimeLimits limits);

  TavikWaterfallSource();
  ~TavikWaterfallSource() override;
  TavikWaterfallSource(const TavikWaterfallSource&) = delete;
  TavikWaterfallSource& operator=(const TavikWaterfallSource&) = delete;

  void Initialize(GetAdControllerFunction getAdController) override;
  // Forgets the controllers and the settings (and stops listening for a consent decision):
  // a query still under way then fills nothing and ends with its exception error.
  void Deinitialize() override;
  // No signature is ever requested on this platform: an empty SignResponse at once.
  base::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(std::string promotedAppId, AdUnit adUnit,
                                                                        std::uint16_t fidelityType) override;

  // The identifier the next request sends (all zeros unless the user's is allowed).
  std::string Idfa() const { return idfa; }
  // The step under way: fetching the identifier, then the query. Completes when that step
  // has ended (at once before the first), so a caller waiting for the whole query asks
  // again after each completion until a completed one is the query's.
  base::Task<> QueryCompletion() const { return query_; }

  // The answer's unit lists in the order the source reads them, each with its query flag.
  // Elements become entries as the controllers expect them: banners are hosted by
  // `bannerHtmlContainer` and show their "ipad" creative when `useIpadBanner`, else their
  // "standard" one; interstitials and rewarded ads by their own "html" page; embedded
  // squares by none.
  // The elements are taken by value: their texts move into the entries.
  static std::vector<WaterfallEntry> ToWaterfallEntries(std::vector<BannerQueueResponseElement> elements,
                                                        const std::string& bannerHtmlContainer, bool useIpadBanner);
  static std::vector<WaterfallEntry> ToWaterfallEntries(std::vector<InterstitialQueueResponseElement> elements);
  static std::vector<WaterfallEntry> ToWaterfallEntries(std::vector<RewardedQueueResponseElement> elements);
  static std::vector<WaterfallEntry> ToWaterfallEntries(std::vector<EmbeddedSquareQueueResponseElement> elements);

  // Whether banners show their "ipad" creative: when the banner unit's supported width
  // (BannerController::GetSupportedBannerSize) is over 700; with its 320 x 50, never.
  static bool UseIpadBanner();

  // The answer's document: null for an empty body or a lone scalar; throws
  // InvalidJsonFormatException for text that is not JSON and QueueResponseFormatException
  // for JSON of another shape (see CheckQueueResponseTypes).
  static std::shared_ptr<QueueResponse> ParseQueueResponse(std::string_view text);

  // `serviceUrl` with its path replaced by `path`; throws ArgumentException for an address
  // that is not http or https.
  static std::string ServiceAddress(std::string_view serviceUrl, std::string_view path);

 private:
  void ProcessConsentStatus(Privacy::ConsentStatus status);
  void OnConsentStatusChanged(Privacy::ConsentType consentType, Privacy::ConsentStatus consentStatus);
  void GetIdfaAndRequestAds();
  void QueryServiceForAds();
  void ProcessQueueResponse(const std::string& text);
  template <class TElement>
  void SetUnitWaterfalls(AdUnit unit, std::vector<TElement>& elements, std::string_view emptyQueueWarning);


  static base::Task<> GetIdfaAndRequestAdsAsync(std::shared_ptr<TavikWaterfallSource> self);
  static base::Task<> QueryForAdUnitsQueue(std::shared_ptr<TavikWaterfallSource> self, QueuePayload payload);

  GetAdControllerFunction GetAdController;
  std::shared_ptr<TavikConfigNode> configNode;
  std::string idfa = kZeroIdfa;
  std::string idfv;
  std::string appId;
  http::HttpClient client;

  std::weak_ptr<Privacy::IConsentService> consentService_;
  base::Subscription consentSubscription_{};
  // Set by the first decision on the identifier, so that only one starts the query.
  std::atomic<bool> consentDecided_{false};
  bool initialized_ = false;
  base::Task<> query_ = base::Task<>::CompletedTask();
};

}  // namespace Pellago::CrossPromo::Tavik
