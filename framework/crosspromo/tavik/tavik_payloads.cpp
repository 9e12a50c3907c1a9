/*
 * Ties the queue server's documents to their JSON keys and refuses an answer whose members have
 * the wrong JSON type. RegisterTavikPayloadTypes fills the shared type registry, so it has to run
 * before the JSON layer writes or reads one of these documents. CheckQueueResponseTypes works on
 * the parsed tree, before it is turned into a QueueResponse: it walks from the root through the
 * units to the elements and their assets, using Member for objects and arrays and CheckTexts for
 * strings. The check keeps no state and ends at the first mismatch by throwing through Refuse. Its
 * key lists repeat the registered keys, so the two must change together.
 */
#include "framework/crosspromo/tavik/tavik_payloads.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "base/type_registry.h"
#include "framework/core/json/json_object_type.h"

namespace Pellago::CrossPromo::Tavik {

namespace {

constexpr const char* kModule = "Pellago.CrossPromo.Tavik";

// The fields every element kind shares, then its asset object.
template <class TElement>
void RegisterElement(base::TypeRegistry& reg, std::string fullName) {
  // The four element structs derive from different instantiations of QueueResponseElement and so
  // share no common base; the same fields are therefore registered once per type.
  // SerializeToJsonAs sets the key of the Field just before it. A Field without it, such as
  // "assets", goes by the name given there.
  reg.Class<TElement>(std::move(fullName), kModule)
      .Field("appId", &TElement::appId)
      .SerializeToJsonAs("app_id")
      .Field("appStoreProductPageId", &TElement::appStoreProductPageId)
      .SerializeToJsonAs("app_store_product_page_id")
      .Field("alternativeClickUrl", &TElement::alternativeClickUrl)
      .SerializeToJsonAs("alternative_click_url")
      .Field("appName", &TElement::appName)
      .SerializeToJsonAs("app_name")
      .Field("clickUrl", &TElement::clickUrl)
      .SerializeToJsonAs("click_url")
      .Field("impressionUrl", &TElement::impressionUrl)
      .SerializeToJsonAs("impression_url")
      .Field("mediaType", &TElement::mediaType)
      .SerializeToJsonAs("app_type")
      .Field("assets", &TElement::assets);
}

// The interstitial and rewarded asset structs are unrelated types with equal member names, so one
// template serves both. The banner and square assets have other members and are registered by
// hand.
template <class TAssets>
void RegisterHtmlVideoAssets(base::TypeRegistry& reg, std::string fullName) {
  reg.Class<TAssets>(std::move(fullName), kModule)
      .Field("htmlUrl", &TAssets::htmlUrl)
      .SerializeToJsonAs("html")
      .Field("videoUrl", &TAssets::videoUrl)
      .SerializeToJsonAs("video");
}

const char* TypeName(JsonObjectType type) {
  switch (type) {
    case JsonObjectType::String:
      return "a string";
    case JsonObjectType::Object:
      return "an object";
    case JsonObjectType::Number:
      return "a number";
    case JsonObjectType::Boolean:
      return "a boolean";
    case JsonObjectType::Array:
      return "an array";
    case JsonObjectType::Null:
      return "null";
  }
  // Reached for a value outside the enumerators. The switch has no default, so a compiler can
  // still point out an enumerator that is added later.
  return "a value";
}

// The tree keeps a parsed leaf's kind beside its text; a leaf added by code counts as a string.
JsonObjectType LeafType(const PropertyTree::LeafView& leaf) { return leaf.ObjectType(); }

// A tree node stands for an object or an array; strings, numbers, booleans and null are leaves and
// are named by TypeName instead.
const char* NodeType(const PropertyTree& tree) { return tree.HasSequentialLayout() ? "an array" : "an object"; }

// Where a member sits ("ad_units/banner/3/assets/ipad"), put together only for the message
// of a refusal: the check itself touches every element and should not build texts for them.
struct MemberPath {
  bool inUnits = false;  // below "ad_units"
  // Views, not copies: the texts they point to must outlive the path.
  std::string_view unit;
  std::string_view element;
  bool inAssets = false;

