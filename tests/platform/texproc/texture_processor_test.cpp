/*
 * Composes images from a source, resize steps and layer steps and checks the pixels against values
 * worked out by hand, against the reference processor, or against a second processor that has no
 * memory of earlier work. Small helpers build textures with known pixels and steps that point at
 * them; a test passes the steps in drawing order to Process, with a shared handle that receives
 * the target. Several tests call Process again with the same processor and handle, since it caches
 * layer data and remembers what it drew, and check that a changed step, texture or target is
 * noticed.
 */
#include "platform/texproc/texture_processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/graphics/texture_2d.h"
#include "platform/texproc/reference_processor.h"
#include "support/log_recorder.h"

namespace texproc {
namespace {

using engine::Color32;
using engine::RenderTexture;
using engine::Texture2D;

// Mid grey, so that a blend with red moves every colour channel, and opaque, so that the result's
// alpha stays 255.
constexpr Color32 kBase{128, 128, 128, 255};
constexpr Color32 kRed{255, 0, 0, 255};

// The colour runs right to the edge. Used as a clamped layer, such a texture therefore covers the
// whole target and not just the rectangle its tiling and offset give.
std::unique_ptr<Texture2D> Solid(int w, int h, Color32 color) {
  auto texture = std::make_unique<Texture2D>(w, h);
  texture->SetPixels32(std::vector<Color32>(static_cast<std::size_t>(w) * h, color));
  return texture;
}

// Opaque `inside` with a one-texel transparent border, the way layer art is made. The
// border's colour is deliberately loud: it must never show.
std::unique_ptr<Texture2D> Framed(int w, int h, Color32 inside) {
  auto texture = std::make_unique<Texture2D>(w, h);
  std::vector<Color32> pixels;
  // Rows are appended in order, y outside and x inside, the layout SetPixels32 is given throughout
  // these tests. A 16 x 16 frame keeps 14 x 14 inner texels.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels.push_back(x == 0 || y == 0 || x == w - 1 || y == h - 1 ? Color32{0, 255, 255, 0} : inside);
  texture->SetPixels32(pixels);
  return texture;
}

// Pixels with every channel varying, partly transparent: for comparisons with the reference.
std::unique_ptr<Texture2D> Pattern(int w, int h, unsigned seed, bool opaque) {
  auto texture = std::make_unique<Texture2D>(w, h);
  std::vector<Color32> pixels;
  unsigned state = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A linear congruential step that relies on unsigned wraparound; the same seed always gives
      // the same texture. Blue and alpha are taken from the upper bytes because the low bits of
      // such a generator repeat after few steps.
      state = state * 1664525u + 1013904223u;
      auto a = static_cast<std::uint8_t>(opaque ? 255 : (state >> 24));
      // Red and green are ramps across and down, so a shifted, flipped or swapped axis shows up as
      // a large difference. They stop short of 255: with w = 16 the last column has 15 · 255 / 16
      // = 239.
      pixels.push_back({static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(y * 255 / h),
                        static_cast<std::uint8_t>(state >> 16), a});
    }
  texture->SetPixels32(pixels);
  return texture;
}

// The step stores only the pointer, so the texture must outlive every Process call that uses the
// step. A null texture is allowed and makes an empty layer. The wrap mode keeps its default, which
// the tests below rely on being clamp.
LayerStep Layer(const engine::Texture* texture, Vector2 tiling, Vector2 offset, float opacity = kDefaultOpacity) {
  LayerStep step;
  step.texture = texture;
  step.tiling = tiling;
  step.offset = offset;
  step.opacity = opacity;
  return step;
}

// The height is not set because the width lock derives it from the source: at width 256 a 200 x
// 150 source becomes 256 x 192.
ResizeStep FighterResize(int width) {
  ResizeStep step;
  step.mode = ResizeMode::ByPixelSize;
  step.aspectRatio = AspectRatio::LockedByWidth;
  step.width = width;
  return step;
}

// Takes the largest difference of a single channel, alpha included; the bytes are promoted to int
// before subtracting, so nothing wraps. The loop runs over the length of a, so b must be at least
// as long: callers compare the sizes first. Empty input gives 0.
int MaxDifference(std::span<const Color32> a, std::span<const Color32> b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    worst = std::max({worst, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b),
                      std::abs(a[i].a - b[i].a)});
  return worst;
}

// The same on premultiplied colour, what a pixel contributes when drawn: a faint pixel's
// straight colour is only known to within 255 / alpha / 2 levels after 8-bit steps.
int MaxPremultipliedDifference(std::span<const Color32> a, std::span<const Color32> b) {
  // Scales each colour by alpha and rounds. At alpha 2 the straight values 200 and 100 become 2
  // and 1, so a difference of 100 that nobody could see counts as 1. Alpha itself is kept and
  // still compared in full.
  auto premultiplied = [](Color32 c) {
    auto mul = [&](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * c.a / 255.0)); };
    return Color32{mul(c.r), mul(c.g), mul(c.b), c.a};
  };
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    Color32 pa = premultiplied(a[i]), pb = premultiplied(b[i]);
    worst = std::max(worst, MaxDifference(std::span(&pa, 1), std::span(&pb, 1)));
  }
  return worst;
}

