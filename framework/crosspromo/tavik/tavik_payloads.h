// The documents exchanged with the queue server, written and read through the framework's
// JSON layer by their registered fields (register_types.cpp gives each its key).
//
//   QueuePayload      the body of POST api/queue
//   QueueResponse     its answer: the queues of every unit, elements with their assets
//   EventPayload      the body of POST api/event (an impression), on PayloadBase
//   SignRequest / SignResponse   the install-attribution signature exchange of another
//                     platform; nothing here sends one, the types keep the format whole
//
// Writing: compact UTF-8, keys in declaration order (a derived document's own keys before
// its base's), and an empty value as JSON null, which is why the texts we send are
// NullableText: NullIfEmpty turns an empty text into "no value". Reading: members the
// documents do not name are ignored and missing ones keep their defaults, so an element
// without "assets" reads with empty addresses.
//
// Threads: plain values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/exceptions.h"
#include "framework/core/property_tree.h"
#include "framework/crosspromo/i_waterfalls_source.h"

namespace Pellago::CrossPromo::Tavik {

// The content type of both requests.
inline constexpr std::string_view kJsonContentType = "application/json; charset=utf-8";
// The advertising identifier sent when the user's own may not be used.
inline constexpr const char* kZeroIdfa = "00000000-0000-0000-0000-000000000000";

using NullableText = std::optional<std::string>;
inline NullableText NullIfEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return NullableText(std::move(text));
}

// ---- The queue request ----

struct QueuePayload {
  NullableText idfa;
  NullableText idfv;
  NullableText appId;
  NullableText regionCode;
  NullableText deviceLanguage;
  std::vector<std::string> adUnits;
};

// ---- The queue response ----

struct BannerAssetCollection {
  std::string standardBannerUrl;
  std::string ipadBannerUrl;
};
struct InterstitialAssetCollection {
  std::string htmlUrl;
  std::string videoUrl;
};
struct RewardedAssetCollection {
  std::string htmlUrl;
  std::string videoUrl;
};
struct EmbeddedSquareAssetCollection {
  std::string videoUrl;
};

// What every element kind carries; the kinds differ only in their asset object.
template <class TAssets>
struct QueueResponseElement {
  std::string appId;
  std::string appStoreProductPageId;
  std::string alternativeClickUrl;
  std::string appName;
  std::string clickUrl;
  std::string impressionUrl;
  std::string mediaType;
  TAssets assets;
};
struct BannerQueueResponseElement : QueueResponseElement<BannerAssetCollection> {};
struct InterstitialQueueResponseElement : QueueResponseElement<InterstitialAssetCollection> {};
struct RewardedQueueResponseElement : QueueResponseElement<RewardedAssetCollection> {};
struct EmbeddedSquareQueueResponseElement : QueueResponseElement<EmbeddedSquareAssetCollection> {};

struct QueueAdUnits {
  std::vector<BannerQueueResponseElement> banners;
  std::vector<InterstitialQueueResponseElement> interstitials;
  std::vector<RewardedQueueResponseElement> rewarded;
  std::vector<EmbeddedSquareQueueResponseElement> embeddedSquares;
};

struct QueueResponse {
  std::string appId;
  // Null when the answer has no "ad_units".
  std::shared_ptr<QueueAdUnits> queueAdUnits;
};

// ---- The impression event ----

struct PayloadBase {
  NullableText idfa;
  NullableText idfv;
  NullableText appId;
};

struct EventPayload : PayloadBase {
  NullableText eventType;
  NullableText adUnitType;
  NullableText promotedAppName;
  NullableText promotedAppId;
  NullableText promotedAppType;
  NullableText clickTrackingUrl;
  NullableText assetUrl;
};

// ---- The signature exchange ----

struct SignRequest {
  static constexpr const char* kApiVersion = "2.1";
  NullableText promotedAppId;
  NullableText promotingAppId;
  NullableText adUnit;
  NullableText apiVersion = NullableText(kApiVersion);
  std::uint16_t fidelityType = 0;
};

class SignResponse : public IAdSignature {
 public:
  std::string promotedAppId;
  std::string promotingAppId;
  std::string nonce;
  std::string signature;
  std::uint16_t campaignId = 0;
  std::int64_t timestamp = 0;

  std::string Signature() const override { return signature; }
  std::string Nonce() const override { return nonce; }
  std::int64_t Timestamp() const override { return timestamp; }
  std::uint16_t CampaignId() const override { return campaignId; }
  std::string PromotedAppId() const override { return promotedAppId; }
  std::string PromotingAppId() const override { return promotingAppId; }
};

// A queue answer that is JSON but not of the protocol's shape: a member of the wrong type.
class QueueResponseFormatException : public Exception {
 public:
  using Exception::Exception;
};

// Checks the JSON types of the members a QueueResponse is read from: "app" a string,
// "ad_units" an object, its unit members arrays of objects, their texts strings and
// "assets" an object of strings (null stands for any of them: an empty value). Members the
// protocol does not name are not looked at. Throws QueueResponseFormatException naming the
// first member of another type, so that a wrong document is refused whole instead of being
// read into half-empty ads.
void CheckQueueResponseTypes(const PropertyTree& response);

// Registers the documents with their keys (called by RegisterTavikTypes).
void RegisterTavikPayloadTypes();

}  // namespace Pellago::CrossPromo::Tavik
