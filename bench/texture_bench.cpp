// Texture composition: the fighter's skin texture (the base skin resized to 1024 wide and
// seven layers) and clothing texture (four layers), composed by the texture processor from
// the shipped content, against yardsticks measured in the same run:
//   - the floor: a kernel that touches exactly the bytes a composition must touch: it writes
//     the target once, then reads each layer's source and reads and writes each layer's
//     destination rectangle once (one add per pixel, vectorised with the widest vectors the
//     processor has, see the floors below);
//   - the changed-layer floor: reading one layer's source and its destination rectangle
//     once, the least a recomposition after that layer changed must touch;
//   - pixman as its users would use it, twice: every layer composited over the whole target
//     (no knowledge of where a layer lands), and each layer over its destination rectangle;
//   - the reference processor, a plain per-pixel floating-point implementation of the same
//     sampling and blend.
// Cases of ours: a first composition (every cache of the processor emptied before it; also
// with other band heights, and step by step over the whole target as before bands), a
// recomposition after a layer changed (the hair swapped between two colours, a tattoo
// between two designs, the shirt between two garments), and the same steps again unchanged.
//
// Before timing, the benchmark checks that the processor agrees with the reference within 3
// levels per channel and that a recomposition gives exactly the pixels of a first
// composition with the same steps, and stops if either fails.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/engine/graphics/image_conversion.h"
#include "platform/engine/graphics/render_texture.h"
#include "platform/engine/graphics/texture_2d.h"
#include "platform/texproc/layer_step.h"
#include "platform/texproc/reference_processor.h"
#include "platform/texproc/resize_step.h"
#include "platform/texproc/texture_processor.h"

namespace {

using engine::Color32;
using engine::Texture2D;
using texproc::LayerStep;
using texproc::ResizeStep;
using texproc::Step;

constexpr int kTargetWidth = 1024;

// A shipped texture; the benchmark cannot run without its content.
std::unique_ptr<Texture2D> Load(const std::string& path) {
  const std::string file = std::string(ARENA_CONTENT_DIR) + "/" + path + ".png";
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto texture = std::make_unique<Texture2D>(1, 1);
  std::string error;
  if (!engine::ImageConversion::LoadImage(*texture, bytes, error)) {
    std::fprintf(stderr, "cannot load %s: %s\n", file.c_str(), error.c_str());
    std::exit(2);
  }
  return texture;
}

struct LayerSetting {
  float tx, ty, ox, oy, opacity;
};

// The fighter's layer placements: eyes, hair, face, front, back, left arm, right arm; then
// shirt, trousers, gloves, shoes. The layers are shipped items with visible art in every
// slot (no empty tattoo), so that every step draws.
const char* const kSkinBase = "Textures/Skin/SkinLight";
const char* const kSkinLayerFiles[] = {
    "Textures/Eyes/EyesBrown",        "Textures/Hair/HairBlack",          "Textures/Face/FaceFreckles",
    "Textures/TattooFront/TattooFrontDragon", "Textures/TattooBack/TattooBackTiger",
    "Textures/TattooArmLeft/TattooArmLeftRose", "Textures/TattooArmRight/TattooArmRightSkull",
};
const char* const kClothingLayerFiles[] = {
    "Textures/Top/TopTee", "Textures/Legs/PantsCamo", "Textures/Hands/GloveRed", "Textures/Feet/FeetBoots"};
constexpr LayerSetting kSkinLayers[] = {
    {8, 8, 0, -4, 1}, {4, 16, -1, -15, 1}, {2, 2, 0, -1, 1}, {4, 2, -2, -1, 0.58f},
    {4, 2, -3, -1, 0.58f}, {4, 4, 0, -1, 0.58f}, {4, 4, 0, 0, 0.58f},
};
constexpr LayerSetting kClothingLayers[] = {
    {2, 2, 0, -1, 1}, {2, 2, -1, -1, 1}, {2, 2, 0, 0, 1}, {2, 2, -1, 0, 1},
};
// What the recomposition cases swap in: (layer index, the other texture).
constexpr int kHair = 1, kFrontTattoo = 3, kShirt = 0;
const char* const kOtherHair = "Textures/Hair/HairBlonde";
const char* const kOtherTattoo = "Textures/TattooFront/TattooFrontPhoenix";
const char* const kOtherShirt = "Textures/Top/TopHoodie";

// The target rectangle a clamped layer lands in, rounded outwards by a pixel for the filter's
// reach and kept inside the target: where both of its coordinates lie in [0, 1].
struct Rect {
  int x0, y0, x1, y1;
  int Area() const { return (x1 - x0) * (y1 - y0); }
};

Rect Landing(const LayerSetting& s, int width, int height) {
  auto span = [](float tiling, float offset, int pixels, int& from, int& to) {
    const double a = (0.0 - offset) / tiling * pixels, b = (1.0 - offset) / tiling * pixels;
    from = std::clamp(static_cast<int>(std::floor(std::min(a, b))) - 1, 0, pixels);
    to = std::clamp(static_cast<int>(std::ceil(std::max(a, b))) + 1, 0, pixels);
  };
  Rect r{};
  span(s.tx, s.ox, width, r.x0, r.x1);
  span(s.ty, s.oy, height, r.y0, r.y1);
  return r;
}

struct Composition {
  ResizeStep resize;
  std::vector<std::unique_ptr<Texture2D>> textures;
  std::vector<LayerStep> layers;
  std::vector<const Step*> steps;
  std::span<const LayerSetting> settings;