// Runs the steps through a fresh processor and through the reference; both must agree.
void ExpectAgreesWithReference(const engine::Texture& source, std::vector<const Step*> steps, int tolerance = 3) {
  // A new processor has nothing cached, so the comparison covers a complete composition and not a
  // partial redraw.
  TextureProcessor processor;
  std::shared_ptr<RenderTexture> target;
  ASSERT_TRUE(processor.Process(source, steps, target));
  auto reference = ReferenceProcessor::Process(source, steps);
  ASSERT_TRUE(reference.has_value());
  // The sizes must match before the pixels are compared, since the comparison indexes both images
  // with one counter. A failed ASSERT here leaves only this helper; the calling test goes on.
  ASSERT_EQ(target->width(), reference->size.width);
  ASSERT_EQ(target->height(), reference->size.height);
  EXPECT_LE(MaxPremultipliedDifference(target->pixelData(), reference->pixels), tolerance);
}

// The fighter's layer placements, their opacity and the atlas rectangles (u0, u1, v0, v1)
// they map to. The four tattoos are drawn at 0.58, everything else at full strength.
struct Placement {
  const char* name;
  // A layer is sampled at u · tiling + offset, so it covers u from -offset / tiling to (1 -
  // offset) / tiling. For the eyes, v runs from 4 / 8 = 0.5 to 5 / 8 = 0.625.
  Vector2 tiling, offset;
  float opacity;
  double u0, u1, v0, v1;
};
constexpr float kTattoo = 0.58f;
// The order matters: tests below pick the eyes by index 0 and the front tattoo by index 3, and
// treat the first seven entries as one group and the last four as another.
const Placement kPlacements[] = {
    {"eyes", {8, 8}, {0, -4}, kDefaultOpacity, 0, 0.125, 0.5, 0.625},
    {"hair", {4, 16}, {-1, -15}, kDefaultOpacity, 0.25, 0.5, 0.9375, 1},
    {"face", {2, 2}, {0, -1}, kDefaultOpacity, 0, 0.5, 0.5, 1},
    {"front", {4, 2}, {-2, -1}, kTattoo, 0.5, 0.75, 0.5, 1},
    {"back", {4, 2}, {-3, -1}, kTattoo, 0.75, 1, 0.5, 1},
    {"left arm", {4, 4}, {0, -1}, kTattoo, 0, 0.25, 0.25, 0.5},
    {"right arm", {4, 4}, {0, 0}, kTattoo, 0, 0.25, 0, 0.25},
    {"shirt", {2, 2}, {0, -1}, kDefaultOpacity, 0, 0.5, 0.5, 1},
    {"trousers", {2, 2}, {-1, -1}, kDefaultOpacity, 0.5, 1, 0.5, 1},
    {"gloves", {2, 2}, {0, 0}, kDefaultOpacity, 0, 0.5, 0, 0.5},
    {"shoes", {2, 2}, {-1, 0}, kDefaultOpacity, 0.5, 1, 0, 0.5},
};

// An opaque layer colour drawn over an opaque base at `opacity`: layer · w + base · (1 − w).
Color32 Blend(Color32 layer, Color32 base, float opacity) {
  // Red over the grey base at 0.58 gives 255 · 0.58 + 128 · 0.42 = 201.66, so 202, and 128 · 0.42
  // = 53.76, so 54. The result's alpha is fixed at 255, which holds only for an opaque base.
  auto mix = [&](std::uint8_t l, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround(l * double(opacity) + b * (1.0 - double(opacity))));
  };
  return {mix(layer.r, base.r), mix(layer.g, base.g), mix(layer.b, base.b), 255};
}

// Checks that a layer of `colour` (framed) landed in its rectangle: pixels whose centre is
// outside it are exactly the base, pixels more than two layer texels inside it are the
// blend of `colour` over the base at `opacity`.
void ExpectLayerInRectangle(const RenderTexture& target, const Placement& p, int layerSize, Color32 covered) {
  const int w = target.width(), h = target.height();
  // Bilinear sampling mixes the clear border into pixels up to 1.5 texels from the rectangle's
  // edge, so two texels are enough to reach the full colour. With a 16-texel layer in the eyes'
  // rectangle the margin is 2 · 0.125 / 16 = 0.0156, or 8 pixels of a 512-pixel target.
  const double marginU = 2.0 * (p.u1 - p.u0) / layerSize;
  const double marginV = 2.0 * (p.v1 - p.v0) / layerSize;
  // Counts the pixels tested for the blend. Without it, a rectangle thinner than its two margins
  // would pass with nothing checked.
  int insideCount = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Positions are taken at pixel centres, as the sampling does; taking corners would shift the
      // comparison by half a pixel.
      double u = (x + 0.5) / w, v = (y + 0.5) / h;
      Color32 got = target.GetPixel(x, y);
      bool outside = u < p.u0 || u > p.u1 || v < p.v0 || v > p.v1;
      bool deepInside = u > p.u0 + marginU && u < p.u1 - marginU && v > p.v0 + marginV && v < p.v1 - marginV;
      // Outside the rectangle clamping reads only the clear border, so the base must survive bit
      // for bit. Inside, one level of rounding is allowed. Pixels in the band between the two
      // limits fade from base to colour and are not checked.
      if (outside) {
        ASSERT_EQ(got, kBase) << p.name << ": pixel " << x << "," << y << " outside the rectangle changed";
      } else if (deepInside) {
        ++insideCount;
        ASSERT_LE(MaxDifference(std::span(&got, 1), std::span(&covered, 1)), 1)
            << p.name << ": pixel " << x << "," << y << " is " << int(got.r) << "," << int(got.g) << "," << int(got.b);
      }
    }
  EXPECT_GT(insideCount, 0) << p.name;
}

