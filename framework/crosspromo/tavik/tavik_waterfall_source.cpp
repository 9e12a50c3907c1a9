/*
 * Asks the queue server for ads and hands the queue of each switched-on unit to its ad controller
 * as waterfall entries. Initialize leads through the consent answer, and where needed an
 * identifier fetch, to QueryServiceForAds, which starts the query coroutine with its retries; a
 * good answer is parsed, checked and converted unit by unit. The source must be owned by a
 * shared_ptr before Initialize, because the coroutines hold it through shared_from_this.
 * Deinitialize clears initialized_, GetAdController and configNode, which later steps test before
 * going on. query_ holds the step last started.
 */
#include "framework/crosspromo/tavik/tavik_waterfall_source.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "framework/core/config/config.h"
#include "framework/core/exceptions.h"
#include "framework/core/json/json.h"
#include "framework/core/services/core.h"
#include "framework/core/thread_utility.h"
#include "framework/core/tolvane_host_service.h"
#include "framework/crosspromo/banner_controller.h"
#include "framework/crosspromo/tavik/advertising_identifier.h"
#include "framework/logging/log.h"
#include "framework/privacy/advertising_id_service.h"
#include "framework/privacy/application_metadata_service.h"
#include "framework/privacy/consent_service.h"
#include "framework/privacy/system_locale_provider.h"
#include "platform/engine/debug.h"
#include "platform/http/status_code.h"
#include "platform/http/url.h"