  Composition(std::span<const LayerSetting> placement, std::span<const char* const> files) : settings(placement) {
    resize.mode = texproc::ResizeMode::ByPixelSize;
    resize.aspectRatio = texproc::AspectRatio::LockedByWidth;
    resize.width = kTargetWidth;
    layers.resize(placement.size());
    for (std::size_t i = 0; i < placement.size(); ++i) {
      textures.push_back(Load(files[i]));
      LayerStep& layer = layers[i];
      layer.texture = textures.back().get();
      layer.tiling = {placement[i].tx, placement[i].ty};
      layer.offset = {placement[i].ox, placement[i].oy};
      layer.opacity = placement[i].opacity;
    }
    steps.push_back(&resize);
    for (const LayerStep& layer : layers) steps.push_back(&layer);
  }
};

struct Fixture {
  std::unique_ptr<Texture2D> base = Load(kSkinBase);
  Composition skin{kSkinLayers, kSkinLayerFiles};
  Composition clothing{kClothingLayers, kClothingLayerFiles};
  std::unique_ptr<Texture2D> otherHair = Load(kOtherHair);
  std::unique_ptr<Texture2D> otherTattoo = Load(kOtherTattoo);
  std::unique_ptr<Texture2D> otherShirt = Load(kOtherShirt);
  int targetHeight() const { return kTargetWidth * base->height() / base->width(); }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// ---- ours -----------------------------------------------------------------------------------

// A first composition with `bandRows` rows composed together (the default: the processor's);
// a band as tall as the target draws every step over the whole target in turn.
void BM_First(benchmark::State& state, Composition* composition, int bandRows) {
  Fixture& f = Shared();
  texproc::TextureProcessor processor;
  processor.SetBandRows(bandRows);
  std::shared_ptr<engine::RenderTexture> target;
  processor.Process(*f.base, composition->steps, target);
  for (auto _ : state) {
    processor.ReleaseResources();
    processor.Process(*f.base, composition->steps, target);
    benchmark::DoNotOptimize(target->pixelData().data());
  }
  // What the processor keeps besides the target (4 MiB): cached layer copies and scratch.
  state.counters["kept_bytes"] = static_cast<double>(processor.CachedBytes());
}

// Each iteration swaps one layer's texture between two and recomposes.
void BM_LayerChange(benchmark::State& state, Composition* composition, int layer, const Texture2D* other) {
  Fixture& f = Shared();
  texproc::TextureProcessor processor;
  std::shared_ptr<engine::RenderTexture> target;
  LayerStep& step = composition->layers[static_cast<std::size_t>(layer)];
  const engine::Texture* textures[2] = {step.texture, other};
  processor.Process(*f.base, composition->steps, target);
  int which = 0;
  for (auto _ : state) {
    which ^= 1;
    step.texture = textures[which];
    processor.Process(*f.base, composition->steps, target);
    benchmark::DoNotOptimize(target->pixelData().data());
  }
  state.counters["kept_bytes"] = static_cast<double>(processor.CachedBytes());
  step.texture = textures[0];
}

void BM_Unchanged(benchmark::State& state, Composition* composition) {
  Fixture& f = Shared();
  texproc::TextureProcessor processor;
  std::shared_ptr<engine::RenderTexture> target;
  processor.Process(*f.base, composition->steps, target);
  for (auto _ : state) {
    processor.Process(*f.base, composition->steps, target);
    benchmark::DoNotOptimize(target->pixelData().data());
  }
}

void BM_Reference(benchmark::State& state, Composition* composition) {
  Fixture& f = Shared();
  for (auto _ : state) {
    auto image = texproc::ReferenceProcessor::Process(*f.base, composition->steps);
    benchmark::DoNotOptimize(image->pixels.data());
  }
}

// ---- pixman, as its users would use it --------------------------------------------------------

// The base resized bilinearly over the whole target, then every layer composited through its
// transform with edge padding, a solid mask for partial opacity; over the whole target, or
// over the rectangle the layer lands in.
void BM_Pixman(benchmark::State& state, Composition* composition, bool rectangles) {
  Fixture& f = Shared();
  std::vector<std::vector<std::uint32_t>> premultiplied;
  for (const auto& texture : composition->textures) {
    std::vector<std::uint32_t> pixels;
    for (Color32 c : texture->pixelData()) {
      auto mul = [&](std::uint8_t v) { return static_cast<std::uint32_t>(std::lround(v * c.a / 255.0)); };
      pixels.push_back(mul(c.r) | mul(c.g) << 8 | mul(c.b) << 16 | std::uint32_t{c.a} << 24);
    }
    premultiplied.push_back(std::move(pixels));
  }
  const int width = kTargetWidth, height = f.targetHeight();
  std::vector<std::uint32_t> target(static_cast<std::size_t>(width) * height);
  auto* base = const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(f.base->pixelData().data()));
  const int bw = f.base->width(), bh = f.base->height();
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8b8g8r8, bw, bh, base, bw * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, width, height, target.data(), width * 4);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  pixman_transform_t scale;
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(bw) / width), pixman_double_to_fixed(double(bh) / height));
  pixman_image_set_transform(src, &scale);
  std::vector<pixman_image_t*> layers;
  std::vector<Rect> where;
  for (std::size_t i = 0; i < premultiplied.size(); ++i) {
    const int lw = composition->textures[i]->width(), lh = composition->textures[i]->height();
    pixman_image_t* layer = pixman_image_create_bits(PIXMAN_a8b8g8r8, lw, lh, premultiplied[i].data(), lw * 4);
    pixman_image_set_filter(layer, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(layer, PIXMAN_REPEAT_PAD);
    const LayerSetting& s = composition->settings[i];
    pixman_transform_t t;
    std::memset(&t, 0, sizeof t);
    t.matrix[0][0] = pixman_double_to_fixed(s.tx * lw / double(width));
    t.matrix[0][2] = pixman_double_to_fixed(s.ox * lw);
    t.matrix[1][1] = pixman_double_to_fixed(s.ty * lh / double(height));
    t.matrix[1][2] = pixman_double_to_fixed(s.oy * lh);
    t.matrix[2][2] = pixman_fixed_1;
    pixman_image_set_transform(layer, &t);
    layers.push_back(layer);
    where.push_back(rectangles ? Landing(s, width, height) : Rect{0, 0, width, height});
  }
  pixman_color_t tattoo{0, 0, 0, static_cast<std::uint16_t>(148 * 257)};
  pixman_image_t* mask = pixman_image_create_solid_fill(&tattoo);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, width, height);
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const Rect& r = where[i];
      pixman_image_composite32(PIXMAN_OP_OVER, layers[i], composition->settings[i].opacity < 1 ? mask : nullptr, dst,
                               r.x0, r.y0, r.x0, r.y0, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    }
    benchmark::DoNotOptimize(target.data());
  }
  for (pixman_image_t* layer : layers) pixman_image_unref(layer);
  pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// ---- floors ----------------------------------------------------------------------------------