TEST(TextureProcessorTest, EachLayerLandsInItsRectangleAndNowhereElse) {
  // The base is smaller than the target, so the resize step is part of every pass.
  auto base = Solid(128, 128, kBase);
  constexpr int kLayerSize = 16;
  auto layer = Framed(kLayerSize, kLayerSize, kRed);
  ResizeStep resize = FighterResize(512);
  TextureProcessor processor;
  std::shared_ptr<RenderTexture> target;
  // The processor and the target are shared by all placements, so each round must also restore the
  // base where the previous layer was drawn. A leftover would fail the check of the pixels outside
  // the rectangle.
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(p.name);
    LayerStep step = Layer(layer.get(), p.tiling, p.offset, p.opacity);
    ASSERT_TRUE(processor.Process(*base, {&resize, &step}, target));
    // The base is square, so the locked height equals the width.
    ASSERT_EQ(target->width(), 512);
    ASSERT_EQ(target->height(), 512);
    ExpectLayerInRectangle(*target, p, kLayerSize, Blend(kRed, kBase, p.opacity));
  }
}

TEST(TextureProcessorTest, TattooOpacityBlendsAtFiftyEightPercentAndTheDefaultIsFullStrength) {
  auto base = Solid(256, 256, kBase);
  auto layer = Framed(32, 32, kRed);
  TextureProcessor processor;
  std::shared_ptr<RenderTexture> target;

  // There is no resize step here, so the target takes the base's own size of 256 x 256.
  const Placement& front = kPlacements[3];
  LayerStep tattoo = Layer(layer.get(), front.tiling, front.offset, front.opacity);
  ASSERT_TRUE(processor.Process(*base, {&tattoo}, target));
  // result = layer · 0.58 + base · 0.42: (255, 0, 0) over 128 grey is (202, 54, 54)
  ExpectLayerInRectangle(*target, front, 32, Color32{202, 54, 54, 255});

  const Placement& eyes = kPlacements[0];
  // The opacity argument is left out on purpose: the expected colour is pure red, which holds only
  // if the default opacity is full strength.
  LayerStep eyeLayer = Layer(layer.get(), eyes.tiling, eyes.offset);
  ASSERT_TRUE(processor.Process(*base, {&eyeLayer}, target));
  ExpectLayerInRectangle(*target, eyes, 32, kRed);
}

TEST(TextureProcessorTest, PartialCoverageBlendsByAlphaTimesOpacity) {
  auto base = Solid(64, 64, Color32{0, 0, 200, 255});
  auto layer = Solid(8, 8, Color32{200, 100, 0, 102});  // alpha 0.4
  LayerStep step = Layer(layer.get(), {1, 1}, {0, 0}, 0.5f);
  TextureProcessor processor;
  std::shared_ptr<RenderTexture> target;
  ASSERT_TRUE(processor.Process(*base, {&step}, target));
  // weight 0.4 · 0.5 = 0.2: 200·0.2 = 40, 100·0.2 = 20, 200·0.8 = 160
  Color32 got = target->GetPixel(30, 30);
  Color32 expected{40, 20, 160, 255};
  // Any pixel would do, since the layer is solid and its placement covers the whole target. One
  // level is allowed for rounding, and alpha must stay 255 because the base is opaque.
  EXPECT_LE(MaxDifference(std::span(&got, 1), std::span(&expected, 1)), 1)
      << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << int(got.a);
}

TEST(TextureProcessorTest, EmptyDisabledOrInvisibleLayersLeaveTheBase) {
  auto base = Solid(64, 64, kBase);
  auto layer = Framed(8, 8, kRed);
  LayerStep empty = Layer(nullptr, {4, 2}, {-2, -1}, 0.58f);
  LayerStep disabled = Layer(layer.get(), {2, 2}, {0, -1});
  disabled.enabled = false;
  LayerStep invisible = Layer(layer.get(), {2, 2}, {0, 0}, 0.0f);
  // NaN compares false with every number, so a test such as opacity <= 0 does not catch it. The
  // layer must still count as invisible and not spread undefined values into the pixels.
  LayerStep notANumber = Layer(layer.get(), {2, 2}, {-1, 0}, std::numeric_limits<float>::quiet_NaN());
  TextureProcessor processor;
  std::shared_ptr<RenderTexture> target;
  // Layers that draw nothing are not an error: Process still succeeds and delivers the base,
  // compared exactly below.
  ASSERT_TRUE(processor.Process(*base, {&empty, &disabled, &invisible, &notANumber}, target));
  for (Color32 c : target->pixelData()) ASSERT_EQ(c, kBase);
}

