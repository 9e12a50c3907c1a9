// The resize must give exactly the pixels pixman gives for the same scaling (textures made
// before it was ours must not change), for the whole image and for any rectangle alone.
#include "platform/texproc/bilinear_scale.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace texproc::detail {
namespace {

std::vector<std::uint32_t> Noise(ImageSize size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * size.height);
  for (std::uint32_t& p : pixels) p = random();
  return pixels;
}

// pixman's bilinear scaling with padded edges, set up the way a pixman user scales an image.
std::vector<std::uint32_t> PixmanScale(const std::vector<std::uint32_t>& src, ImageSize from, ImageSize to) {
  std::vector<std::uint32_t> dst(static_cast<std::size_t>(to.width) * to.height);
  pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8b8g8r8, from.width, from.height,
                                                    const_cast<std::uint32_t*>(src.data()), from.width * 4);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8b8g8r8, to.width, to.height, dst.data(), to.width * 4);
  pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
  pixman_transform_t t;
  std::memset(&t, 0, sizeof t);
  t.matrix[0][0] = static_cast<pixman_fixed_t>(std::lround(static_cast<double>(from.width) / to.width * 65536.0));
  t.matrix[1][1] = static_cast<pixman_fixed_t>(std::lround(static_cast<double>(from.height) / to.height * 65536.0));
  t.matrix[2][2] = pixman_fixed_1;
  pixman_image_set_transform(source, &t);
  pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, to.width, to.height);
  pixman_image_unref(source);
  pixman_image_unref(target);
  return dst;
}

// The first pixel that differs, as "x,y: ours vs pixman", or "".
std::string FirstDifference(const std::vector<std::uint32_t>& ours, const std::vector<std::uint32_t>& theirs,
                            ImageSize size) {
  for (std::size_t i = 0; i < ours.size(); ++i)
    if (ours[i] != theirs[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "%zu,%zu: %08x vs %08x", i % static_cast<std::size_t>(size.width),
                    i / static_cast<std::size_t>(size.width), ours[i], theirs[i]);
      return text;
    }
  return "";
}

// pixman's bilinear OVER of `layer` (premultiplied, padded edges) through the transform
// (sx, ox; sy, oy) and a solid mask over `area` of `below`, starting `offsetX`, `offsetY` into
// the layer's transformed space.
std::vector<std::uint32_t> PixmanOver(std::vector<std::uint32_t> layer, ImageSize layerSize, double sx, double ox, double sy,
                                      double oy, int mask, std::vector<std::uint32_t> below, ImageSize to, int offsetX,
                                      int offsetY, PixelRect area) {
  pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8b8g8r8, layerSize.width, layerSize.height, layer.data(),
                                                    layerSize.width * 4);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8b8g8r8, to.width, to.height, below.data(), to.width * 4);
  pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
  pixman_transform_t t;
  std::memset(&t, 0, sizeof t);
  t.matrix[0][0] = static_cast<pixman_fixed_t>(std::lround(sx * 65536.0));
  t.matrix[0][2] = static_cast<pixman_fixed_t>(std::lround(ox * 65536.0));
  t.matrix[1][1] = static_cast<pixman_fixed_t>(std::lround(sy * 65536.0));
  t.matrix[1][2] = static_cast<pixman_fixed_t>(std::lround(oy * 65536.0));
  t.matrix[2][2] = pixman_fixed_1;
  pixman_image_set_transform(source, &t);
  pixman_color_t color{0, 0, 0, static_cast<std::uint16_t>(mask * 257)};
  pixman_image_t* solid = mask < 255 ? pixman_image_create_solid_fill(&color) : nullptr;
  pixman_image_composite32(PIXMAN_OP_OVER, source, solid, target, offsetX, offsetY, 0, 0, area.x0, area.y0,
                           area.Width(), area.Height());
  if (solid != nullptr) pixman_image_unref(solid);
  pixman_image_unref(source);
  pixman_image_unref(target);
  return below;
}