namespace Pellago::CrossPromo::Tavik {

using Privacy::ConsentStatus;
using Privacy::ConsentType;

namespace {

// An empty text counts as blank, since all_of is true for an empty range. The cast is needed
// because isspace is undefined for negative char values, which UTF-8 bytes can be.
bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// Resumes after `seconds` of unscaled engine time, through the frame host's delayed calls.
base::Task<> WaitRealtime(int seconds) {
  // Not a coroutine: a missing host throws straight into QueryForAdUnitsQueue, whose outer catch
  // logs it and ends the retries.
  std::shared_ptr<ITolvaneHostService> host = Core::TolvaneHost();
  if (!host || !host->IsInitialized()) {
    throw InvalidOperationException("The frame host is not running, so the wait before the next attempt cannot start");
  }
  base::TaskCompletionSource<> elapsed;
  // The callback holds its own copy of the completion source, because the local one is gone by the
  // time the delay has passed.
  host->InvokeAfterRealtime([elapsed]() mutable { elapsed.SetResult(); }, static_cast<float>(seconds));
  return elapsed.GetTask();
}

// Moves the shared texts out of the element, so call it once per element. The assets are left
// alone, and the callers read them afterwards.
WaterfallEntry EntryFor(auto& element) {
  WaterfallEntry entry;
  entry.internalId = std::move(element.appId);
  // The elements carry no placement of their own, so every entry gets this one.
  entry.targetPlacement = "default";
  entry.impressionUrl = std::move(element.impressionUrl);
  entry.clickUrl = std::move(element.clickUrl);
  entry.displayName = std::move(element.appName);
  entry.mediaType = std::move(element.mediaType);
  entry.appStoreProductPageId = std::move(element.appStoreProductPageId);
  entry.alternativeClickUrl = std::move(element.alternativeClickUrl);
  return entry;
}

template <class TElement>
std::vector<WaterfallEntry> HtmlVideoEntries(std::vector<TElement>& elements) {
  std::vector<WaterfallEntry> entries;
  entries.reserve(elements.size());
  for (TElement& element : elements) {
    WaterfallEntry& entry = entries.emplace_back(EntryFor(element));
    entry.hostAssetUrl = std::move(element.assets.htmlUrl);
    // Copied before the move on the next line; in the other order creationId would be empty.
    entry.creationId = element.assets.videoUrl;
    entry.contentAssetsUrl.emplace(WaterfallEntry::kVideoContentKey, std::move(element.assets.videoUrl));
  }
  return entries;
}

// Banner units wider than this show the large ("ipad") banner creative.
constexpr float kLargeBannerWidth = 700.0f;

}  // namespace

// The comparison is strict: a width of 700 gets the standard creative, 728 the large one. It is
// evaluated while the answer is processed, not when the query is sent.
bool TavikWaterfallSource::UseIpadBanner() { return BannerController::GetSupportedBannerSize().x > kLargeBannerWidth; }

namespace {

std::mutex g_queryTimeLimitsLock;
// Empty until SetQueryTimeLimits is called; the defaults apply until then.
std::optional<TavikWaterfallSource::QueryTimeLimits> g_queryTimeLimits;

http::ClientOptions QueryClientOptions() {
  TavikWaterfallSource::QueryTimeLimits limits = TavikWaterfallSource::DefaultQueryTimeLimits();
  {
    // The lock is held just long enough to copy the limits.
    std::lock_guard lock(g_queryTimeLimitsLock);
    if (g_queryTimeLimits) limits = *g_queryTimeLimits;
  }
  return http::ClientOptions{.timeout = limits.total,
                             .stallTimeout = limits.stall,
                             .maxResponseBytes = TavikWaterfallSource::kMaxResponseBytes};
}

}  // namespace

TavikWaterfallSource::QueryTimeLimits TavikWaterfallSource::DefaultQueryTimeLimits() {
  // Read from a default-constructed ClientOptions, so these limits follow the HTTP client's own
  // defaults.
  const http::ClientOptions defaults;
  return {defaults.stallTimeout, defaults.timeout};
}

// The limits are read when a source is constructed, so a call here affects sources made later and
// leaves the client of an existing one as it is.
void TavikWaterfallSource::SetQueryTimeLimits(QueryTimeLimits limits) {
  std::lock_guard lock(g_queryTimeLimitsLock);
  g_queryTimeLimits = limits;
}

TavikWaterfallSource::TavikWaterfallSource() : client(QueryClientOptions()) {}

TavikWaterfallSource::~TavikWaterfallSource() {
  // The weak pointer allows the consent service to be gone before the source; there is nothing to
  // unsubscribe from then.
  if (auto consent = consentService_.lock()) consent->ConsentStatusChanged.Unsubscribe(consentSubscription_);
}

void TavikWaterfallSource::Initialize(GetAdControllerFunction getAdController) {
  GetAdController = std::move(getAdController);
  if (std::shared_ptr<Config> config = Core::Config()) {
    configNode = config->GetDeserializedPropertyTree<TavikConfigNode>(TavikConfigNode::ConfigKey);
  }
  // Without a configuration, or without this node in it, a default node stands in. The query code
  // dereferences configNode and needs it set from here until Deinitialize.
  if (!configNode) configNode = std::make_shared<TavikConfigNode>();
  auto metadata = Core::GetService<Privacy::IApplicationMetadataService>();
  // An empty id is accepted here; QueryServiceForAds then stops with a warning and sends nothing.
  appId = metadata ? metadata->StoreApplicationIdentifier() : std::string();
  idfv.clear();
  // Must be set before the consent status is processed: the identifier fetch may finish at once,
  // and it starts no query while this is false.
  initialized_ = true;

  Log::Info("Initializing TAVIK waterfall source");

  auto consent = Core::GetService<Privacy::IConsentService>();
  if (consent) {
    consentService_ = consent;
    ProcessConsentStatus(consent->GetConsentStatus(ConsentType::AdvertisingIdentifier));
  } else {
    Log::Warning(
        "[tavik] Consent Service implementation is not available in project. App might be liable for using IDFA w/o consent.");
    GetIdfaAndRequestAds();
  }
}

void TavikWaterfallSource::Deinitialize() {
  GetAdController = nullptr;
  configNode.reset();
  initialized_ = false;
  // Makes a consent change still on its way return early in OnConsentStatusChanged.
  consentDecided_.store(true);
  if (auto consent = consentService_.lock()) consent->ConsentStatusChanged.Unsubscribe(consentSubscription_);
  consentSubscription_ = {};
}

// Sends no request: the task is already complete and holds a SignResponse with empty texts and
// zero numbers, whatever the arguments.
base::Task<std::shared_ptr<IAdSignature>> TavikWaterfallSource::GetSkAdNetworkSignatureAsync(
    std::string /*promotedAppId*/, AdUnit /*adUnit*/, std::uint16_t /*fidelityType*/) {
  return base::Task<std::shared_ptr<IAdSignature>>::FromResult(
      std::static_pointer_cast<IAdSignature>(std::make_shared<SignResponse>()));
}

// Unknown waits for a decision, Granted fetches the identifier and then queries, and Denied
// queries at once without a fetch. A denial therefore still brings ads.
void TavikWaterfallSource::ProcessConsentStatus(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Unknown:
      if (auto consent = consentService_.lock()) {
        // The subscription holds a weak pointer, so the consent service does not keep the source
        // alive.
        std::weak_ptr<TavikWaterfallSource> weak = weak_from_this();
        consentSubscription_ = consent->ConsentStatusChanged.Subscribe(
            [weak](ConsentType consentType, ConsentStatus consentStatus) {
              if (auto self = weak.lock()) self->OnConsentStatusChanged(consentType, consentStatus);
            });
      }
      return;
    case ConsentStatus::Granted:
      consentDecided_.store(true);
      GetIdfaAndRequestAds();
      return;
    case ConsentStatus::Denied:
      consentDecided_.store(true);
      QueryServiceForAds();
      return;
  }
  throw ArgumentOutOfRangeException("status", std::to_string(static_cast<int>(status)),
                                    "The consent status is not a ConsentStatus value.");
}