TEST(TextureProcessorTest, LayersDrawInListOrder) {
  auto base = Solid(64, 64, kBase);
  auto red = Solid(4, 4, kRed);
  auto green = Solid(4, 4, Color32{0, 255, 0, 255});
  LayerStep first = Layer(red.get(), {1, 1}, {0, 0});
  LayerStep second = Layer(green.get(), {2, 2}, {0, 0});  // clamped: an opaque layer covers everything
  TextureProcessor processor;
  std::shared_ptr<RenderTexture> target;
  ASSERT_TRUE(processor.Process(*base, {&first, &second}, target));
  EXPECT_EQ(target->GetPixel(10, 10), (Color32{0, 255, 0, 255}));
  // Only the order differs from the first run, while the steps, the textures and the target are
  // the same. The processor must treat that as a change, or the pixel would stay green.
  ASSERT_TRUE(processor.Process(*base, {&second, &first}, target));
  EXPECT_EQ(target->GetPixel(10, 10), kRed);
}

TEST(TextureProcessorTest, ALayerWithAnOpaqueEdgeStreaksBeyondItsRectangleAsClampingSays) {
  // Without a transparent border the edge texels repeat over the rest of the target; the
  // rectangle clip must not apply then.
  auto base = Solid(64, 64, kBase);
  auto layer = Pattern(16, 16, 5, true);
  LayerStep step = Layer(layer.get(), {4, 4}, {-1, -2});
  TextureProcessor processor;
  std::shared_ptr<RenderTexture> target;
  ASSERT_TRUE(processor.Process(*base, {&step}, target));
  // Pixel (0, 0) samples u = 4 · 0.5 / 64 - 1 = -0.97 and v = -1.97, both clamped to the first
  // texel. Pixel (63, 63) samples 2.97 and 1.97, both clamped to the last. The layer is opaque at
  // full strength, so the texels must come through unchanged.
  EXPECT_EQ(target->GetPixel(0, 0), layer->GetPixel(0, 0));
  EXPECT_EQ(target->GetPixel(63, 63), layer->GetPixel(15, 15));
  ExpectAgreesWithReference(*base, {&step});
}

TEST(TextureProcessorTest, AgreesWithTheReferenceImplementation) {
  auto opaqueBase = Pattern(200, 150, 1, true);
  auto clearBase = Pattern(96, 96, 2, false);
  auto framed = Framed(24, 20, Color32{30, 200, 90, 180});
  auto pattern = Pattern(32, 16, 3, false);
  auto thin = Pattern(1024, 4, 4, false);  // coordinates far beyond pixman's fixed-point range
  ResizeStep resize = FighterResize(256);
  ResizeStep shrink;
  shrink.mode = ResizeMode::ByPercent;
  // The two sides shrink by different amounts, so mixing up the horizontal and vertical scale
  // would show.
  shrink.width = 40;
  shrink.height = 70;

  struct Scenario {
    std::string name;
    const engine::Texture* source;
    std::vector<LayerStep> layers;
    std::vector<const ResizeStep*> resizes;
    int tolerance = 3;  // each resampling in 8 bits rounds once more
  };
  auto wrapped = [&](WrapMode mode) {
    // Across the target u runs from 0.3 to 3.3 and v from 0.7 down to -1.8. Both leave the 0 to 1
    // range, so the wrap modes give different pictures, and the negative tiling also flips the
    // layer.
    LayerStep step = Layer(pattern.get(), {3, -2.5f}, {0.3f, 0.7f}, 0.8f);
    step.wrapMode = mode;
    return step;
  };
  // The first two scenarios start without layers and are filled by index in the loop below, so
  // they must stay at the front. The scenario with two resizes gets a tolerance of 5 for its
  // additional resampling.
  std::vector<Scenario> scenarios = {
      {"fighter skin placements", opaqueBase.get(), {}, {&resize}},
      {"fighter clothing placements", opaqueBase.get(), {}, {&resize}},
      {"repeat", opaqueBase.get(), {wrapped(WrapMode::Repeat)}, {&resize}},
      {"mirror", opaqueBase.get(), {wrapped(WrapMode::Mirror)}, {&resize}},
      {"clamp, negative tiling", opaqueBase.get(), {wrapped(WrapMode::Clamp)}, {}},
      {"translucent base", clearBase.get(), {Layer(framed.get(), {2, 2}, {0, -1}, 0.58f)}, {}},
      {"shrink", clearBase.get(), {}, {&shrink}},
      {"grow", clearBase.get(), {}, {&resize}},
      {"two resizes", clearBase.get(), {Layer(pattern.get(), {1, 1}, {0, 0})}, {&shrink, &resize}, 5},
      {"huge coordinates", opaqueBase.get(), {Layer(thin.get(), {40, 1}, {-20, 0}, 0.9f)}, {&resize}},
  };
  // The first seven placements make the skin texture, the last four the clothing texture.
  for (std::size_t i = 0; i < std::size(kPlacements); ++i) {
    const Placement& p = kPlacements[i];
    scenarios[i < 7 ? 0 : 1].layers.push_back(Layer(framed.get(), p.tiling, p.offset, p.opacity));
  }

  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // Resizes go first, so the layers are drawn at the final size. The list holds pointers into
    // the scenario's own layers, which must not be moved or extended while it is in use.
    std::vector<const Step*> steps(s.resizes.begin(), s.resizes.end());
    for (const LayerStep& layer : s.layers) steps.push_back(&layer);
    ExpectAgreesWithReference(*s.source, steps, s.tolerance);
  }
}