// Every test runs with the widest vectors of this machine, with AVX2 at most and with SSE2 alone.
class BilinearScalerTest : public ::testing::TestWithParam<Vectors> {
 protected:
  // Whether a resize whose weights are all multiples of 8 runs in 16-bit lanes here.
  bool SixteenBitPossible() const { return GetParam() != Vectors::kSse2 && __builtin_cpu_supports("avx2"); }
};

// Texels that push every sum to its ends: clear and opaque white side by side (the largest
// sums, and steps down as steep as they come), mixed with noise.
std::vector<std::uint32_t> Extremes(ImageSize size, unsigned seed) {
  std::vector<std::uint32_t> pixels = Noise(size, seed);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    if (i % 3 != 2) pixels[i] = (i / 3 + i) % 2 == 0 ? 0xFFFFFFFFu : 0u;
  return pixels;
}

TEST_P(BilinearScalerTest, GivesPixmansPixelsForEveryScale) {
  const std::pair<ImageSize, ImageSize> cases[] = {
      {{128, 128}, {1024, 1024}},  // the fighter's base skin
      {{64, 64}, {1024, 1024}},    {{128, 64}, {1024, 512}}, {{3, 5}, {17, 9}},   {{1, 1}, {7, 7}},
      {{2, 3}, {3, 2}},            {{256, 256}, {100, 100}},  {{1024, 16}, {333, 77}}, {{1, 100}, {100, 1}},
      {{7, 7}, {8, 8}},            {{513, 257}, {1024, 1023}}, {{100, 100}, {49, 201}},
  };
  BilinearScaler scaler(GetParam());
  unsigned seed = 1;
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(std::to_string(from.width) + "x" + std::to_string(from.height) + " to " + std::to_string(to.width) +
                 "x" + std::to_string(to.height));
    const std::vector<std::uint32_t> src = Noise(from, seed++);
    std::vector<std::uint32_t> ours(static_cast<std::size_t>(to.width) * to.height, 0xDEADBEEFu);
    scaler.Scale(src.data(), from, ours.data(), to, PixelRect{0, 0, to.width, to.height});
    EXPECT_EQ(FirstDifference(ours, PixmanScale(src, from, to), to), "");
  }
}

// A rectangle scaled alone has exactly the pixels it has in the whole result, and nothing
// outside it is written.
TEST_P(BilinearScalerTest, ARectangleAloneMatchesTheWholeResult) {
  const ImageSize from{128, 128}, to{1024, 1024};
  const std::vector<std::uint32_t> src = Noise(from, 99);
  BilinearScaler scaler(GetParam());
  std::vector<std::uint32_t> whole(static_cast<std::size_t>(to.width) * to.height);
  scaler.Scale(src.data(), from, whole.data(), to, PixelRect{0, 0, to.width, to.height});
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    const int x0 = static_cast<int>(random() % 1024), y0 = static_cast<int>(random() % 1024);
    const PixelRect rect{x0, y0, x0 + 1 + static_cast<int>(random() % static_cast<unsigned>(1024 - x0)),
                         y0 + 1 + static_cast<int>(random() % static_cast<unsigned>(1024 - y0))};
    std::vector<std::uint32_t> part(whole.size(), 0x01020304u);
    scaler.Scale(src.data(), from, part.data(), to, rect);
    for (int y = 0; y < to.height; ++y)
      for (int x = 0; x < to.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * to.width + x;
        const bool inside = x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
        ASSERT_EQ(part[i], inside ? whole[i] : 0x01020304u) << x << "," << y << " round " << round;
      }
  }
}

