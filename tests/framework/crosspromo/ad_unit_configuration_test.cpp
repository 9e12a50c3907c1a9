/*
 * Checks the ad unit settings: what they hold when default constructed, what they take from JSON
 * text, and how their enumerators print. The JSON reader returns a pointer, which is asserted to
 * be non-null before its fields are compared.
 */
#include "framework/crosspromo/ad_unit_configuration.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/text.h"
#include "framework/core/json/json.h"

namespace {

using namespace Pellago::CrossPromo;

TEST(AdUnitConfigurationTest, DefaultsAndFieldsReadFromTheConfigurationText) {
  const InterstitialConfiguration interstitial;
  EXPECT_EQ(interstitial.defaultPlacementIdentifier, "default");
  EXPECT_EQ(interstitial.adsDownloadedInAdvance, 1);
  const EmbeddedSquareAdUnitConfiguration square;
  EXPECT_EQ(square.adsDownloadedInAdvance, 2);
  EXPECT_EQ(square.behaviourOnClick, EmbeddedSquareBehaviourOnClick::ShowNextVideo);

  // All three values differ from the defaults checked above, so a field that was not read would
  // show. The behaviour is stored as a bare number, 2 for Hide, so renumbering the enumerators
  // would change what existing configuration texts mean.
  auto read = Pellago::Json::DeserializeFromString<EmbeddedSquareAdUnitConfiguration>(
      R"({"behaviourOnClick": 2, "defaultPlacementIdentifier": "menu", "adsDownloadedInAdvance": 4})");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->behaviourOnClick, EmbeddedSquareBehaviourOnClick::Hide);
  EXPECT_EQ(read->defaultPlacementIdentifier, "menu");
  EXPECT_EQ(read->adsDownloadedInAdvance, 4);
  auto rewarded = Pellago::Json::DeserializeFromString<RewardedConfiguration>(R"({"adsDownloadedInAdvance": 3})");
  ASSERT_NE(rewarded, nullptr);
  EXPECT_EQ(rewarded->adsDownloadedInAdvance, 3);
  EXPECT_EQ(rewarded->defaultPlacementIdentifier, "default") << "a field the text leaves out keeps its default";
}

TEST(AdUnitConfigurationTest, UnitsReadAsTheirNames) {
  EXPECT_EQ(base::ToText(AdUnit::EmbeddedSquare), "EmbeddedSquare");
  EXPECT_EQ(base::ToText(AdUnit::Rewarded), "Rewarded");
  EXPECT_EQ(base::ToText(EmbeddedSquareBehaviourOnClick::DoNothing), "DoNothing");
}

}  // namespace