// A recomposition after a change gives exactly the pixels of a first composition of the
// changed steps, whatever changed: the processor may redraw only part of the target.
TEST(TextureProcessorTest, ARecompositionGivesTheFirstCompositionsPixels) {
  auto opaqueBase = Pattern(48, 40, 11, true);
  auto clearBase = Pattern(48, 40, 12, false);
  auto otherBase = Pattern(48, 40, 13, true);
  std::vector<std::unique_ptr<Texture2D>> art;
  // Each layer gets its own red value, from 0 to 240 in steps of 40, so that a layer drawn from
  // another one's cached copy would be visible.
  for (unsigned i = 0; i < 7; ++i) art.push_back(Framed(16, 12, Color32{static_cast<std::uint8_t>(40 * i), 90, 200, 230}));
  auto other = Framed(16, 12, Color32{250, 250, 20, 255});
  auto solid = Pattern(16, 12, 14, false);  // no transparent border: not bounded to its rectangle

  struct Change {
    const char* name;
    // The source is passed as a reference to a pointer so that a change can swap the base itself.
    // The lambdas in the table capture nothing, which is what lets them convert to this plain
    // function pointer.
    void (*apply)(std::vector<LayerStep>&, ResizeStep&, const engine::Texture*&, const Texture2D& other,
                  const Texture2D& otherBase, const Texture2D& solid);
  };
  // The cases differ in how much has to be redrawn. A moved layer, for instance, affects both its
  // old and its new rectangle, a repeating or borderless layer can reach the whole target, and a
  // new resize width changes the target's size.
  const Change changes[] = {
      {"nothing", [](auto&, auto&, auto&, auto&, auto&, auto&) {}},
      {"hair texture", [](auto& l, auto&, auto&, auto& o, auto&, auto&) { l[1].texture = &o; }},
      {"tattoo texture", [](auto& l, auto&, auto&, auto& o, auto&, auto&) { l[3].texture = &o; }},
      {"two layers", [](auto& l, auto&, auto&, auto& o, auto&, auto&) { l[0].texture = l[6].texture = &o; }},
      {"a layer emptied", [](auto& l, auto&, auto&, auto&, auto&, auto&) { l[2].texture = nullptr; }},
      {"a layer disabled", [](auto& l, auto&, auto&, auto&, auto&, auto&) { l[4].enabled = false; }},
      {"an opacity", [](auto& l, auto&, auto&, auto&, auto&, auto&) { l[5].opacity = 0.25f; }},
      {"a placement", [](auto& l, auto&, auto&, auto&, auto&, auto&) { l[1].offset = {-2, -13}; }},
      {"an unbounded layer", [](auto& l, auto&, auto&, auto&, auto&, auto& s) { l[3].texture = &s; }},
      {"a repeating layer", [](auto& l, auto&, auto&, auto&, auto&, auto&) { l[0].wrapMode = WrapMode::Repeat; }},
      {"the resize", [](auto&, auto& r, auto&, auto&, auto&, auto&) { r.width = 200; }},
      {"the source", [](auto&, auto&, auto& b, auto&, auto& ob, auto&) { b = &ob; }},
  };
  // Both an opaque and a translucent base are used, because a partial redraw has to bring back the
  // base's alpha as well as its colour.
  for (const engine::Texture* start : {static_cast<const engine::Texture*>(opaqueBase.get()),
                                       static_cast<const engine::Texture*>(clearBase.get())}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.name) + (start == opaqueBase.get() ? ", opaque base" : ", translucent base"));
      ResizeStep resize = FighterResize(256);
      std::vector<LayerStep> layers;
      for (std::size_t i = 0; i < 7; ++i)
        layers.push_back(Layer(art[i].get(), kPlacements[i].tiling, kPlacements[i].offset, kPlacements[i].opacity));
      const engine::Texture* base = start;
      // Builds the list anew at each call from the current layers, so the same lambda serves
      // before and after the change. Emptied and disabled layers stay in the list.
      auto steps = [&] {
        std::vector<const Step*> list{&resize};
        for (const LayerStep& layer : layers) list.push_back(&layer);
        return list;
      };
      TextureProcessor processor;
      std::shared_ptr<RenderTexture> target;
      ASSERT_TRUE(processor.Process(*base, steps(), target));
      change.apply(layers, resize, base, *other, *otherBase, *solid);
      // The second call with the same processor and handle is the one under test: here it may
      // reuse what it remembers from the first.
      ASSERT_TRUE(processor.Process(*base, steps(), target));

      TextureProcessor fresh;
      std::shared_ptr<RenderTexture> expected;
      ASSERT_TRUE(fresh.Process(*base, steps(), expected));
      ASSERT_EQ(target->width(), expected->width());
      ASSERT_EQ(target->height(), expected->height());
      // No tolerance is allowed: a redraw that differed by a single level would leave a visible
      // seam at the edge of the redrawn part.
      EXPECT_TRUE(target->GetPixels32() == expected->GetPixels32());
    }
  }
}