// Premultiplied texels as layer art has them: no channel above its alpha, a quarter fully
// clear, a quarter opaque, the rest translucent.
std::vector<std::uint32_t> RandomArt(ImageSize size, std::mt19937& random) {
  std::vector<std::uint32_t> art(static_cast<std::size_t>(size.width) * size.height);
  for (std::uint32_t& p : art) {
    const unsigned kind = random() % 4;
    const unsigned a = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
    auto channel = [&] { return a == 0 ? 0u : static_cast<unsigned>(random() % (a + 1)); };
    p = channel() | channel() << 8 | channel() << 16 | a << 24;
  }
  return art;
}

// Compositing a clamped layer over an image gives exactly pixman's OVER with padded edges and
// a solid mask, for any transform of a piece, any opacity and any image below.
TEST_P(BilinearScalerTest, CompositingOverGivesPixmansPixels) {
  std::mt19937 random(31);
  auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  BilinearScaler scaler(GetParam());
  for (int round = 0; round < 300; ++round) {
    const ImageSize layerSize{1 + static_cast<int>(random() % 40), 1 + static_cast<int>(random() % 40)};
    const ImageSize to{1 + static_cast<int>(random() % 90), 1 + static_cast<int>(random() % 90)};
    const std::vector<std::uint32_t> layer = RandomArt(layerSize, random);
    std::vector<std::uint32_t> below(static_cast<std::size_t>(to.width) * to.height);
    const bool opaqueBelow = random() % 2 == 0;
    for (std::uint32_t& p : below) {
      const unsigned a = opaqueBelow ? 255 : static_cast<unsigned>(random() % 256);
      auto channel = [&] { return a == 0 ? 0u : static_cast<unsigned>(random() % (a + 1)); };
      p = channel() | channel() << 8 | channel() << 16 | a << 24;
    }
    const double slopes[] = {uniform(0.01, 3), -uniform(0.01, 3), 0.0, 0.125, 1.0};
    const double sx = slopes[random() % 5], sy = slopes[random() % 5];
    const double ox = uniform(-20, 20), oy = uniform(-20, 20);
    const int masks[] = {255, 148, 1, 254, static_cast<int>(random() % 256)};
    const int mask = masks[random() % 5];
    const int offsetX = static_cast<int>(random() % 7), offsetY = static_cast<int>(random() % 7);
    const PixelRect area{static_cast<int>(random() % static_cast<unsigned>(to.width)),
                         static_cast<int>(random() % static_cast<unsigned>(to.height)), to.width, to.height};

    std::vector<std::uint32_t> ours = below;
    scaler.Over(layer.data(), layerSize, BilinearScaler::PieceAxis(sx, ox, offsetX), BilinearScaler::PieceAxis(sy, oy, offsetY),
                mask, ours.data(), to, area);

    const std::vector<std::uint32_t> theirs = PixmanOver(layer, layerSize, sx, ox, sy, oy, mask, below, to, offsetX, offsetY, area);
    ASSERT_EQ(FirstDifference(ours, theirs, to), "")
        << "round " << round << ": layer " << layerSize.width << "x" << layerSize.height << " slopes " << sx << ","
        << sy << " origins " << ox << "," << oy << " mask " << mask;
  }
}

