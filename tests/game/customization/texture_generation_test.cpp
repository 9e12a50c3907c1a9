/*
 * Checks the skin and clothing textures composed for a fighter by reading pixels back from the
 * render targets. The fixture fills the fighter's slots with plain coloured art; a first frame, an
 * UpdatePlayer call or a direct GenerateTexture call then draws those layers over the base skin.
 * Each layer has a fixed rectangle in atlas coordinates from 0 to 1, so a test samples that
 * rectangle and compares the colour with the layer, the base or a blend of both. Both generators
 * read the same slots but write to separate targets.
 */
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
  // The width is widened before the multiplication, so the pixel count is not computed in int.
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

// A null texture makes a "none" item, which fills a slot but draws nothing. The clothing flag
// tells UpdatePlayer which of the two textures to recompose, except for a skin, which affects
// both.
ItemPtr TextureItem(const char* name, CustomizationType type, std::shared_ptr<Texture2D> texture, bool clothing) {
  ItemPtr item = Item(name, type);
  item->texObject = std::move(texture);
  item->isClothing = clothing;
  return item;
}

// The pixel at the centre of the atlas rectangle [u0, u1] × [v0, v1].
Color32 At(const RenderTexture& target, double u0, double u1, double v0, double v1) {
  // Scales the centre to pixels and drops the fraction. For [0.5, 0.75] × [0.5, 1] on a 1024 × 512
  // target the centre is (0.625, 0.75), which reads pixel (640, 384).
  return target.GetPixel(static_cast<int>((u0 + u1) / 2 * target.width()),
                         static_cast<int>((v0 + v1) / 2 * target.height()));
}

Color32 Blend(Color32 layer, Color32 base, double opacity) {
  auto mix = [&](int l, int b) { return static_cast<std::uint8_t>(std::lround(l * opacity + b * (1 - opacity))); };
  return {mix(layer.r, base.r), mix(layer.g, base.g), mix(layer.b, base.b), 255};
}

// The tolerance absorbs rounding to 8 bits and small filtering differences; it is far smaller than
// the gap between any two colours the tests must tell apart.
void ExpectNear(Color32 got, Color32 want, int tolerance = 2) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
  EXPECT_NEAR(got.a, want.a, tolerance);
}

