#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "appearance_fixture.h"
#include "game/customization/character_so.h"
#include "game/customization/tex_gen_clothing.h"
#include "game/customization/tex_gen_skin.h"
#include "platform/engine/graphics/texture_2d.h"
#include "platform/texproc/texture_processor.h"

namespace appearance_testing {
namespace {

using engine::Color32;
using engine::GameObject;
using engine::RenderTexture;
using engine::Texture2D;

constexpr Color32 kGrey{128, 128, 128, 255};
constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kBlue{0, 0, 255, 255};

std::shared_ptr<Texture2D> Solid(int w, int h, Color32 colour) {
  auto texture = std::make_shared<Texture2D>(w, h);
  texture->SetPixels32(std::vector<Color32>(static_cast<std::size_t>(w) * h, colour));
  return texture;
}

// Layer art: opaque inside, transparent on its one-texel border.
std::shared_ptr<Texture2D> Framed(Color32 inside) {
  constexpr int n = 16;
  auto texture = std::make_shared<Texture2D>(n, n);
  std::vector<Color32> pixels;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) pixels.push_back(x == 0 || y == 0 || x == n - 1 || y == n - 1 ? Color32{} : inside);
  texture->SetPixels32(pixels);
  return texture;
}

ItemPtr TextureItem(const char* name, CustomizationType type, std::shared_ptr<Texture2D> texture, bool clothing) {
  ItemPtr item = Item(name, type);
  item->texObject = std::move(texture);
  item->isClothing = clothing;
  return item;
}

// The pixel at the centre of the atlas rectangle [u0, u1] × [v0, v1].
Color32 At(const RenderTexture& target, double u0, double u1, double v0, double v1) {
  return target.GetPixel(static_cast<int>((u0 + u1) / 2 * target.width()),
                         static_cast<int>((v0 + v1) / 2 * target.height()));
}

Color32 Blend(Color32 layer, Color32 base, double opacity) {
  auto mix = [&](int l, int b) { return static_cast<std::uint8_t>(std::lround(l * opacity + b * (1 - opacity))); };
  return {mix(layer.r, base.r), mix(layer.g, base.g), mix(layer.b, base.b), 255};
}

void ExpectNear(Color32 got, Color32 want, int tolerance = 2) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
  EXPECT_NEAR(got.a, want.a, tolerance);
}

class TextureGenerationTest : public AppearanceTest {
 protected:
  TextureGenerationTest() {
    fighter = GameObject::Create("Fighter");
    player = fighter->AddComponent<Player>();
    skinGen = fighter->AddComponent<TexGenSkin>();
    clothingGen = fighter->AddComponent<TexGenClothing>();
    BuildModel(fighter->transform());
    player->skinTexture = TextureItem("SkinGrey", CustomizationType::Skin, Solid(128, 64, kGrey), false);
    player->eyeTexture = TextureItem("EyesRed", CustomizationType::Eyes, Framed(kRed), false);
    player->frontTexture = TextureItem("TattooRed", CustomizationType::TattooFront, Framed(kRed), false);
    player->backTexture = TextureItem("TattooNone", CustomizationType::TattooBack, nullptr, false);
    player->shirtTexture = TextureItem("TopBlue", CustomizationType::Top, Framed(kBlue), true);
    player->pantsTexture = TextureItem("PantsRed", CustomizationType::Legs, Framed(kRed), true);
    player->handsTexture = TextureItem("GlovesNone", CustomizationType::Hands, nullptr, true);
  }

  TexGenSkin* skinGen = nullptr;
  TexGenClothing* clothingGen = nullptr;
};

TEST_F(TextureGenerationTest, TheFirstFrameComposesBothTexturesAtTheirAtlasPlaces) {
  Tick();
  ASSERT_NE(player->skinRenderTexture, nullptr);
  ASSERT_NE(player->clothingRenderTexture, nullptr);
  const RenderTexture& skinTexture = *player->skinRenderTexture;
  // 1024 wide; the height follows the base's 2:1 aspect ratio.
  EXPECT_EQ(skinTexture.width(), 1024);
  EXPECT_EQ(skinTexture.height(), 512);
  ExpectNear(At(skinTexture, 0, 0.125, 0.5, 0.625), kRed);                     // eyes at full strength
  ExpectNear(At(skinTexture, 0.5, 0.75, 0.5, 1), Blend(kRed, kGrey, 0.58));    // front tattoo at 58 %
  ExpectNear(At(skinTexture, 0.75, 1, 0.5, 1), kGrey);                         // empty back tattoo: the base
  ExpectNear(At(skinTexture, 0.5, 1, 0, 0.5), kGrey);                          // nothing placed there

  const RenderTexture& clothes = *player->clothingRenderTexture;
  EXPECT_EQ(clothes.width(), 1024);
  ExpectNear(At(clothes, 0, 0.5, 0.5, 1), kBlue);     // shirt
  ExpectNear(At(clothes, 0.5, 1, 0.5, 1), kRed);      // trousers
  ExpectNear(At(clothes, 0, 0.5, 0, 0.5), kGrey);     // no gloves item: the base skin
  // The clothing starts from the base skin, not from the composed skin: no eyes there.
  ExpectNear(At(clothes, 0, 0.125, 0.5, 0.625), kBlue);
}