  // Joins the parts that are set, outermost first. With unit "banner", element "3" and key
  // "app_id" the result is "ad_units/banner/3/app_id"; an empty key names the element itself,
  // "ad_units/banner/3".
  std::string With(std::string_view key) const {
    std::string path;
    auto add = [&path](std::string_view part) {
      if (!path.empty()) path += '/';
      path += part;
    };
    if (inUnits) add("ad_units");
    if (!unit.empty()) add(unit);
    if (!element.empty()) add(element);
    if (inAssets) add("assets");
    if (!key.empty()) add(key);
    return path;
  }
};

// For `"banner": "x"` the text reads: The queue response's "ad_units/banner" is a string, not an
// array. Callers rely on this never returning and have no path of their own for after it.
[[noreturn]] void Refuse(const MemberPath& where, std::string_view key, const char* expected, const char* found) {
  throw QueueResponseFormatException("The queue response's \"" + where.With(key) + "\" is " + found + ", not " +
                                     expected);
}

// Each of `keys` that `node` holds is a string or null.
void CheckTexts(const PropertyTree& node, const MemberPath& where, std::span<const std::string_view> keys) {
  // The kind is tested before the name, so the key search runs just for leaves that could be
  // wrong. A number under "app_id" is refused, while a number under a key not in the list passes.
  for (const PropertyTree::LeafView leaf : node.Properties()) {
    const JsonObjectType type = LeafType(leaf);
    if (type == JsonObjectType::String || type == JsonObjectType::Null) continue;
    if (std::find(keys.begin(), keys.end(), leaf.Key()) != keys.end()) Refuse(where, leaf.Key(), "a string", TypeName(type));
  }
  // An object or array value is a child tree and does not show up among the leaves. Without this
  // second loop `"click_url": {}` would pass as if the member were missing.
  for (const PropertyTree::ChildView child : node.PropertyTrees()) {
    if (std::find(keys.begin(), keys.end(), child.Key()) != keys.end()) {
      Refuse(where, child.Key(), "a string", NodeType(child.Node()));
    }
  }
}

// The member `key` of `node`, when it is an object (an array when `array`); null when it is
// missing or null; any other value is refused.
const PropertyTree* Member(const PropertyTree& node, const MemberPath& where, std::string_view key, bool array) {
  const char* expected = array ? "an array" : "an object";
  // This finds the key when its value is an object or array; the layout then tells the two apart.
  if (const PropertyTree::TreePtr child = node.GetPropertyTree(key)) {
    if (child->HasSequentialLayout() != array) Refuse(where, key, expected, NodeType(*child));
    // The caller gets a borrowed pointer. The local TreePtr ends here, so the result is good while
    // the parent tree holds the child.
    return child.get();
  }
  // No child tree has this key, but a leaf may. Null counts as missing, and another scalar is
  // refused, so `"assets": 5` does not pass for an element without assets.
  for (const PropertyTree::LeafView leaf : node.Properties()) {
    if (leaf.Key() != key) continue;
    const JsonObjectType type = LeafType(leaf);
    if (type != JsonObjectType::Null) Refuse(where, key, expected, TypeName(type));
    return nullptr;
  }
  return nullptr;
}

// These are the text keys set in RegisterElement. A text field added there needs its key here too,
// or a value of the wrong type gets past the check.
constexpr std::array<std::string_view, 7> kElementTexts = {
    "app_id", "app_store_product_page_id", "alternative_click_url", "app_name", "click_url", "impression_url",
    "app_type"};
// The asset keys of all four kinds together, used for each unit alike. A banner whose assets hold
// a number under "html" is refused as well, although BannerAssetCollection has no such field.
constexpr std::array<std::string_view, 4> kAssetTexts = {"standard", "ipad", "html", "video"};
constexpr std::array<std::string_view, 1> kAppText = {"app"};

}  // namespace

// Expects an object at the root; ParseQueueResponse refuses an array before calling this.
void CheckQueueResponseTypes(const PropertyTree& response) {
  CheckTexts(response, {}, kAppText);
  const PropertyTree* units = Member(response, {}, "ad_units", /*array=*/false);
  // A missing or null "ad_units" is not a type error. It passes here and leaves queueAdUnits null,
  // which ProcessQueueResponse then deals with.
  if (units == nullptr) return;
  // The same names as the keys of QueueAdUnits below; "video" is the queue of the embedded
  // squares.
  for (std::string_view unit : {"banner", "interstitial", "rewarded", "video"}) {
    const PropertyTree* elements = Member(*units, {.inUnits = true}, unit, /*array=*/true);
    if (elements == nullptr) continue;
    // Leaves of this array are elements that are not objects, so the first one found ends the
    // check. Even null is refused here, unlike null for a named member.
    for (const PropertyTree::LeafView leaf : elements->Properties()) {
      Refuse({.inUnits = true, .unit = unit}, leaf.Key(), "an object", TypeName(LeafType(leaf)));
    }
    for (const PropertyTree::ChildView element : elements->PropertyTrees()) {
      // The element's key lives in `element` (an index is written out there), which outlasts
      // every use of the path below.
      const MemberPath where{.inUnits = true, .unit = unit, .element = element.Key()};
      const PropertyTree& node = element.Node();
      // An array nested in the unit's array is also a child tree, so it has to be told apart from
      // an object. The empty key makes the message name the element.
      if (node.HasSequentialLayout()) Refuse(where, "", "an object", "an array");
      CheckTexts(node, where, kElementTexts);
      if (const PropertyTree* assets = Member(node, where, "assets", /*array=*/false)) {
        CheckTexts(*assets, {.inUnits = true, .unit = unit, .element = element.Key(), .inAssets = true}, kAssetTexts);
      }
    }
  }
}

void RegisterTavikPayloadTypes() {
  base::TypeRegistry& reg = base::TypeRegistry::Instance();

  reg.Class<QueuePayload>("Pellago.CrossPromo.Tavik.QueuePayload", kModule)
      .Field("idfa", &QueuePayload::idfa)
      .Field("idfv", &QueuePayload::idfv)
      .Field("appId", &QueuePayload::appId)
      .SerializeToJsonAs("app_id")
      .Field("regionCode", &QueuePayload::regionCode)
      .SerializeToJsonAs("device_region")
      .Field("deviceLanguage", &QueuePayload::deviceLanguage)
      .SerializeToJsonAs("device_language")
      .Field("adUnits", &QueuePayload::adUnits)
      .SerializeToJsonAs("ad_units");

  reg.Class<BannerAssetCollection>("Pellago.CrossPromo.Tavik.BannerAssetCollection", kModule)
      .Field("standardBannerUrl", &BannerAssetCollection::standardBannerUrl)
      .SerializeToJsonAs("standard")
      .Field("ipadBannerUrl", &BannerAssetCollection::ipadBannerUrl)
      .SerializeToJsonAs("ipad");
  // Asset types come first, then the elements that contain them, then the lists of elements and
  // the response around those.
  RegisterHtmlVideoAssets<InterstitialAssetCollection>(reg, "Pellago.CrossPromo.Tavik.InterstitialAssetCollection");
  RegisterHtmlVideoAssets<RewardedAssetCollection>(reg, "Pellago.CrossPromo.Tavik.RewardedAssetCollection");
  reg.Class<EmbeddedSquareAssetCollection>("Pellago.CrossPromo.Tavik.EmbeddedSquareAssetCollection", kModule)
      .Field("videoUrl", &EmbeddedSquareAssetCollection::videoUrl)
      .SerializeToJsonAs("video");

  RegisterElement<BannerQueueResponseElement>(reg, "Pellago.CrossPromo.Tavik.BannerQueueResponseElement");
  RegisterElement<InterstitialQueueResponseElement>(reg, "Pellago.CrossPromo.Tavik.InterstitialQueueResponseElement");
  RegisterElement<RewardedQueueResponseElement>(reg, "Pellago.CrossPromo.Tavik.RewardedQueueResponseElement");
  RegisterElement<EmbeddedSquareQueueResponseElement>(reg,
                                                      "Pellago.CrossPromo.Tavik.EmbeddedSquareQueueResponseElement");

  // The keys match the unit names that QueryServiceForAds puts into the request, so a queue comes
  // back under the name it was asked for.
  reg.Class<QueueAdUnits>("Pellago.CrossPromo.Tavik.QueueAdUnits", kModule)
      .Field("banners", &QueueAdUnits::banners)
      .SerializeToJsonAs("banner")
      .Field("interstitials", &QueueAdUnits::interstitials)
      .SerializeToJsonAs("interstitial")
      .Field("rewarded", &QueueAdUnits::rewarded)
      .Field("embeddedSquares", &QueueAdUnits::embeddedSquares)
      .SerializeToJsonAs("video");
  reg.Class<QueueResponse>("Pellago.CrossPromo.Tavik.QueueResponse", kModule)
      .Field("appId", &QueueResponse::appId)
      .SerializeToJsonAs("app")
      .Field("queueAdUnits", &QueueResponse::queueAdUnits)
      .SerializeToJsonAs("ad_units");

  // The identifiers go out as "tracking_idfa" and "tracking_idfv" here, while the queue request
  // sends them as "idfa" and "idfv". The two sets of keys are not interchangeable.
  reg.Class<PayloadBase>("Pellago.CrossPromo.Tavik.PayloadBase", kModule)
      .Field("idfa", &PayloadBase::idfa)
      .SerializeToJsonAs("tracking_idfa")
      .Field("idfv", &PayloadBase::idfv)
      .SerializeToJsonAs("tracking_idfv")
      .Field("appId", &PayloadBase::appId)
      .SerializeToJsonAs("app_id");
  // Base brings in the three PayloadBase fields. Without it an event would be written without its
  // identifiers and app id.
  reg.Class<EventPayload>("Pellago.CrossPromo.Tavik.EventPayload", kModule)
      .Base<PayloadBase>()
      .Field("eventType", &EventPayload::eventType)
      .SerializeToJsonAs("event_type")
      .Field("adUnitType", &EventPayload::adUnitType)
      .SerializeToJsonAs("placement_name")
      .Field("promotedAppName", &EventPayload::promotedAppName)
      .SerializeToJsonAs("promoted_app_name")
      .Field("promotedAppId", &EventPayload::promotedAppId)
      .SerializeToJsonAs("promoted_app_id")
      .Field("promotedAppType", &EventPayload::promotedAppType)
      .SerializeToJsonAs("promoted_app_type")
      .Field("clickTrackingUrl", &EventPayload::clickTrackingUrl)
      .SerializeToJsonAs("url")
      .Field("assetUrl", &EventPayload::assetUrl)
      .SerializeToJsonAs("asset");

  reg.Class<SignRequest>("Pellago.CrossPromo.Tavik.SignRequest", kModule)
      .Field("promotedAppId", &SignRequest::promotedAppId)
      .SerializeToJsonAs("promoted_app_id")
      .Field("promotingAppId", &SignRequest::promotingAppId)
      .SerializeToJsonAs("source_app_id")
      .Field("adUnit", &SignRequest::adUnit)
      .SerializeToJsonAs("ad_unit")
      .Field("apiVersion", &SignRequest::apiVersion)
      .SerializeToJsonAs("api_version")
      .Field("fidelityType", &SignRequest::fidelityType)
      .SerializeToJsonAs("fidelity_type");
  // The keys differ from those of the request: "promoted_app" and "source_app" here,
  // "promoted_app_id" and "source_app_id" there.
  reg.Class<SignResponse>("Pellago.CrossPromo.Tavik.SignResponse", kModule)
      .Field("promotedAppId", &SignResponse::promotedAppId)
      .SerializeToJsonAs("promoted_app")
      .Field("promotingAppId", &SignResponse::promotingAppId)
      .SerializeToJsonAs("source_app")
      .Field("nonce", &SignResponse::nonce)
      .Field("signature", &SignResponse::signature)
      .Field("campaignId", &SignResponse::campaignId)
      .SerializeToJsonAs("campaign_id")
      .Field("timestamp", &SignResponse::timestamp);
}

}  // namespace Pellago::CrossPromo::Tavik