void TavikWaterfallSource::OnConsentStatusChanged(ConsentType consentType, ConsentStatus consentStatus) {
  if (consentType != ConsentType::AdvertisingIdentifier) return;
  // An Unknown answer is no decision: keep listening.
  if (consentStatus == ConsentStatus::Unknown) return;
  // The exchange is atomic, so of two decisions arriving together one finds false and goes on,
  // while the other finds true and returns. This keeps a repeated announcement from starting a
  // second query.
  if (consentDecided_.exchange(true)) return;
  if (auto consent = consentService_.lock()) consent->ConsentStatusChanged.Unsubscribe(consentSubscription_);
  // The decision may be announced on a plugin thread; the query belongs to the main thread.
  std::weak_ptr<TavikWaterfallSource> weak = weak_from_this();
  Utility::ThreadUtility::ExecuteOnMainThread([weak, consentStatus] {
    auto self = weak.lock();
    // Deinitialize may have run between the announcement and this call. Without the test the query
    // would go on to use a configNode that has been reset.
    if (!self || !self->initialized_) return;
    self->ProcessConsentStatus(consentStatus);
  });
}

void TavikWaterfallSource::GetIdfaAndRequestAds() {
  base::Task<> step = GetIdfaAndRequestAdsAsync(shared_from_this());
  step.Detach("TavikWaterfallSource.GetIdfaAndRequestAds");
  // A step that finished at once has started the query already, which QueryCompletion
  // then follows.
  if (!step.IsCompleted()) query_ = step;
}

