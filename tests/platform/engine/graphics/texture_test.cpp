/*
 * Checks how textures store pixels, resolve coordinates outside their edges, limit their size and
 * mark changes of content. Reads are traced with a small texture whose colours spell out their own
 * coordinates. The last test also covers a render texture, which is written through BeginWrite.
 */
#include "platform/engine/graphics/texture_2d.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "platform/engine/graphics/render_texture.h"

namespace engine {
namespace {

// A 3×2 texture whose pixel (x, y) has r = x and g = y, so a read shows which pixel it hit.
std::unique_ptr<Texture2D> Indexed() {
  // Filled with x running fastest, so pixel (x, y) lies at index y * 3 + x.
  auto texture = std::make_unique<Texture2D>(3, 2);
  std::vector<Color32> pixels;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) pixels.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255});
  texture->SetPixels32(pixels);
  return texture;
}

TEST(Texture2DTest, PixelsAreStoredBottomRowFirstAndReadBack) {
  auto owner = Indexed();
  Texture2D& texture = *owner;
  EXPECT_EQ(texture.width(), 3);
  EXPECT_EQ(texture.height(), 2);
  // Row 0 of the array is y = 0.
  EXPECT_EQ(texture.GetPixels32()[4], (Color32{1, 1, 0, 255}));
  EXPECT_EQ(texture.GetPixel(2, 1), (Color32{2, 1, 0, 255}));
  texture.SetPixel(0, 1, {9, 9, 9, 9});
  // Pixel (0, 1) is index 1 * 3 + 0 = 3.
  EXPECT_EQ(texture.GetPixels32()[3], (Color32{9, 9, 9, 9}));
  texture.SetPixel(5, 5, {1, 2, 3, 4});  // outside: ignored
  EXPECT_EQ(texture.GetPixel(2, 1), (Color32{2, 1, 0, 255}));
}

TEST(Texture2DTest, GetPixelOutsideFollowsTheWrapMode) {
  // A coordinate to read and the pixel inside the texture that should answer for it.
  struct Case {
    TextureWrapMode mode;
    int x, y;
    int expectX, expectY;
  };
  // Repeat takes a remainder that is not negative: x = 7 gives 1 and y = -3 gives 1. Mirror has
  // twice the period, so x = 3 turns back to 2 and x = 6 starts again at 0. MirrorOnce reflects
  // about zero and then clamps: x = -1 gives 0, while x = -9 ends at the last column, 2.
  const Case cases[] = {
      {TextureWrapMode::Repeat, 3, 2, 0, 0},     {TextureWrapMode::Repeat, -1, -1, 2, 1},
      {TextureWrapMode::Repeat, 7, -3, 1, 1},    {TextureWrapMode::Clamp, -5, 9, 0, 1},
      {TextureWrapMode::Clamp, 4, -1, 2, 0},     {TextureWrapMode::Mirror, 3, 2, 2, 1},
      {TextureWrapMode::Mirror, -1, -1, 0, 0},   {TextureWrapMode::Mirror, 6, 4, 0, 0},
      {TextureWrapMode::Mirror, -4, -3, 2, 1},   {TextureWrapMode::MirrorOnce, -1, -2, 0, 1},
      {TextureWrapMode::MirrorOnce, -9, 7, 2, 1},
  };
  auto owner = Indexed();
  Texture2D& texture = *owner;
  for (const Case& c : cases) {
    texture.SetWrapMode(c.mode);
    Color32 got = texture.GetPixel(c.x, c.y);
    EXPECT_EQ(got.r, c.expectX) << "mode " << static_cast<int>(c.mode) << " at " << c.x << "," << c.y;
    EXPECT_EQ(got.g, c.expectY) << "mode " << static_cast<int>(c.mode) << " at " << c.x << "," << c.y;
  }
}

TEST(Texture2DTest, SizesAndPixelCountsAreChecked) {
  EXPECT_THROW(Texture2D(0, 4), std::invalid_argument);
  EXPECT_THROW(Texture2D(4, Texture::kMaxSize + 1), std::invalid_argument);
  // Neither side is over the limit by itself; it is their product that is refused.
  EXPECT_THROW(Texture2D(Texture::kMaxSize, Texture::kMaxSize), std::invalid_argument);  // too many pixels
  Texture2D texture(2, 2);
  EXPECT_THROW(texture.SetPixels32(std::vector<Color32>(3)), std::invalid_argument);
  EXPECT_THROW(texture.Reinitialize(-1, 1), std::invalid_argument);
  // A new size replaces the pixel storage too: 5 * 1 entries instead of 4.
  texture.Reinitialize(5, 1);
  EXPECT_EQ(texture.pixelData().size(), 5u);
}

TEST(Texture2DTest, EveryChangeGivesANewContentVersion) {
  Texture2D a(2, 2);
  Texture2D b(2, 2);
  // Versions differ between textures as well, so two untouched ones of the same size cannot be
  // mistaken for each other.
  EXPECT_NE(a.contentVersion(), b.contentVersion());
  auto before = a.contentVersion();
  a.SetPixel(0, 0, {1, 1, 1, 1});
  EXPECT_NE(a.contentVersion(), before);
  before = a.contentVersion();
  // Neither the wrap mode nor Apply alters a pixel, so the version has to stay.
  a.SetWrapMode(TextureWrapMode::Clamp);  // not content
  a.Apply();
  EXPECT_EQ(a.contentVersion(), before);
  RenderTexture target(2, 2);
  before = target.contentVersion();
  // BeginWrite opens the pixels for direct writing, element 0 being pixel (0, 0), and counts as a
  // change of content.
  target.BeginWrite()[0] = {1, 2, 3, 4};
  EXPECT_NE(target.contentVersion(), before);
  EXPECT_EQ(target.GetPixel(0, 0), (Color32{1, 2, 3, 4}));
}

}  // namespace
}  // namespace engine