TEST_F(TextureGenerationTest, AnItemRecomposesOnlyTheTextureItBelongsTo) {
  Tick();
  const auto skinVersion = player->skinRenderTexture->contentVersion();
  const auto clothingVersion = player->clothingRenderTexture->contentVersion();

  player->UpdatePlayer(TextureItem("TopRed", CustomizationType::Top, Framed(kRed), true), false);
  EXPECT_EQ(player->skinRenderTexture->contentVersion(), skinVersion);
  EXPECT_NE(player->clothingRenderTexture->contentVersion(), clothingVersion);
  ExpectNear(At(*player->clothingRenderTexture, 0, 0.5, 0.5, 1), kRed);

  const auto clothingNow = player->clothingRenderTexture->contentVersion();
  player->UpdatePlayer(TextureItem("EyesBlue", CustomizationType::Eyes, Framed(kBlue), false), false);
  EXPECT_NE(player->skinRenderTexture->contentVersion(), skinVersion);
  EXPECT_EQ(player->clothingRenderTexture->contentVersion(), clothingNow);
  ExpectNear(At(*player->skinRenderTexture, 0, 0.125, 0.5, 0.625), kBlue);
}

TEST_F(TextureGenerationTest, ANewSkinRecomposesOnlyTheTextureItsFlagSelects) {
  Tick();
  const Color32 green{0, 160, 0, 255};
  player->UpdatePlayer(TextureItem("SkinGreen", CustomizationType::Skin, Solid(128, 64, green), false), false);
  ExpectNear(At(*player->skinRenderTexture, 0.5, 1, 0, 0.5), green);
  // The clothing keeps the old base until its next composition.
  ExpectNear(At(*player->clothingRenderTexture, 0, 0.5, 0, 0.5), kGrey);
  player->UpdatePlayer(TextureItem("Gloves", CustomizationType::Hands, Framed(kRed), true), false);
  ExpectNear(At(*player->clothingRenderTexture, 0.5, 1, 0, 0.5), green);
}

TEST_F(TextureGenerationTest, ATattooRemovedLeavesTheResizedBase) {
  Tick();
  player->UpdatePlayer(TextureItem("TattooFrontNone", CustomizationType::TattooFront, nullptr, false), false);
  // An item without a texture recomposes nothing; the next skin composition clears it.
  player->UpdatePlayer(TextureItem("EyesRed2", CustomizationType::Eyes, Framed(kRed), false), false);
  ExpectNear(At(*player->skinRenderTexture, 0.5, 0.75, 0.5, 1), kGrey);
}

TEST_F(TextureGenerationTest, TheCharacterDescriptionComposesIntoItsOwnTargets) {
  auto look = std::make_shared<CharacterSO>();
  look->skinTexture = player->skinTexture;
  look->faceTexture = TextureItem("FaceBlue", CustomizationType::FaceDetails, Framed(kBlue), false);
  look->feetTexture = TextureItem("FeetRed", CustomizationType::Feet, Framed(kRed), true);
  auto mine = std::make_shared<RenderTexture>(1024, 512);
  look->skinRenderTexture = mine;
  skinGen->characterData = look;
  clothingGen->characterData = look;
  skinGen->GenerateTexture();
  clothingGen->GenerateTexture();
  EXPECT_EQ(look->skinRenderTexture, mine);  // the right size: drawn in place
  ExpectNear(At(*mine, 0, 0.5, 0.5, 1), kBlue);
  ASSERT_NE(look->clothingRenderTexture, nullptr);  // created
  ExpectNear(At(*look->clothingRenderTexture, 0.5, 1, 0, 0.5), kRed);
  EXPECT_EQ(player->skinRenderTexture, nullptr);  // the fighter's targets are not touched
}

TEST_F(TextureGenerationTest, DestroyingTheSkinGeneratorReleasesTheSharedResources) {
  Tick();
  EXPECT_GT(texproc::TextureProcessor::Shared().CachedBytes(), 0u);
  engine::Object::Destroy(clothingGen);
  Tick();
  EXPECT_GT(texproc::TextureProcessor::Shared().CachedBytes(), 0u);
  engine::Object::Destroy(skinGen);
  Tick();
  EXPECT_EQ(texproc::TextureProcessor::Shared().CachedBytes(), 0u);
}

}  // namespace
}  // namespace appearance_testing