// Static, with the source passed as a shared_ptr: the coroutine keeps it, so the object stays
// alive while the identifier is awaited.
base::Task<> TavikWaterfallSource::GetIdfaAndRequestAdsAsync(std::shared_ptr<TavikWaterfallSource> self) {
  try {
    auto advertisingIds = Core::GetService<Privacy::IAdvertisingIdService>();
    if (!advertisingIds) {
      Log::Warning(
          "[tavik] Advertisements service is not available in the project, and the advertising identifier can't be fetched");
      // A missing service does not stop the query, which goes out with the all-zero identifier. A
      // fetch that fails is treated differently: it is logged below and no query follows.
      self->idfa = kZeroIdfa;
    } else {
      std::shared_ptr<Privacy::AdvertisingIdInfo> info = co_await advertisingIds->GetAdvertisingIdInfoAsync();
      if (!info) throw InvalidOperationException("The advertising identifier service answered with nothing");
      self->idfa = IdentifierFromAnswer(*info);
    }
  } catch (const std::exception& error) {
    Log::Error(std::string("[tavik] Error fetching Advertising Identifier. ") + error.what());
    co_return;
  }
  // The await may have lasted past a Deinitialize, which resets the configNode that
  // QueryServiceForAds dereferences.
  if (!self->initialized_) co_return;
  // QueryCompletion follows the query from here on.
  self->QueryServiceForAds();
}

// Starts at most one query and returns without waiting for its answer. It needs configNode to be
// set, which holds between Initialize and Deinitialize.
void TavikWaterfallSource::QueryServiceForAds() {
  if (appId.empty()) {
    Log::Warning("[tavik] App Id is not set in Tavik Config Node. Won't query service for ads.");
    return;
  }
  const TavikConfigNode& node = *configNode;
  if (!node.queryForBanners && !node.queryForEmbeddedSquare && !node.queryForInterstitials && !node.queryForRewarded) {
    Log::Warning(
        "[tavik] There's no ad unit for which 'Use' is marked as 'true' in the Tavik Config Node. Won't query service for ads.");
    return;
  }
  QueuePayload payload;
  payload.idfa = NullIfEmpty(idfa);
  payload.idfv = NullIfEmpty(idfv);
  payload.appId = NullIfEmpty(appId);
  payload.regionCode = NullIfEmpty(Privacy::SystemLocaleProvider::RegionInfo().Name);
  payload.deviceLanguage =
      NullIfEmpty(Privacy::SystemLocaleProvider::TwoLetterISOLanguageName(Privacy::SystemLocaleProvider::CultureInfo()));
  // With banners and rewarded switched on, "ad_units" becomes ["banner", "rewarded"]. The embedded
  // square is asked for as "video", the key its queue also has in the answer.
  if (node.queryForBanners) payload.adUnits.emplace_back("banner");
  if (node.queryForEmbeddedSquare) payload.adUnits.emplace_back("video");
  if (node.queryForInterstitials) payload.adUnits.emplace_back("interstitial");
  if (node.queryForRewarded) payload.adUnits.emplace_back("rewarded");

  // Replaces the identifier step that query_ may have held, so a waiter now follows the query
  // itself.
  query_ = QueryForAdUnitsQueue(shared_from_this(), std::move(payload));
  query_.Detach("TavikWaterfallSource.QueryForAdUnitsQueue");
}

