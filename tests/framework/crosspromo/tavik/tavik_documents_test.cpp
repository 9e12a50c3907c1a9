// The queue-server client's settings node and wire documents, through the JSON layer.
#include <gtest/gtest.h>

#include "framework/core/json/json.h"
#include "framework/core/json/invalid_json_format_exception.h"
#include "framework/crosspromo/tavik/tavik_config_node.h"
#include "framework/crosspromo/tavik/tavik_payloads.h"
#include "framework/crosspromo/tavik/tavik_waterfall_source.h"

namespace {

using namespace Pellago;
using namespace Pellago::CrossPromo::Tavik;

// Compares a node built in code with one read from JSON, then looks at the type's registered field
// data. The registry lookup needs the type registration that main does before the tests run.
TEST(TavikConfigNodeTest, DefaultsAndTheSettingsReadFromTheConfigurationText) {
  const TavikConfigNode fresh;
  EXPECT_EQ(fresh.Key(), "CrossPromo.Tavik");
  // rfind with position 0 can match only at the start, so this is a prefix test: 0 when the
  // address begins with the scheme, npos otherwise.
  EXPECT_EQ(fresh.serviceUrl.rfind("https://", 0), 0u);
  EXPECT_EQ(fresh.serviceUrl.back(), '/');
  EXPECT_EQ(fresh.editorIdfa, "11122233-0000-0000-0000-000000000000");
  EXPECT_EQ(fresh.appStoreId, "");
  EXPECT_FALSE(fresh.useDifferentAppIdInEditor);
  EXPECT_TRUE(fresh.bannerHtmlContainer.ends_with("/banner.html"));
  EXPECT_TRUE(fresh.queryForBanners && fresh.queryForEmbeddedSquare && fresh.queryForInterstitials &&
              fresh.queryForRewarded);

  // Only three members are given, so any other setting has to come from the member defaults. The
  // one flag present is set to false, the opposite of its default, so a flag that was never read
  // would show.
  auto node = Json::DeserializeFromString<TavikConfigNode>(
      R"({"serviceUrl": "http://127.0.0.1:8080/", "queryForBanners": false, "bannerHtmlContainer": "b.html"})");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->serviceUrl, "http://127.0.0.1:8080/");
  EXPECT_FALSE(node->queryForBanners);
  EXPECT_TRUE(node->queryForRewarded) << "a flag left out keeps its default";
  EXPECT_EQ(node->bannerHtmlContainer, "b.html");
  // The key is not in the text, so it must belong to the type itself.
  EXPECT_EQ(node->Key(), "CrossPromo.Tavik");

  const base::ClassInfo* type = base::TypeRegistry::Instance().FindClass<TavikConfigNode>();
  ASSERT_NE(type, nullptr);
  const base::FieldInfo* appStoreId = type->FindField("appStoreId");
  ASSERT_NE(appStoreId, nullptr);
  const ObsoleteField* obsolete = appStoreId->declarations.Get<ObsoleteField>();
  ASSERT_NE(obsolete, nullptr);
  EXPECT_EQ(obsolete->message, "This field is no longer used. Use value from Application Metadata instead.");
  // The counter-case: a field in use carries no such declaration, and the lookup answers null for
  // it.
  EXPECT_EQ(type->FindField("serviceUrl")->declarations.Get<ObsoleteField>(), nullptr);
}

// The upgrade reports whether it changed anything, so both the return value and the resulting
// address are checked.
TEST(TavikConfigNodeTest, UpgradeVersionMovesOnlyThePlainHttpDevelopmentAddressToHttps) {
  struct Case {
    std::string before;
    std::string after;
    bool changed;
  };
  // The second row is an address already upgraded, so a second run must change nothing. The
  // loopback row is plain http too and stays as it is: the whole address decides, not the scheme.
  const Case cases[] = {
      {TavikConfigNode::FormerDevelopmentServiceUrl, TavikConfigNode::DevelopmentServiceUrl, true},
      {TavikConfigNode::DevelopmentServiceUrl, TavikConfigNode::DevelopmentServiceUrl, false},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    TavikConfigNode node;
    node.serviceUrl = c.before;
    EXPECT_EQ(node.UpgradeVersion(), c.changed) << c.before;
    EXPECT_EQ(node.serviceUrl, c.after);
  }
  const std::string former = TavikConfigNode::FormerDevelopmentServiceUrl;
  EXPECT_EQ("https" + former.substr(4), TavikConfigNode::DevelopmentServiceUrl) << "the same address, other scheme";
}

// The whole text is compared, so the order of keys counts as much as their values. The members
// left unset here are the ones expected as null; they are written, not left out.
TEST(TavikDocumentsTest, EmptyTextsAreWrittenAsNullInTheStatedKeyOrder) {
  QueuePayload queue;
  queue.idfa = kZeroIdfa;
  queue.appId = "com.ostrevan.arena";
  queue.adUnits = {"interstitial"};
  EXPECT_EQ(Json::SerializeToString(queue),
            R"({"idfa":"00000000-0000-0000-0000-000000000000","idfv":null,"app_id":"com.ostrevan.arena",)"
            R"("device_region":null,"device_language":null,"ad_units":["interstitial"]})");

  // The api_version in the expected text is not set here, so it comes from the member's default.
  SignRequest sign;
  sign.promotedAppId = "com.ostrevan.kartrush";
  sign.fidelityType = 1;
  EXPECT_EQ(Json::SerializeToString(sign),
            R"({"promoted_app_id":"com.ostrevan.kartrush","source_app_id":null,"ad_unit":null,"api_version":"2.1",)"
            R"("fidelity_type":1})");
  EXPECT_EQ(NullIfEmpty(""), std::nullopt);
  EXPECT_EQ(NullIfEmpty("x"), std::optional<std::string>("x"));
}

TEST(TavikDocumentsTest, ASignResponseIsReadByItsKeys) {
  // The timestamp is larger than 32 bits can hold (about 4.29 billion), so a narrower field would
  // not give the same number back.
  auto response = Json::DeserializeFromString<SignResponse>(
      R"({"promoted_app":"a","source_app":"b","nonce":"n","signature":"s","campaign_id":12,"timestamp":1700000000123})");
  ASSERT_TRUE(response);
  // Read through the interface, whose names differ from the wire: "source_app" is answered by
  // PromotingAppId.
  const CrossPromo::IAdSignature& signature = *response;
  EXPECT_EQ(signature.PromotedAppId(), "a");
  EXPECT_EQ(signature.PromotingAppId(), "b");
  EXPECT_EQ(signature.Nonce(), "n");
  EXPECT_EQ(signature.Signature(), "s");
  EXPECT_EQ(signature.CampaignId(), 12);
  EXPECT_EQ(signature.Timestamp(), 1700000000123);
}

TEST(TavikDocumentsTest, AQueueResponseIsReadByItsKeysWithNullsAsEmptyTexts) {
  // One answer holds several edge cases: an unknown member with nested content, a null text, a
  // null list, and the "video" key, whose elements land in embeddedSquares.
  auto response = TavikWaterfallSource::ParseQueueResponse(R"({
    "app": "com.ostrevan.arena", "extra": {"ignored": [1, 2]},
    "ad_units": {
      "banner": [{"app_id": "b1", "assets": {"standard": "s.png", "ipad": "i.png"}}],
      "video": [{"app_id": "v1", "app_name": null, "assets": {"video": "v.mp4"}}],
      "interstitial": [{"app_id": "i1", "app_store_product_page_id": "p", "alternative_click_url": "alt",
                        "app_name": "Name", "click_url": "c", "impression_url": "t", "app_type": "game",
                        "assets": {"html": "h.html", "video": "i.mp4"}}],
      "rewarded": null
    }})");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->appId, "com.ostrevan.arena");
  ASSERT_TRUE(response->queueAdUnits);
  const QueueAdUnits& units = *response->queueAdUnits;
  // The sizes are asserted before indexing, since reading element 0 of an empty vector is
  // undefined behaviour.
  ASSERT_EQ(units.banners.size(), 1u);
  EXPECT_EQ(units.banners[0].assets.ipadBannerUrl, "i.png");
  ASSERT_EQ(units.embeddedSquares.size(), 1u);
  EXPECT_EQ(units.embeddedSquares[0].appName, "");
  EXPECT_TRUE(units.rewarded.empty());
  ASSERT_EQ(units.interstitials.size(), 1u);
  const InterstitialQueueResponseElement& element = units.interstitials[0];
  EXPECT_EQ(element.appStoreProductPageId, "p");
  EXPECT_EQ(element.alternativeClickUrl, "alt");
  EXPECT_EQ(element.impressionUrl, "t");
  EXPECT_EQ(element.mediaType, "game");
  EXPECT_EQ(element.assets.htmlUrl, "h.html");

  // The banner has both a standard and an iPad picture. With the flag set the entry takes "i.png"
  // as its creation id, not "s.png".
  auto ipad = TavikWaterfallSource::ToWaterfallEntries(units.banners, "container.html", /*useIpadBanner=*/true);
  ASSERT_EQ(ipad.size(), 1u);
  EXPECT_EQ(ipad[0].creationId, "i.png");
  EXPECT_EQ(ipad[0].hostAssetUrl, "container.html");
  auto entries = TavikWaterfallSource::ToWaterfallEntries(units.interstitials);
  EXPECT_EQ(entries[0].alternativeClickUrl, "alt");
  EXPECT_EQ(entries[0].appStoreProductPageId, "p");
  EXPECT_FALSE(TavikWaterfallSource::UseIpadBanner()) << "the banner unit's 320-wide size";

  // Blank text and a literal null give no response without throwing, while text cut off in the
  // middle throws. Callers have to handle both outcomes.
  EXPECT_EQ(TavikWaterfallSource::ParseQueueResponse("  \n"), nullptr);
  EXPECT_EQ(TavikWaterfallSource::ParseQueueResponse("null"), nullptr);
  EXPECT_THROW(TavikWaterfallSource::ParseQueueResponse(R"({"app": "x", "ad_units": {)"), InvalidJsonFormatException);
}

TEST(TavikDocumentsTest, MembersOfTheWrongTypeRefuseTheWholeAnswer) {
  // The reason names the place as member names and zero-based indexes joined by slashes: the
  // app_id of the first interstitial is "ad_units/interstitial/0/app_id". The last row has the
  // wrong type at the root, so its expected text starts after the path.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"app": 5})", R"("app" is a number, not a string)"},
      {R"({"app": {"id": "x"}})", R"("app" is an object, not a string)"},
      {R"({"ad_units": []})", R"("ad_units" is an array, not an object)"},
      {R"({"ad_units": "none"})", R"("ad_units" is a string, not an object)"},
      {R"({"ad_units": {"banner": {}}})", R"("ad_units/banner" is an object, not an array)"},
      {R"({"ad_units": {"video": [1]}})", R"("ad_units/video/0" is a number, not an object)"},
      {R"({"ad_units": {"rewarded": [[]]}})", R"("ad_units/rewarded/0" is an array, not an object)"},
      {R"({"ad_units": {"interstitial": [{"app_id": true}]}})",
       R"("ad_units/interstitial/0/app_id" is a boolean, not a string)"},
      {R"({"ad_units": {"interstitial": [{"assets": "v.mp4"}]}})",
       R"("ad_units/interstitial/0/assets" is a string, not an object)"},
      {R"({"ad_units": {"banner": [{"assets": {"standard": ["s"]}}]}})",
       R"("ad_units/banner/0/assets/standard" is an array, not a string)"},
      {R"([{"app": "x"}])", "is an array, not an object"},
  };
  for (const auto& [text, reason] : cases) {
    try {
      TavikWaterfallSource::ParseQueueResponse(text);
      // Reached only when the parse did not throw. An exception of an unrelated type passes the
      // handler below and fails the test as well.
      ADD_FAILURE() << text << " was read";
    } catch (const QueueResponseFormatException& error) {
      // A substring search, so the message may have more text around the reason.
      EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
    }
  }
}

// The path of the configured address is dropped, not extended: "/v2/" disappears. The port and the
// query survive, so "?k=1" ends up behind the new path.
TEST(TavikDocumentsTest, TheServiceAddressReplacesThePathAndKeepsTheRest) {
  EXPECT_EQ(TavikWaterfallSource::ServiceAddress("https://queue.ostrevan.com/v2/", "api/queue"),
            "https://queue.ostrevan.com/api/queue");
  EXPECT_EQ(TavikWaterfallSource::ServiceAddress("http://127.0.0.1:8080/?k=1", "api/event"),
            "http://127.0.0.1:8080/api/event?k=1");
  // A scheme other than http or https and an empty address are both refused with an exception, not
  // turned into an address.
  EXPECT_THROW(TavikWaterfallSource::ServiceAddress("ftp://queue.ostrevan.com/", "api/queue"), ArgumentException);
  EXPECT_THROW(TavikWaterfallSource::ServiceAddress("", "api/queue"), ArgumentException);
}

}  // namespace