//
// The floors' work is written once (`FloorPass`, always inlined) and compiled once per
// instruction set; the widest the processor has is chosen at run time, as the texture processor
// chooses its own kernels. A floor built for the baseline (SSE2) alone, beside a processor that
// runs AVX2, is no lower bound: on this machine it takes about 1.7 times as long for the same
// bytes and flatters every ratio read against it. Every copy touches the same bytes; only the
// width of the vectors differs. (AVX-512 measures the same as AVX2 here; it is kept so that a
// machine where it is faster gets the faster floor.) ARENA_FLOOR_ISA=sse2|avx2|avx512 holds
// the floors to a narrower set than the processor has, never a wider one, to compare the copies.

// One layer as the floor sees it: its texels and where it lands.
struct FloorLayer {
  const std::uint32_t* texels;
  std::size_t count;
  Rect rect;
};

FloorLayer MakeFloorLayer(const Texture2D& texture, const Rect& rect) {
  return {reinterpret_cast<const std::uint32_t*>(texture.pixelData().data()), texture.pixelData().size(), rect};
}

// Reads every texel of each layer once, and reads and writes every pixel of its rectangle
// once; with `fill`, writes the whole target once first.
[[gnu::always_inline]] inline void FloorPass(std::uint32_t* target, std::size_t pixels, int width,
                                             const FloorLayer* layers, std::size_t count, bool fill) {
  if (fill)
    for (std::size_t i = 0; i < pixels; ++i) target[i] = 0xFF808080u;
  for (std::size_t l = 0; l < count; ++l) {
    // Copied out: the target's pixels may alias the rectangle's ints, and bounds read back
    // after every store would keep the loops from being vectorised.
    const std::uint32_t* texels = layers[l].texels;
    const std::size_t n = layers[l].count;
    const int x0 = layers[l].rect.x0, x1 = layers[l].rect.x1, y0 = layers[l].rect.y0, y1 = layers[l].rect.y1;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += texels[i];
    for (int y = y0; y < y1; ++y) {
      std::uint32_t* row = target + static_cast<std::size_t>(y) * width;
      for (int x = x0; x < x1; ++x) row[x] += sum;
    }
  }
}