base::Task<> TavikWaterfallSource::QueryForAdUnitsQueue(std::shared_ptr<TavikWaterfallSource> self,
                                                         QueuePayload payload) {
  try {
    // Address and body are settled before the first wait, so the retries do not read configNode
    // again. A bad service address throws here and is logged by the outer catch.
    const std::string url = ServiceAddress(self->configNode->serviceUrl, "api/queue");
    // Made once: every attempt sends the same bytes.
    const std::string body = Json::SerializeToString(payload);
    for (int attempt = 1; attempt <= kQueryAttempts; ++attempt) {
      Log::InfoFormat("Querying {0} on attempt {1} of {2}", url, attempt, kQueryAttempts);
      std::optional<http::Response> response;
      try {
        response = co_await self->client.PostAsync(url, body, std::string(kJsonContentType));
      } catch (const http::HttpRequestException&) {
        // No answer: a failed attempt like any other, reported by the retry warning below.
      }
      // The same bytes would be sent again, so a refused request is not repeated.
      if (response && response->statusCode == 400) {
        Log::Error("[tavik] Bad Request. No retry attempts will be made.\nRequest sent:" + response->sentBody +
                   "\nResponse received:" + response->body);
        co_return;
      }
      if (response && response->IsSuccessStatusCode()) {
        // This status comes without a body, so it is told apart before parsing and is not reported
        // as an empty answer.
        if (response->statusCode == 204) {
          Log::Info("[tavik] queue request was successful, but no content is available for this app.");
        } else {
          // An exception from parsing or processing goes to the outer catch: a malformed answer is
          // logged and not asked for again.
          self->ProcessQueueResponse(response->body);
        }
        co_return;
      }
      const std::string status = http::StatusCodeName(response ? response->statusCode : 0);
      Log::WarningFormat(
          "[tavik] Could not fetch data from server on attempt {0} of {1}. Http return code: {2}. Waiting {3} seconds to retry.",
          {attempt, kQueryAttempts, status, kRetryDelaySeconds});
      // No wait follows the last attempt: three attempts would mean two waits between them.
      if (attempt == kQueryAttempts) {
        Log::ErrorFormat("[tavik] Could not fetch queue data after {0} failed attempts.", kQueryAttempts);
        co_return;
      }
      co_await WaitRealtime(kRetryDelaySeconds);
    }
  } catch (const std::exception& error) {
    Log::ErrorFormat("[tavik] Exception during communication with server.\n{0}", engine::Debug::DescribeException(error));
  }
}

void TavikWaterfallSource::ProcessQueueResponse(const std::string& text) {
  std::shared_ptr<QueueResponse> response = ParseQueueResponse(text);
  if (!response) {
    Log::Warning("[tavik] Queue response was successful, but the response body is null!");
    return;
  }
  // A different id is logged and nothing more; the ads in the answer are still used.
  if (response->appId != appId) {
    Log::WarningFormat("[tavik] Queue response has a different app id than queried!. Queried: `{0}` Got: `{1}`", appId,
                       response->appId);
  }
  // The answer can arrive after Deinitialize has reset the configuration. The exception ends in
  // the log line of QueryForAdUnitsQueue.
  if (!configNode) throw InvalidOperationException("The waterfall source was deinitialized while its query ran");
  // Reached by an answer such as {"app": "x"}: its types are right, so it passes the check, but it
  // holds no queues.
  if (!response->queueAdUnits) throw InvalidOperationException("The queue response has no \"ad_units\" object");
  QueueAdUnits& units = *response->queueAdUnits;
  // Units are handled one by one, and an empty queue or a missing controller for one does not stop
  // the others. A queue for a unit that is switched off is ignored.
  if (configNode->queryForBanners) {
    SetUnitWaterfalls(AdUnit::Banner, units.banners,
                      "[tavik] Response for banners was successful, but the queue is empty!");
  }
  if (configNode->queryForEmbeddedSquare) {
    SetUnitWaterfalls(AdUnit::EmbeddedSquare, units.embeddedSquares,
                      "[tavik] Response for embedded squares was successful, but the queue is empty!");
  }
  if (configNode->queryForInterstitials) {
    SetUnitWaterfalls(AdUnit::Interstitial, units.interstitials,
                      "[tavik] Response for interstitials was successful, but the queue is empty!");
  }
  if (configNode->queryForRewarded) {
    SetUnitWaterfalls(AdUnit::Rewarded, units.rewarded,
                      "[tavik] Response for rewarded was successful, but the queue is empty!");
  }
}

