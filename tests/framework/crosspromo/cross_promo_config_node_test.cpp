/*
 * Checks the settings of cross promotion on their way from text to objects. The first test
 * compares a node built in code, which shows the defaults, with one read from JSON that sets only
 * some members. The second takes the class name used in that JSON and has the reflection utility
 * create the waterfall source from it. Neither test starts the framework or shares state with the
 * other.
 */
#include "framework/crosspromo/cross_promo_config_node.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/json/json.h"
#include "framework/core/reflection_utility.h"
#include "framework/crosspromo/i_waterfalls_source.h"

namespace {

using namespace Pellago::CrossPromo;
using Pellago::Utility::ReflectionUtility;

TEST(CrossPromoConfigNodeTest, DefaultsAndUnitSettingsReadFromTheConfigurationText) {
  const CrossPromoConfigNode fresh;
  EXPECT_EQ(fresh.Key(), "CrossPromo");
  EXPECT_EQ(fresh.waterfallsSource, "");
  EXPECT_EQ(fresh.maximumConcurrentDownloads, 3);
  EXPECT_EQ(fresh.embeddedSquareConfiguration.adsDownloadedInAdvance, 2);
  EXPECT_EQ(fresh.rewardedConfiguration.adsDownloadedInAdvance, 1);
  EXPECT_FALSE(fresh.iosSchemaTranslationUrl.empty());

  auto node = Pellago::Json::DeserializeFromString<CrossPromoConfigNode>(R"({
    "waterfallsSource": "Pellago.CrossPromo.EmptyWaterfallsSource",
    "bannerConfiguration": {"defaultPlacementIdentifier": "lobby"},
    "embeddedSquareConfiguration": {"behaviourOnClick": 2, "adsDownloadedInAdvance": 5},
    "maximumConcurrentDownloads": 1
  })");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->waterfallsSource, "Pellago.CrossPromo.EmptyWaterfallsSource");
  EXPECT_EQ(node->bannerConfiguration.defaultPlacementIdentifier, "lobby");
  // The text gives the enum as a bare number, so 2 has to come out as Hide. Renumbering the
  // enumerators would change the meaning of stored configurations.
  EXPECT_EQ(node->embeddedSquareConfiguration.behaviourOnClick, EmbeddedSquareBehaviourOnClick::Hide);
  EXPECT_EQ(node->embeddedSquareConfiguration.adsDownloadedInAdvance, 5);
  EXPECT_EQ(node->interstitialConfiguration.defaultPlacementIdentifier, "default") << "a unit left out keeps its defaults";
  EXPECT_EQ(node->maximumConcurrentDownloads, 1);
}

TEST(CrossPromoConfigNodeTest, TheEmptySourceIsCreatedByItsConfiguredNameAndFillsNothing) {
  auto source = ReflectionUtility::CreateInstanceAs<IWaterfallsSource>("Pellago.CrossPromo.EmptyWaterfallsSource");
  ASSERT_NE(source, nullptr);
  int asked = 0;
  // A source that asked for a controller would raise the count, and the check comes after
  // Deinitialize so that it covers both calls.
  source->Initialize([&](AdUnit) -> std::shared_ptr<IAdUnitController> {
    ++asked;
    return nullptr;
  });
  source->Deinitialize();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(ReflectionUtility::CreateInstanceAs<IWaterfallsSource>("Pellago.CrossPromo.CrossPromoConfigNode"), nullptr)
      << "a class that is no source is not taken for one";
}

}  // namespace