// Sets up a dressed fighter but runs no frame, so both render targets are still null when a test
// begins. A test can therefore change slots first, or call a generator directly, and see only its
// own composition.
class TextureGenerationTest : public AppearanceTest {
 protected:
  TextureGenerationTest() {
    fighter = GameObject::Create("Fighter");
    player = fighter->AddComponent<Player>();
    skinGen = fighter->AddComponent<TexGenSkin>();
    clothingGen = fighter->AddComponent<TexGenClothing>();
    BuildModel(fighter->transform());
    // The base is 128 × 64, and this 2:1 shape sets the height of the composed skin.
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
  // The content version stands in for "was redrawn": it must stay the same for the texture an item
  // does not belong to and change for the other.
  const auto skinVersion = player->skinRenderTexture->contentVersion();
  const auto clothingVersion = player->clothingRenderTexture->contentVersion();

  player->UpdatePlayer(TextureItem("TopRed", CustomizationType::Top, Framed(kRed), true), false);
  EXPECT_EQ(player->skinRenderTexture->contentVersion(), skinVersion);
  EXPECT_NE(player->clothingRenderTexture->contentVersion(), clothingVersion);
  ExpectNear(At(*player->clothingRenderTexture, 0, 0.5, 0.5, 1), kRed);

  // Read again because the shirt has just changed the clothing version; the value taken at the
  // start would no longer match.
  const auto clothingNow = player->clothingRenderTexture->contentVersion();
  player->UpdatePlayer(TextureItem("EyesBlue", CustomizationType::Eyes, Framed(kBlue), false), false);
  EXPECT_NE(player->skinRenderTexture->contentVersion(), skinVersion);
  EXPECT_EQ(player->clothingRenderTexture->contentVersion(), clothingNow);
  ExpectNear(At(*player->skinRenderTexture, 0, 0.125, 0.5, 0.625), kBlue);
}

// Both textures start from the base skin, so a new one shows in both at once, whichever
// texture its own flag names.
TEST_F(TextureGenerationTest, ANewSkinRecomposesBothTextures) {
  Tick();
  struct Case {
    const char* name;
    Color32 tone;
    bool isClothing;
  };
  // The second skin is deliberately flagged as clothing. If the flag alone chose the target, the
  // skin texture would keep the green of the first case.
  const Case cases[] = {{"SkinGreen", {0, 160, 0, 255}, false}, {"SkinTan", {200, 150, 100, 255}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player->UpdatePlayer(TextureItem(c.name, CustomizationType::Skin, Solid(128, 64, c.tone), c.isClothing), false);
    ExpectNear(At(*player->skinRenderTexture, 0.5, 1, 0, 0.5), c.tone);      // nothing placed there
    ExpectNear(At(*player->clothingRenderTexture, 0, 0.5, 0, 0.5), c.tone);  // no gloves item: the base
    ExpectNear(At(*player->clothingRenderTexture, 0, 0.5, 0.5, 1), kBlue);  // the garments stay on
  }
}

// Each slot's layer lands in its own rectangle of the atlas, read from the composed pixels:
// inside it the layer shows (at its opacity), just outside every edge the base does.
TEST_F(TextureGenerationTest, EachSlotLandsInItsAtlasRectangle) {
  struct Case {
    Player::Slot slot;
    const char* name;
    bool clothing;
    double u0, u1, v0, v1;
    double opacity;
  };
  // Rectangles may overlap: the eyes and the hair both lie inside the face's area. That is why the
  // loop fills one slot at a time.
  const Case cases[] = {
      {&Player::eyeTexture, "eyes", false, 0, 0.125, 0.5, 0.625, 1},
      {&Player::hairTexture, "hair", false, 0.25, 0.5, 0.9375, 1, 1},
      {&Player::faceTexture, "face", false, 0, 0.5, 0.5, 1, 1},
      {&Player::frontTexture, "front tattoo", false, 0.5, 0.75, 0.5, 1, 0.58},
      {&Player::backTexture, "back tattoo", false, 0.75, 1, 0.5, 1, 0.58},
      {&Player::armLeftTexture, "left arm tattoo", false, 0, 0.25, 0.25, 0.5, 0.58},
      {&Player::armRightTexture, "right arm tattoo", false, 0, 0.25, 0, 0.25, 0.58},
      {&Player::shirtTexture, "shirt", true, 0, 0.5, 0.5, 1, 1},
      {&Player::pantsTexture, "trousers", true, 0.5, 1, 0.5, 1, 1},
      {&Player::handsTexture, "gloves", true, 0, 0.5, 0, 0.5, 1},
      {&Player::feetTexture, "shoes", true, 0.5, 1, 0, 0.5, 1},
  };
  // A square base (1024 × 1024 once resized) and big layer art, whose transparent one-texel
  // border is thin against every rectangle.
  player->skinTexture = TextureItem("SkinGrey", CustomizationType::Skin, Solid(128, 128, kGrey), false);
  // The hair strip is the thinnest rectangle, 0.0625 × 1024 = 64 pixels high, so 64 texels of art
  // leave a border of about one pixel there.
  auto art = std::make_shared<Texture2D>(64, 64);
  std::vector<Color32> pixels;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) pixels.push_back(x == 0 || y == 0 || x == 63 || y == 63 ? Color32{} : kRed);
  art->SetPixels32(pixels);
  // The same item serves every slot, clothing included: when a generator is called directly, the
  // slot decides the place, not the item's type or flag.
  const ItemPtr layer = TextureItem("Layer", CustomizationType::Eyes, art, false);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the fixture or the previous case put on. The base skin is not in the table, so
    // it stays.
    for (const Case& other : cases) player->*other.slot = nullptr;
    player->*c.slot = layer;
    // A reference to the player's pointer, not a copy, because the target may not exist until
    // GenerateTexture creates it.
    std::shared_ptr<RenderTexture>& target = c.clothing ? player->clothingRenderTexture : player->skinRenderTexture;
    // The cast gives both branches the common base type, which the conditional operator needs to
    // yield a reference.
    TextureGenerator& generator = c.clothing ? static_cast<TextureGenerator&>(*clothingGen) : *skinGen;
    generator.GenerateTexture(*player);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->width(), 1024);
    ASSERT_EQ(target->height(), 1024);
    auto pixel = [&](double u, double v) {
      return target->GetPixel(static_cast<int>(u * 1024), static_cast<int>(v * 1024));
    };
    const Color32 shown = Blend(kRed, kGrey, c.opacity);
    // Nine points, each at least an eighth of the way in. In the hair strip that is 8 pixels from
    // the edge, well clear of the transparent border.
    for (double fu : {0.125, 0.5, 0.875}) {
      for (double fv : {0.125, 0.5, 0.875}) {
        const double u = c.u0 + fu * (c.u1 - c.u0), v = c.v0 + fv * (c.v1 - c.v0);
        SCOPED_TRACE(testing::Message() << "inside at (" << u << ", " << v << ")");
        ExpectNear(pixel(u, v), shown);
      }
    }
    constexpr double kOut = 4.0 / 1024;  // a few pixels beyond the edge
    const double um = (c.u0 + c.u1) / 2, vm = (c.v0 + c.v1) / 2;
    // One point beyond the middle of each edge. The shirt touches the atlas's left and top edges,
    // so only its right and bottom neighbours are read, the right one at pixel (516, 768).
    const std::pair<double, double> outside[] = {{c.u0 - kOut, vm}, {c.u1 + kOut, vm}, {um, c.v0 - kOut}, {um, c.v1 + kOut}};
    for (const auto& [u, v] : outside) {
      if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;  // the rectangle meets the atlas edge
      SCOPED_TRACE(testing::Message() << "outside at (" << u << ", " << v << ")");
      ExpectNear(pixel(u, v), kGrey);
    }
  }
}