template <class TElement>
void TavikWaterfallSource::SetUnitWaterfalls(AdUnit unit, std::vector<TElement>& elements,
                                             std::string_view emptyQueueWarning) {
  // The controller is not called for an empty queue, so the waterfall it may already have is not
  // replaced by an empty one.
  if (elements.empty()) {
    Log::Warning(std::string(emptyQueueWarning));
    return;
  }
  // GetAdController is empty after Deinitialize, and calling an empty std::function would throw.
  std::shared_ptr<IAdUnitController> controller = GetAdController ? GetAdController(unit) : nullptr;
  if (!controller) {
    Log::Error("[tavik] Could not communicate with Ad Controller to set waterfalls data");
    return;
  }
  // Chosen at compile time, because the banner overload takes two more arguments: the configured
  // container page and the size choice.
  if constexpr (std::is_same_v<TElement, BannerQueueResponseElement>) {
    controller->SetWaterfallsData(
        ToWaterfallEntries(std::move(elements), configNode->bannerHtmlContainer, UseIpadBanner()));
  } else {
    controller->SetWaterfallsData(ToWaterfallEntries(std::move(elements)));
  }
}

std::vector<WaterfallEntry> TavikWaterfallSource::ToWaterfallEntries(std::vector<BannerQueueResponseElement> elements,
                                                                     const std::string& bannerHtmlContainer,
                                                                     bool useIpadBanner) {
  std::vector<WaterfallEntry> entries;
  entries.reserve(elements.size());
  for (BannerQueueResponseElement& element : elements) {
    WaterfallEntry& entry = entries.emplace_back(EntryFor(element));
    // A reference, so the move below takes the text out of the element. creationId is copied
    // first, while the text is still there.
    std::string& creative = useIpadBanner ? element.assets.ipadBannerUrl : element.assets.standardBannerUrl;
    entry.hostAssetUrl = bannerHtmlContainer;
    entry.creationId = creative;
    entry.contentAssetsUrl.emplace(WaterfallEntry::kVideoContentKey, std::move(creative));
  }
  return entries;
}

std::vector<WaterfallEntry> TavikWaterfallSource::ToWaterfallEntries(
    std::vector<InterstitialQueueResponseElement> elements) {
  return HtmlVideoEntries(elements);
}

std::vector<WaterfallEntry> TavikWaterfallSource::ToWaterfallEntries(std::vector<RewardedQueueResponseElement> elements) {
  return HtmlVideoEntries(elements);
}

std::vector<WaterfallEntry> TavikWaterfallSource::ToWaterfallEntries(
    std::vector<EmbeddedSquareQueueResponseElement> elements) {
  std::vector<WaterfallEntry> entries;
  entries.reserve(elements.size());
  // Squares have no page in their assets, so hostAssetUrl keeps its default.
  for (EmbeddedSquareQueueResponseElement& element : elements) {
    WaterfallEntry& entry = entries.emplace_back(EntryFor(element));
    entry.creationId = element.assets.videoUrl;
    entry.contentAssetsUrl.emplace(WaterfallEntry::kVideoContentKey, std::move(element.assets.videoUrl));
  }
  return entries;
}

// Null means that there is nothing to read: a blank text or a lone scalar. A document of the wrong
// shape throws instead, so the caller can tell the two apart.
std::shared_ptr<QueueResponse> TavikWaterfallSource::ParseQueueResponse(std::string_view text) {
  if (IsBlank(text)) return nullptr;
  PropertyTree::TreePtr tree = Json::GetPropertyTreeFromJson(text);
  if (!tree) return nullptr;  // a lone scalar ("null")
  if (tree->HasSequentialLayout()) {
    throw QueueResponseFormatException("The queue response is an array, not an object");
  }
  // Must come before the conversion, so that a wrong type is refused as a whole and no partly
  // filled response is built.
  CheckQueueResponseTypes(*tree);
  return Json::DeserializeFromPropertyTree<QueueResponse>(tree);
}

// Parsing comes first, so an unusable configured address fails here with a clear message and not
// inside the HTTP client.
std::string TavikWaterfallSource::ServiceAddress(std::string_view serviceUrl, std::string_view path) {
  std::optional<http::Url> base = http::Url::Parse(serviceUrl);
  if (!base) throw ArgumentException("The service address is not an http or https address", "serviceUrl");
  return base->WithPath(path).ToString();
}

}  // namespace Pellago::CrossPromo::Tavik