// Layer art is mostly clear with opaque and translucent patches: eight pixels whose texels
// are all clear leave the image alone, eight opaque ones replace it, and every mixture in
// between is blended; all of them, and their edges at any alignment, give pixman's pixels.
TEST_P(BilinearScalerTest, ClearAndOpaquePatchesGivePixmansPixels) {
  std::mt19937 random(5);
  BilinearScaler scaler(GetParam());
  const ImageSize layerSize{24, 20};
  for (int round = 0; round < 40; ++round) {
    // Patches of 1 to 6 texels: clear, opaque or translucent.
    std::vector<std::uint32_t> layer(static_cast<std::size_t>(layerSize.width) * layerSize.height, 0);
    for (int patch = 0; patch < 12; ++patch) {
      const int x0 = static_cast<int>(random() % 24), y0 = static_cast<int>(random() % 20);
      const int w = 1 + static_cast<int>(random() % 6), h = 1 + static_cast<int>(random() % 6);
      const unsigned kind = random() % 3;
      const unsigned a = kind == 0 ? 0 : kind == 1 ? 255 : 1 + random() % 254;
      auto channel = [&] { return a == 0 ? 0u : static_cast<unsigned>(random() % (a + 1)); };
      for (int y = y0; y < std::min(20, y0 + h); ++y)
        for (int x = x0; x < std::min(24, x0 + w); ++x)
          layer[static_cast<std::size_t>(y) * 24 + x] = channel() | channel() << 8 | channel() << 16 | a << 24;
    }
    const ImageSize to{61 + static_cast<int>(random() % 70), 40 + static_cast<int>(random() % 50)};
    std::vector<std::uint32_t> below(static_cast<std::size_t>(to.width) * to.height);
    for (std::uint32_t& p : below) p = (random() & 0x00FFFFFFu) | 0xFF000000u;
    // Enlargements, as the game's layers are drawn, so that runs of clear and opaque pixels form.
    const double sx = 24.0 / to.width * (0.5 + (random() % 100) / 100.0);
    const double sy = 20.0 / to.height * (0.5 + (random() % 100) / 100.0);
    const double ox = -static_cast<double>(random() % 5), oy = -static_cast<double>(random() % 5);
    const int mask = round % 3 == 0 ? 148 : 255;
    const PixelRect area{static_cast<int>(random() % 9), static_cast<int>(random() % 9), to.width, to.height};
    std::vector<std::uint32_t> ours = below;
    scaler.Over(layer.data(), layerSize, BilinearScaler::PieceAxis(sx, ox, 0), BilinearScaler::PieceAxis(sy, oy, 0), mask,
                ours.data(), to, area);
    ASSERT_EQ(FirstDifference(ours, PixmanOver(layer, layerSize, sx, ox, sy, oy, mask, below, to, 0, 0, area), to), "")
        << "round " << round;
  }
}

// An area drawn in bands of rows, each band through the base and then a layer, gives the
// pixels of drawing the base over the whole area and then the layer, for any band height.
TEST_P(BilinearScalerTest, AnAreaDrawnInBandsGivesThePixelsOfDrawingItWhole) {
  const ImageSize from{13, 11}, to{97, 83}, layerSize{9, 7};
  const std::vector<std::uint32_t> src = Noise(from, 3);
  std::vector<std::uint32_t> layer(static_cast<std::size_t>(layerSize.width) * layerSize.height);
  std::mt19937 random(8);
  for (std::uint32_t& p : layer) {
    const unsigned a = random() % 3 == 0 ? 0 : random() % 256;
    p = a == 0 ? 0 : (random() % (a + 1)) | (random() % (a + 1)) << 8 | (random() % (a + 1)) << 16 | a << 24;
  }
  const PixelRect area{5, 3, 90, 80};
  const PixelRect layerArea{20, 9, 61, 77};  // begins and ends inside bands
  const SampleAxis lx = BilinearScaler::PieceAxis(0.2, 0.5, 0), ly = BilinearScaler::PieceAxis(0.1, 0.25, 0);

  BilinearScaler scaler(GetParam());
  std::vector<std::uint32_t> whole(static_cast<std::size_t>(to.width) * to.height, 0x11223344u);
  scaler.Scale(src.data(), from, whole.data(), to, area);
  scaler.Over(layer.data(), layerSize, lx, ly, 200, whole.data(), to, layerArea);

  for (const int bandRows : {1, 2, 7, 16, 200}) {
    SCOPED_TRACE("bands of " + std::to_string(bandRows));
    std::vector<std::uint32_t> banded(whole.size(), 0x11223344u);
    BilinearRows base, over;
    base.Start(src.data(), from, BilinearScaler::ScaleAxis(from.width, to.width, area.x0),
               BilinearScaler::ScaleAxis(from.height, to.height, area.y0), area, GetParam());
    over.Start(layer.data(), layerSize, lx, ly, layerArea, GetParam());
    for (int y = area.y0; y < area.y1; y += bandRows) {
      base.Draw(-1, banded.data(), to.width, y, y + bandRows);
      over.Draw(200, banded.data(), to.width, y, y + bandRows);
    }
    EXPECT_EQ(FirstDifference(banded, whole, to), "");
  }
}