TEST_F(TextureGenerationTest, ATattooRemovedLeavesTheResizedBase) {
  Tick();
  player->UpdatePlayer(TextureItem("TattooFrontNone", CustomizationType::TattooFront, nullptr, false), false);
  // An item without a texture recomposes nothing; the next skin composition clears it.
  player->UpdatePlayer(TextureItem("EyesRed2", CustomizationType::Eyes, Framed(kRed), false), false);
  // Composition starts again from the base, so no trace of the old tattoo's (202, 54, 54) remains.
  ExpectNear(At(*player->skinRenderTexture, 0.5, 0.75, 0.5, 1), kGrey);
}

TEST_F(TextureGenerationTest, TheCharacterDescriptionComposesIntoItsOwnTargets) {
  auto look = std::make_shared<CharacterSO>();
  look->skinTexture = player->skinTexture;
  look->faceTexture = TextureItem("FaceBlue", CustomizationType::FaceDetails, Framed(kBlue), false);
  look->feetTexture = TextureItem("FeetRed", CustomizationType::Feet, Framed(kRed), true);
  // Matches the size that the 2:1 base asks for, which lets the generator keep this target instead
  // of replacing it.
  auto mine = std::make_shared<RenderTexture>(1024, 512);
  look->skinRenderTexture = mine;
  // With a description set, the GenerateTexture form without arguments reads its slots and writes
  // to its targets. No frame runs in this test, so nothing else composes the fighter.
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
  // Makes sure something is cached, or the zero at the end would prove nothing.
  EXPECT_GT(texproc::TextureProcessor::Shared().CachedBytes(), 0u);
  // The clothing generator goes first to show that its removal leaves the shared cache alone. Each
  // Destroy is followed by a frame, so the check does not rely on removal being immediate.
  engine::Object::Destroy(clothingGen);
  Tick();
  EXPECT_GT(texproc::TextureProcessor::Shared().CachedBytes(), 0u);
  engine::Object::Destroy(skinGen);
  Tick();
  EXPECT_EQ(texproc::TextureProcessor::Shared().CachedBytes(), 0u);
}

}  // namespace
}  // namespace appearance_testing