// A composition is drawn in bands of rows; any band height gives the pixels of drawing every
// step over the whole image in turn (one band as tall as the image): at band edges, with
// layers that begin and end inside a band, odd sizes, a one-pixel target, wrapping layers,
// an opaque-edged layer that streaks, a translucent base and layers under a resize.
TEST(TextureProcessorTest, AnyBandHeightGivesThePixelsOfDrawingStepByStep) {
  auto opaqueBase = Pattern(37, 29, 21, true);
  auto clearBase = Pattern(23, 19, 22, false);
  auto framed = Framed(11, 9, Color32{200, 40, 90, 200});
  auto pattern = Pattern(13, 7, 23, false);
  // At width 301 the 37 x 29 base becomes 301 x 236. Bands of 5, 16 and 17 rows then leave
  // remainders of 1, 12 and 15 rows, so the last band is a short one.
  ResizeStep odd = FighterResize(301);
  ResizeStep onePixel;
  onePixel.mode = ResizeMode::ByPixelSize;
  onePixel.width = 1;
  onePixel.height = 1;
  ResizeStep shrink;
  shrink.mode = ResizeMode::ByPercent;
  shrink.width = 60;
  shrink.height = 45;
  auto wrapped = [&](WrapMode mode) {
    // The tiling is fractional and negative downwards, so repeats begin and end at rows unrelated
    // to any band edge.
    LayerStep step = Layer(pattern.get(), {2.5f, -1.5f}, {0.3f, 0.6f}, 0.7f);
    step.wrapMode = mode;
    return step;
  };

  struct Scenario {
    std::string name;
    const engine::Texture* source;
    std::vector<const ResizeStep*> resizes;
    std::vector<LayerStep> layers;
    bool layerFirst = false;  // the first layer comes before the resizes
  };
  std::vector<Scenario> scenarios = {
      {"fighter placements at an odd size", opaqueBase.get(), {&odd}, {}},
      {"wrapping and streaking layers", opaqueBase.get(), {&odd},
       {wrapped(WrapMode::Repeat), wrapped(WrapMode::Mirror), Layer(pattern.get(), {3, 3}, {-1, -1}, 0.9f)}},
      {"translucent base, no resize", clearBase.get(), {}, {Layer(framed.get(), {2, 2}, {0, -1}, 0.58f)}},
      {"one pixel", opaqueBase.get(), {&onePixel}, {Layer(framed.get(), {1, 1}, {0, 0})}},
      {"a layer under two resizes", clearBase.get(), {&shrink, &odd},
       {Layer(pattern.get(), {1, 1}, {0, 0}), Layer(framed.get(), {4, 4}, {-1, -2})}, true},
  };
  for (std::size_t i = 0; i < 7; ++i)
    scenarios[0].layers.push_back(Layer(framed.get(), kPlacements[i].tiling, kPlacements[i].offset, kPlacements[i].opacity));

  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    std::vector<const Step*> steps;
    // This layer is drawn at the source's size and then scaled with it, so the rows of a band
    // depend on an image that already contains a layer.
    if (s.layerFirst) steps.push_back(&s.layers[0]);
    steps.insert(steps.end(), s.resizes.begin(), s.resizes.end());
    // Starts at 1 when the first layer is already in the list; otherwise it would be drawn twice.
    for (std::size_t i = s.layerFirst ? 1 : 0; i < s.layers.size(); ++i) steps.push_back(&s.layers[i]);

    TextureProcessor stepByStep;
    // A band of 1 << 20 rows is taller than any target here, so each step covers the whole image
    // before the next one begins. This is the result the other band heights are measured against.
    stepByStep.SetBandRows(1 << 20);
    std::shared_ptr<RenderTexture> expected;
    ASSERT_TRUE(stepByStep.Process(*s.source, steps, expected));
    // Covers single rows, small bands, two neighbouring heights of which one is odd, and the
    // processor's own default.
    for (const int bandRows : {1, 2, 5, 16, 17, TextureProcessor::kBandRows}) {
      SCOPED_TRACE("bands of " + std::to_string(bandRows));
      TextureProcessor processor;
      processor.SetBandRows(bandRows);
      std::shared_ptr<RenderTexture> target;
      ASSERT_TRUE(processor.Process(*s.source, steps, target));
      ASSERT_EQ(target->width(), expected->width());
      ASSERT_EQ(target->height(), expected->height());
      EXPECT_TRUE(target->GetPixels32() == expected->GetPixels32());
    }
  }
}

