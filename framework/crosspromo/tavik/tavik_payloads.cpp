#include "framework/crosspromo/tavik/tavik_payloads.h"

#include "base/type_registry.h"

namespace Pellago::CrossPromo::Tavik {

namespace {

constexpr const char* kModule = "Pellago.CrossPromo.Tavik";

// The fields every element kind shares, then its asset object.
template <class TElement>
void RegisterElement(base::TypeRegistry& reg, std::string fullName) {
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

template <class TAssets>
void RegisterHtmlVideoAssets(base::TypeRegistry& reg, std::string fullName) {
  reg.Class<TAssets>(std::move(fullName), kModule)
      .Field("htmlUrl", &TAssets::htmlUrl)
      .SerializeToJsonAs("html")
      .Field("videoUrl", &TAssets::videoUrl)
      .SerializeToJsonAs("video");
}

}  // namespace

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

  reg.Class<PayloadBase>("Pellago.CrossPromo.Tavik.PayloadBase", kModule)
      .Field("idfa", &PayloadBase::idfa)
      .SerializeToJsonAs("tracking_idfa")
      .Field("idfv", &PayloadBase::idfv)
      .SerializeToJsonAs("tracking_idfv")
      .Field("appId", &PayloadBase::appId)
      .SerializeToJsonAs("app_id");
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