using FloorKernel = void (*)(std::uint32_t*, std::size_t, int, const FloorLayer*, std::size_t, bool);

void FloorBaseline(std::uint32_t* target, std::size_t pixels, int width, const FloorLayer* layers, std::size_t count,
                   bool fill) {
  FloorPass(target, pixels, width, layers, count, fill);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ARENA_BENCH_WIDE_FLOORS 1
__attribute__((target("avx2"))) void FloorAvx2(std::uint32_t* target, std::size_t pixels, int width,
                                               const FloorLayer* layers, std::size_t count, bool fill) {
  FloorPass(target, pixels, width, layers, count, fill);
}

// Compilers keep to 256-bit vectors unless told otherwise even where AVX-512 is allowed.
#if defined(__clang__)
#define ARENA_BENCH_AVX512 __attribute__((target("avx512f"), min_vector_width(512)))
#else
#define ARENA_BENCH_AVX512 __attribute__((target("avx512f,prefer-vector-width=512")))
#endif
ARENA_BENCH_AVX512 void FloorAvx512(std::uint32_t* target, std::size_t pixels, int width, const FloorLayer* layers,
                                    std::size_t count, bool fill) {
  FloorPass(target, pixels, width, layers, count, fill);
}
#endif

struct FloorChoice {
  FloorKernel kernel;
  const char* name;
};

const FloorChoice& ChosenFloor() {
  static const FloorChoice choice = [] {
    const char* cap = std::getenv("ARENA_FLOOR_ISA");
    const std::string limit = cap != nullptr ? cap : "";
    const bool any = limit.empty();
#if defined(ARENA_BENCH_WIDE_FLOORS)
    if ((any || limit == "avx512") && __builtin_cpu_supports("avx512f")) return FloorChoice{FloorAvx512, "AVX-512"};
    if ((any || limit == "avx512" || limit == "avx2") && __builtin_cpu_supports("avx2"))
      return FloorChoice{FloorAvx2, "AVX2"};
#endif
    if (!any && limit != "sse2" && limit != "avx2" && limit != "avx512") {
      std::fprintf(stderr, "ARENA_FLOOR_ISA must be sse2, avx2 or avx512, not \"%s\"\n", limit.c_str());
      std::exit(2);
    }
    return FloorChoice{FloorBaseline, "baseline (SSE2)"};
  }();
  return choice;
}

// Writes the target once, then reads each layer's source and reads and writes each layer's
// rectangle once.
void BM_Floor(benchmark::State& state, Composition* composition) {
  Fixture& f = Shared();
  const int width = kTargetWidth, height = f.targetHeight();
  std::vector<std::uint32_t> target(static_cast<std::size_t>(width) * height);
  std::vector<FloorLayer> layers;
  std::int64_t touched = 0;
  for (std::size_t i = 0; i < composition->settings.size(); ++i) {
    layers.push_back(MakeFloorLayer(*composition->textures[i], Landing(composition->settings[i], width, height)));
    touched += layers.back().rect.Area();
  }
  const FloorKernel kernel = ChosenFloor().kernel;
  for (auto _ : state) {
    kernel(target.data(), target.size(), width, layers.data(), layers.size(), true);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.counters["layer_pixels"] = static_cast<double>(touched);
}

// Reads one layer's source and reads and writes its rectangle once.
void BM_ChangedLayerFloor(benchmark::State& state, Composition* composition, int layer) {
  Fixture& f = Shared();
  const int width = kTargetWidth, height = f.targetHeight();
  std::vector<std::uint32_t> target(static_cast<std::size_t>(width) * height, 0xFF808080u);
  const auto i = static_cast<std::size_t>(layer);
  const FloorLayer changed = MakeFloorLayer(*composition->textures[i], Landing(composition->settings[i], width, height));
  const FloorKernel kernel = ChosenFloor().kernel;
  for (auto _ : state) {
    kernel(target.data(), target.size(), width, &changed, 1, false);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.counters["layer_pixels"] = static_cast<double>(changed.rect.Area());
}

// ---- checks before timing --------------------------------------------------------------------

int MaxDifference(const Composition& composition, const Texture2D& base) {
  texproc::TextureProcessor processor;
  std::shared_ptr<engine::RenderTexture> target;
  processor.Process(base, composition.steps, target);
  auto reference = texproc::ReferenceProcessor::Process(base, composition.steps);
  int worst = 0;
  auto ours = target->pixelData();
  for (std::size_t i = 0; i < ours.size(); ++i) {
    Color32 a = ours[i], b = reference->pixels[i];
    worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
  }
  return worst;
}

// Whether recomposing after swapping `layer` to `other` gives the pixels of a first
// composition of the swapped steps.
bool RecompositionIsExact(Composition& composition, const Texture2D& base, int layer, const Texture2D& other) {
  texproc::TextureProcessor processor;
  std::shared_ptr<engine::RenderTexture> target;
  processor.Process(base, composition.steps, target);
  LayerStep& step = composition.layers[static_cast<std::size_t>(layer)];
  const engine::Texture* original = step.texture;
  step.texture = &other;
  processor.Process(base, composition.steps, target);
  texproc::TextureProcessor fresh;
  std::shared_ptr<engine::RenderTexture> expected;
  fresh.Process(base, composition.steps, expected);
  step.texture = original;
  auto a = target->pixelData();
  auto b = expected->pixelData();
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size_bytes()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Fixture& f = Shared();
  constexpr int kTolerance = 3;
  const int skin = MaxDifference(f.skin, *f.base);
  const int clothing = MaxDifference(f.clothing, *f.base);
  std::printf("largest difference from the reference per channel: skin %d, clothing %d (tolerance %d)\n", skin,
              clothing, kTolerance);
  if (skin > kTolerance || clothing > kTolerance) return 1;
  const bool exact = RecompositionIsExact(f.skin, *f.base, kHair, *f.otherHair) &&
                     RecompositionIsExact(f.skin, *f.base, kFrontTattoo, *f.otherTattoo) &&
                     RecompositionIsExact(f.clothing, *f.base, kShirt, *f.otherShirt);
  std::printf("recompositions give the pixels of first compositions: %s\n", exact ? "yes" : "NO");
  if (!exact) return 1;
  std::printf("floor kernels: %s\n", ChosenFloor().name);

  auto ms = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond);
    bench::Spread(b);
  };
  Composition* s = &f.skin;
  Composition* c = &f.clothing;
  benchmark::RegisterBenchmark("Skin/Floor", BM_Floor, s)->Apply(ms);
  constexpr int kWhole = 1 << 20;
  benchmark::RegisterBenchmark("Skin/First", BM_First, s, texproc::TextureProcessor::kBandRows)->Apply(ms);
  benchmark::RegisterBenchmark("Skin/FirstInBandsOf4", BM_First, s, 4)->Apply(ms);
  benchmark::RegisterBenchmark("Skin/FirstInBandsOf16", BM_First, s, 16)->Apply(ms);
  benchmark::RegisterBenchmark("Skin/FirstStepByStep", BM_First, s, kWhole)->Apply(ms);
  benchmark::RegisterBenchmark("Skin/HairChange", BM_LayerChange, s, kHair, f.otherHair.get())->Apply(ms);
  benchmark::RegisterBenchmark("Skin/HairChangeFloor", BM_ChangedLayerFloor, s, kHair)->Apply(ms);
  benchmark::RegisterBenchmark("Skin/TattooChange", BM_LayerChange, s, kFrontTattoo, f.otherTattoo.get())->Apply(ms);
  benchmark::RegisterBenchmark("Skin/TattooChangeFloor", BM_ChangedLayerFloor, s, kFrontTattoo)->Apply(ms);
  benchmark::RegisterBenchmark("Skin/Unchanged", BM_Unchanged, s)->Apply(ms);
  benchmark::RegisterBenchmark("Skin/PixmanWholeTarget", BM_Pixman, s, false)->Apply(ms);
  benchmark::RegisterBenchmark("Skin/PixmanRectangles", BM_Pixman, s, true)->Apply(ms);
  benchmark::RegisterBenchmark("Skin/Reference", BM_Reference, s)->Apply(ms);
  benchmark::RegisterBenchmark("Clothing/Floor", BM_Floor, c)->Apply(ms);
  benchmark::RegisterBenchmark("Clothing/First", BM_First, c, texproc::TextureProcessor::kBandRows)->Apply(ms);
  benchmark::RegisterBenchmark("Clothing/FirstStepByStep", BM_First, c, kWhole)->Apply(ms);
  benchmark::RegisterBenchmark("Clothing/ShirtChange", BM_LayerChange, c, kShirt, f.otherShirt.get())->Apply(ms);
  benchmark::RegisterBenchmark("Clothing/ShirtChangeFloor", BM_ChangedLayerFloor, c, kShirt)->Apply(ms);
  benchmark::RegisterBenchmark("Clothing/PixmanRectangles", BM_Pixman, c, true)->Apply(ms);
  benchmark::RegisterBenchmark("Clothing/Reference", BM_Reference, c)->Apply(ms);

  bench::Summary summary;
  if (!bench::Run(argc, argv, summary)) return 1;
  std::printf("\nRatios of medians\n");
  summary.PrintRatio("skin, first composition / floor", "Skin/First", "Skin/Floor");
  summary.PrintRatio("skin, after a hair change / floor", "Skin/HairChange", "Skin/Floor");
  summary.PrintRatio("skin, after a hair change / changed-layer floor", "Skin/HairChange", "Skin/HairChangeFloor");
  summary.PrintRatio("skin, after a tattoo change / floor", "Skin/TattooChange", "Skin/Floor");
  summary.PrintRatio("skin, after a tattoo change / changed-layer floor", "Skin/TattooChange",
                     "Skin/TattooChangeFloor");
  summary.PrintRatio("skin, unchanged / floor", "Skin/Unchanged", "Skin/Floor");
  summary.PrintRatio("skin, first composition in bands of 4 / floor", "Skin/FirstInBandsOf4", "Skin/Floor");
  summary.PrintRatio("skin, first composition in bands of 16 / floor", "Skin/FirstInBandsOf16", "Skin/Floor");
  summary.PrintRatio("skin, first composition step by step / floor", "Skin/FirstStepByStep", "Skin/Floor");
  summary.PrintRatio("skin, first composition / pixman rectangles", "Skin/First", "Skin/PixmanRectangles");
  summary.PrintRatio("skin, pixman whole target / floor", "Skin/PixmanWholeTarget", "Skin/Floor");
  summary.PrintRatio("skin, pixman rectangles / floor", "Skin/PixmanRectangles", "Skin/Floor");
  summary.PrintRatio("skin, reference / first composition", "Skin/Reference", "Skin/First");
  summary.PrintRatio("clothing, first composition / floor", "Clothing/First", "Clothing/Floor");
  summary.PrintRatio("clothing, after a shirt change / floor", "Clothing/ShirtChange", "Clothing/Floor");
  summary.PrintRatio("clothing, after a shirt change / changed-layer floor", "Clothing/ShirtChange",
                     "Clothing/ShirtChangeFloor");
  summary.PrintRatio("clothing, first composition step by step / floor", "Clothing/FirstStepByStep", "Clothing/Floor");
  summary.PrintRatio("clothing, first composition / pixman rectangles", "Clothing/First", "Clothing/PixmanRectangles");
  summary.PrintRatio("clothing, reference / first composition", "Clothing/Reference", "Clothing/First");
  return 0;
}