// A layer drawn texel for texel over a clear image comes back as premultiplied and then
// straight again, for every colour value at every alpha: the premultiplied copy rounds
// x · a / 255 to the nearest level, and the way back rounds x · 255 / a.
TEST(TextureProcessorTest, EveryColourAtEveryAlphaIsPremultipliedExactly) {
  // With a fully clear base the result is the layer alone. Layer and target have the same size, so
  // each pixel centre falls on a texel centre and no neighbouring texels are mixed in.
  auto clear = Solid(256, 256, Color32{0, 0, 0, 0});
  auto layer = std::make_unique<Texture2D>(256, 256);
  std::vector<Color32> pixels;
  // The column is the red value and the row is the alpha, so the 65,536 texels hold every pair
  // once. Green runs the other way and blue is scrambled, so swapped channels would be noticed.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      pixels.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(255 - x),
                        static_cast<std::uint8_t>((x * 7 + y) & 255), static_cast<std::uint8_t>(y)});
  layer->SetPixels32(pixels);
  const LayerStep step = Layer(layer.get(), {1, 1}, {0, 0});
  TextureProcessor processor;
  std::shared_ptr<RenderTexture> target;
  ASSERT_TRUE(processor.Process(*clear, {&step}, target));
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const Color32 p = pixels[static_cast<std::size_t>(y) * 256 + x];
      auto premultiplied = [&](int c) {
        // Divides by 255 with rounding, using shifts only. For c = 200 and alpha 100, t is 20128,
        // and (20128 + 78) >> 8 = 78, the nearest level to 78.43.
        const int t = c * p.a + 128;
        return (t + (t >> 8)) >> 8;
      };
      auto straight = [&](int c) {
        // The way back loses precision: 78 at alpha 100 gives (78 · 255 + 50) / 100 = 199, not the
        // original 200. Alpha 0 is handled first because it would divide by zero; its colour is
        // lost and comes back as 0.
        return p.a == 0 ? 0 : p.a == 255 ? c : std::min(255, (c * 255 + p.a / 2) / p.a);
      };
      const Color32 expected{static_cast<std::uint8_t>(straight(premultiplied(p.r))),
                             static_cast<std::uint8_t>(straight(premultiplied(p.g))),
                             static_cast<std::uint8_t>(straight(premultiplied(p.b))), p.a};
      ASSERT_EQ(target->GetPixel(x, y), expected) << x << "," << y;
    }
}

// What the processor remembers of a target holds only while nobody else draws into it, and
// unchanged steps leave an untouched target alone.
TEST(TextureProcessorTest, ATargetDrawnIntoByOthersIsComposedAfresh) {
  auto base = Pattern(32, 32, 21, true);
  auto art = Framed(8, 8, kRed);
  auto other = Framed(8, 8, Color32{0, 0, 255, 255});
  ResizeStep resize = FighterResize(128);
  LayerStep left = Layer(art.get(), {2, 2}, {0, 0});
  LayerStep right = Layer(art.get(), {2, 2}, {-1, -1});
  TextureProcessor processor;
  std::shared_ptr<RenderTexture> target;
  ASSERT_TRUE(processor.Process(*base, {&resize, &left, &right}, target));
  // The content version stands for the target's pixels: an unchanged value after the second call
  // shows that nothing was written.
  const std::uint64_t composed = target->contentVersion();
  ASSERT_TRUE(processor.Process(*base, {&resize, &left, &right}, target));
  EXPECT_EQ(target->contentVersion(), composed) << "nothing changed, nothing drawn";

  auto pixels = target->BeginWrite();  // someone else draws over all of it
  std::fill(pixels.begin(), pixels.end(), kBase);
  // Only the right layer changes. A processor that trusted its memory would redraw just that
  // rectangle and leave the foreign grey everywhere else.
  right.texture = other.get();
  ASSERT_TRUE(processor.Process(*base, {&resize, &left, &right}, target));
  TextureProcessor fresh;
  std::shared_ptr<RenderTexture> expected;
  ASSERT_TRUE(fresh.Process(*base, {&resize, &left, &right}, expected));
  EXPECT_TRUE(target->GetPixels32() == expected->GetPixels32());
  // Pixel (10, 10) lies in the left layer, which did not change. It is the grey of the overwrite
  // unless the whole target was composed again.
  EXPECT_NE(target->GetPixel(10, 10), kBase);
}

TEST(TextureProcessorTest, TargetIsCreatedReusedAndReplacedBySize) {
  auto base = Solid(64, 32, kBase);
  ResizeStep resize = FighterResize(128);
  TextureProcessor processor;

  // An empty handle asks Process to create the target, whose size follows the resize: 64 x 32 at
  // width 128 gives 128 x 64.
  std::shared_ptr<RenderTexture> target;
  ASSERT_TRUE(processor.Process(*base, {&resize}, target));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->width(), 128);
  EXPECT_EQ(target->height(), 64);
  EXPECT_TRUE(target->IsCreated());

  RenderTexture* first = target.get();
  ASSERT_TRUE(processor.Process(*base, {&resize}, target));
  EXPECT_EQ(target.get(), first);  // same size: drawn again in place

  // Another size gives a new target; one still shown elsewhere lives on, unchanged.
  std::shared_ptr<RenderTexture> shownElsewhere = target;
  // Keeping a second reference and its version shows that the old target is neither resized nor
  // drawn into when the handle moves on to a new one.
  const std::uint64_t shownVersion = shownElsewhere->contentVersion();
  resize.width = 32;
  ASSERT_TRUE(processor.Process(*base, {&resize}, target));
  EXPECT_NE(target, shownElsewhere);
  EXPECT_EQ(target->width(), 32);
  EXPECT_EQ(target->height(), 16);
  EXPECT_EQ(shownElsewhere->width(), 128);
  EXPECT_EQ(shownElsewhere->contentVersion(), shownVersion);

  // A target of the caller's that fits is drawn into.
  auto fits = std::make_shared<RenderTexture>(32, 16);
  // The handle is a copy of the caller's pointer, so the comparison afterwards shows whether
  // Process kept that target or replaced it.
  std::shared_ptr<RenderTexture> handle = fits;
  ASSERT_TRUE(processor.Process(*base, {&resize}, handle));
  EXPECT_EQ(handle, fits);
  EXPECT_EQ(fits->GetPixel(3, 3), kBase);
}