// Resizes whose weights across and down are all multiples of 8 (enlargements by 2, 4 and 8:
// the shipped ones) run in 16-bit lanes and the others as before; either way the pixels are
// pixman's, down to the sums' extremes, at every width the groups of eight and sixteen
// columns leave a remainder of, and over any run of rows.
TEST_P(BilinearScalerTest, TheSixteenBitPathIsTakenOnlyWhenEveryWeightSharesEightAndGivesPixmansPixels) {
  struct Case {
    ImageSize from, to;
    bool shareEight;
  };
  const Case cases[] = {
      {{128, 128}, {1024, 1024}, true},  // the base skin, by 8
      {{64, 64}, {256, 512}, true},      // layers, by 4 and 8
      {{64, 32}, {128, 64}, true},       // by 2
      {{1, 1}, {8, 8}, true},            {{3, 2}, {24, 16}, true},  {{5, 7}, {40, 56}, true},
      {{9, 1}, {72, 8}, true},           {{17, 3}, {68, 24}, true}, {{2, 15}, {4, 120}, true},
      {{64, 64}, {1024, 1024}, false},  // by 16: weights of 4, 12, …
      {{128, 128}, {1024, 1000}, false}, {{5, 7}, {40, 57}, false}, {{3, 5}, {17, 9}, false},
      {{256, 256}, {128, 128}, true},  // a reduction by 2: every weight 64
      {{100, 100}, {49, 201}, false},
  };
  unsigned seed = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from.width) + "x" + std::to_string(c.from.height) + " to " +
                 std::to_string(c.to.width) + "x" + std::to_string(c.to.height));
    const std::vector<std::uint32_t> src = Extremes(c.from, seed++);
    const PixelRect area{0, 0, c.to.width, c.to.height};
    BilinearRows rows;
    rows.Start(src.data(), c.from, BilinearScaler::ScaleAxis(c.from.width, c.to.width, 0),
               BilinearScaler::ScaleAxis(c.from.height, c.to.height, 0), area, GetParam());
    EXPECT_EQ(rows.SixteenBit(), c.shareEight && SixteenBitPossible());
    std::vector<std::uint32_t> ours(static_cast<std::size_t>(c.to.width) * c.to.height, 0xDEADBEEFu);
    // In uneven bands, so that runs of rows between the same two source rows are cut anywhere.
    for (int y = 0, band = 1; y < c.to.height; y += band, band = band % 11 + 2)
      rows.Draw(-1, ours.data(), c.to.width, y, y + band);
    EXPECT_EQ(FirstDifference(ours, PixmanScale(src, c.from, c.to), c.to), "");
  }
}