TEST(TextureProcessorTest, AnInvalidSizeFailsWithAWarningAndKeepsTheTarget) {
  // The recorder is created before the first Process call so that it sees the warning that call
  // logs.
  engine::testing::LogRecorder log;
  auto base = Solid(16, 16, kBase);
  ResizeStep zero = FighterResize(0);
  TextureProcessor processor;
  std::shared_ptr<RenderTexture> target;
  EXPECT_FALSE(processor.Process(*base, {&zero}, target));
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(log.OfType(engine::LogType::Warning).size(), 1u);
  auto kept = std::make_shared<RenderTexture>(4, 4);
  target = kept;
  // A failed call must leave the handle as it was: empty in the first case, the caller's own
  // target here.
  EXPECT_FALSE(processor.Process(*base, {&zero}, target));
  EXPECT_EQ(target, kept);

  RenderTexture wrongSize(4, 4);
  // Render draws into the target it is given and cannot replace it, so the size must already fit.
  // Without steps the result would be 16 x 16, which a 4 x 4 target cannot take.
  EXPECT_FALSE(processor.Render(*base, std::vector<const Step*>{}, wrongSize));
}

TEST(TextureProcessorTest, ASourceMayBeItsOwnTarget) {
  auto layer = Framed(8, 8, kRed);
  auto canvas = std::make_shared<RenderTexture>(32, 32);
  auto pixels = canvas->BeginWrite();
  std::fill(pixels.begin(), pixels.end(), kBase);
  LayerStep step = Layer(layer.get(), {2, 2}, {0, 0});
  TextureProcessor processor;
  // The source and the handle are the same image and already have the right size, so no new target
  // is made. The base pixels must be read before the composition overwrites them.
  std::shared_ptr<RenderTexture> target = canvas;
  ASSERT_TRUE(processor.Process(*canvas, {&step}, target));
  EXPECT_EQ(target, canvas);
  EXPECT_EQ(canvas->GetPixel(8, 8), kRed);
  // The layer covers pixels 0 to 15 on each axis, so (24, 24) lies outside it and must still hold
  // the canvas's original colour.
  EXPECT_EQ(canvas->GetPixel(24, 24), kBase);
}

TEST(TextureProcessorTest, AChangedLayerIsNotServedFromTheCache) {
  auto base = Solid(32, 32, kBase);
  auto layer = Solid(4, 4, Color32{255, 0, 0, 128});
  LayerStep step = Layer(layer.get(), {1, 1}, {0, 0});
  TextureProcessor processor;
  std::shared_ptr<RenderTexture> target;
  ASSERT_TRUE(processor.Process(*base, {&step}, target));
  Color32 before = target->GetPixel(5, 5);
  // The pointer and the step stay the same and only the texture's content changes, so a cache
  // keyed on the address alone would keep serving red. At about half strength over grey, red falls
  // from roughly 192 to 64 and blue rises by as much.
  layer->SetPixels32(std::vector<Color32>(16, Color32{0, 0, 255, 128}));
  ASSERT_TRUE(processor.Process(*base, {&step}, target));
  Color32 after = target->GetPixel(5, 5);
  EXPECT_GT(before.r, after.r);
  EXPECT_LT(before.b, after.b);
}

TEST(TextureProcessorTest, ReleasingResourcesFreesCachesAndKeepsWorking) {
  auto base = Pattern(64, 64, 8, false);
  auto a = Pattern(32, 32, 9, false);
  auto b = Pattern(32, 32, 10, false);
  LayerStep first = Layer(a.get(), {2, 2}, {0, 0});
  LayerStep second = Layer(b.get(), {2, 2}, {-1, -1});
  TextureProcessor processor;
  std::shared_ptr<RenderTexture> target;
  ASSERT_TRUE(processor.Process(*base, {&first, &second}, target));
  const std::size_t full = processor.CachedBytes();
  EXPECT_GT(full, 0u);

  // Releasing a list of steps drops only what belongs to them: the first layer's 32 x 32 copy at 4
  // bytes a pixel, 4096 bytes in all. The second layer's copy stays cached.
  const Step* just[] = {&first};
  processor.ReleaseResources(just);
  EXPECT_EQ(processor.CachedBytes(), full - 32 * 32 * 4);

  // Without arguments everything cached goes. The target belongs to the caller and remains
  // readable, so its pixels can be saved for the comparison.
  processor.ReleaseResources();
  EXPECT_EQ(processor.CachedBytes(), 0u);
  std::vector<Color32> previous = target->GetPixels32();
  ASSERT_TRUE(processor.Process(*base, {&first, &second}, target));
  // The caches only save work: composing again without them must give identical pixels.
  EXPECT_EQ(target->GetPixels32(), previous);
}

}  // namespace
}  // namespace texproc