// Layers enlarged by 4 and 8 from where a whole or a sixteenth of a texel puts them composite
// in 16-bit lanes too: opaque, clear and translucent art, at full and partial opacity, over
// areas of any width and start, with pixman's pixels.
TEST_P(BilinearScalerTest, SixteenBitCompositingGivesPixmansPixels) {
  std::mt19937 random(77);
  for (int round = 0; round < 60; ++round) {
    const ImageSize layerSize{1 + static_cast<int>(random() % 20), 1 + static_cast<int>(random() % 20)};
    const std::vector<std::uint32_t> layer = RandomArt(layerSize, random);
    const ImageSize to{1 + static_cast<int>(random() % 100), 1 + static_cast<int>(random() % 100)};
    std::vector<std::uint32_t> below(static_cast<std::size_t>(to.width) * to.height);
    for (std::uint32_t& p : below) {
      const unsigned a = random() % 2 == 0 ? 255 : static_cast<unsigned>(random() % 256);
      auto channel = [&] { return a == 0 ? 0u : static_cast<unsigned>(random() % (a + 1)); };
      p = channel() | channel() << 8 | channel() << 16 | a << 24;
    }
    const double slopes[] = {0.25, 0.125, 0.5};
    const double sx = slopes[random() % 3], sy = slopes[random() % 3];
    const double ox = static_cast<int>(random() % 160) / 16.0 - 5, oy = static_cast<int>(random() % 160) / 16.0 - 5;
    const int masks[] = {255, 148, 1};
    const int mask = masks[random() % 3];
    const PixelRect area{static_cast<int>(random() % static_cast<unsigned>(to.width)),
                         static_cast<int>(random() % static_cast<unsigned>(to.height)), to.width, to.height};

    std::vector<std::uint32_t> ours = below;
    BilinearRows rows;
    rows.Start(layer.data(), layerSize, BilinearScaler::PieceAxis(sx, ox, 0), BilinearScaler::PieceAxis(sy, oy, 0), area,
               GetParam());
    ASSERT_EQ(rows.SixteenBit(), SixteenBitPossible()) << "round " << round;
    rows.Draw(mask, ours.data(), to.width, area.y0, area.y1);
    ASSERT_EQ(FirstDifference(ours, PixmanOver(layer, layerSize, sx, ox, sy, oy, mask, below, to, 0, 0, area), to), "")
        << "round " << round << ": layer " << layerSize.width << "x" << layerSize.height << " slopes " << sx << ","
        << sy << " origins " << ox << "," << oy << " mask " << mask;
  }
}

TEST_P(BilinearScalerTest, PremultiplyingIsExactForEveryColourAtEveryAlphaWhateverTheCount) {
  // Every pair of a colour value and an alpha, the three colours of a pixel different.
  std::vector<std::uint32_t> straight;
  for (std::uint32_t a = 0; a < 256; ++a)
    for (std::uint32_t x = 0; x < 256; ++x)
      straight.push_back(x | ((255 - x) << 8) | (((x * 7 + a) & 255u) << 16) | (a << 24));
  auto expected = [](std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    auto channel = [a](std::uint32_t c) { return (c * a + 127) / 255; };  // x · a / 255 rounded
    return channel(p & 0xFF) | (channel((p >> 8) & 0xFF) << 8) | (channel((p >> 16) & 0xFF) << 16) | (a << 24);
  };
  std::vector<std::uint32_t> out(straight.size(), 0xDEADBEEFu);
  Premultiply(straight.data(), out.data(), out.size(), GetParam());
  for (std::size_t i = 0; i < straight.size(); ++i)
    ASSERT_EQ(out[i], expected(straight[i])) << "pixel " << std::hex << straight[i];
  // Counts that leave every remainder after the vectors, from unaligned places; nothing past
  // the count is written.
  for (std::size_t count = 0; count <= 19; ++count) {
    std::vector<std::uint32_t> part(count + 1, 0xDEADBEEFu);
    const std::size_t from = 1000 + 37 * count;
    Premultiply(straight.data() + from, part.data(), count, GetParam());
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(part[i], expected(straight[from + i])) << count << " pixels";
    EXPECT_EQ(part[count], 0xDEADBEEFu) << count << " pixels";
  }
}

INSTANTIATE_TEST_SUITE_P(Vectors, BilinearScalerTest, ::testing::Values(Vectors::kWidest, Vectors::kAvx2, Vectors::kSse2),
                         [](const ::testing::TestParamInfo<Vectors>& info) {
                           return info.param == Vectors::kWidest ? "Widest" : info.param == Vectors::kAvx2 ? "Avx2" : "Sse2";
                         });

}  // namespace
}  // namespace texproc::detail
