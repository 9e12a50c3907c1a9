// Texture composition: the fighter's skin texture (a 1024-wide base and seven layers) and
// clothing texture (four layers), composed by the texture processor, against two yardsticks
// measured in the same run:
//   - the reference processor, a plain per-pixel floating-point implementation of the same
//     sampling and blend (checked first to agree within a few levels per channel);
//   - a memory floor: a vectorised kernel that reads nine target-sized buffers and writes
//     one, the cost of touching every target pixel once per step of the skin composition.
// Also shown: a plain pixman composition of the same shape (every layer composited over the
// whole target), and the skin composition with cold caches.
//
// The layers are synthetic, of realistic size: 256×256 art with a transparent margin
// around a soft-edged shape, and a 1024×1024 opaque base.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

constexpr int kBaseSize = 1024;
constexpr int kLayerSize = 256;

std::unique_ptr<Texture2D> MakeBase() {
  auto base = std::make_unique<Texture2D>(kBaseSize, kBaseSize);
  std::vector<Color32> pixels(static_cast<std::size_t>(kBaseSize) * kBaseSize);
  std::mt19937 random(7);
  for (int y = 0; y < kBaseSize; ++y)
    for (int x = 0; x < kBaseSize; ++x) {
      auto noise = static_cast<std::uint8_t>(random() & 15);
      pixels[static_cast<std::size_t>(y) * kBaseSize + x] = {static_cast<std::uint8_t>(180 + noise),
                                                             static_cast<std::uint8_t>(120 + (x >> 4) % 32),
                                                             static_cast<std::uint8_t>(90 + (y >> 4) % 32), 255};
    }
  base->SetPixels32(pixels);
  return base;
}

// A rounded blob with a soft alpha edge, transparent for its outer 16 texels.
std::unique_ptr<Texture2D> MakeLayer(unsigned seed) {
  auto layer = std::make_unique<Texture2D>(kLayerSize, kLayerSize);
  std::vector<Color32> pixels(static_cast<std::size_t>(kLayerSize) * kLayerSize);
  std::mt19937 random(seed);
  const double centre = kLayerSize / 2.0;
  const double radius = kLayerSize / 2.0 - 20;
  auto tint = static_cast<std::uint8_t>(random() & 255);
  for (int y = 0; y < kLayerSize; ++y)
    for (int x = 0; x < kLayerSize; ++x) {
      double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
      double coverage = std::clamp(radius - d, 0.0, 4.0) / 4.0;
      if (x < 16 || y < 16 || x >= kLayerSize - 16 || y >= kLayerSize - 16) coverage = 0;
      pixels[static_cast<std::size_t>(y) * kLayerSize + x] = {
          tint, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
          static_cast<std::uint8_t>(std::lround(coverage * 255))};
    }
  layer->SetPixels32(pixels);
  return layer;
}

struct LayerSetting {
  float tx, ty, ox, oy, opacity;
};

// The fighter's layer placements: eyes, hair, face, front, back, left arm, right arm; then
// shirt, trousers, gloves, shoes.
constexpr LayerSetting kSkinLayers[] = {
    {8, 8, 0, -4, 1}, {4, 16, -1, -15, 1}, {2, 2, 0, -1, 1}, {4, 2, -2, -1, 0.58f},
    {4, 2, -3, -1, 0.58f}, {4, 4, 0, -1, 0.58f}, {4, 4, 0, 0, 0.58f},
};
constexpr LayerSetting kClothingLayers[] = {
    {2, 2, 0, -1, 1}, {2, 2, -1, -1, 1}, {2, 2, 0, 0, 1}, {2, 2, -1, 0, 1},
};

struct Composition {
  ResizeStep resize;
  std::vector<std::unique_ptr<Texture2D>> textures;
  std::vector<LayerStep> layers;
  std::vector<const Step*> steps;

  explicit Composition(std::span<const LayerSetting> settings, unsigned seed) {
    resize.mode = texproc::ResizeMode::ByPixelSize;
    resize.aspectRatio = texproc::AspectRatio::LockedByWidth;
    resize.width = 1024;
    resize.height = 1024;
    layers.resize(settings.size());
    for (std::size_t i = 0; i < settings.size(); ++i) {
      textures.push_back(MakeLayer(seed + static_cast<unsigned>(i)));
      LayerStep& layer = layers[i];
      layer.texture = textures.back().get();
      layer.tiling = {settings[i].tx, settings[i].ty};
      layer.offset = {settings[i].ox, settings[i].oy};
      layer.opacity = settings[i].opacity;
    }
    steps.push_back(&resize);
    for (const LayerStep& layer : layers) steps.push_back(&layer);
  }
};

struct Fixture {
  std::unique_ptr<Texture2D> base = MakeBase();
  Composition skin{kSkinLayers, 11};
  Composition clothing{kClothingLayers, 31};
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_SkinComposition(benchmark::State& state) {
  Fixture& f = Shared();
  texproc::TextureProcessor processor;
  std::shared_ptr<engine::RenderTexture> target;
  for (auto _ : state) {
    processor.Process(*f.base, f.skin.steps, target);
    benchmark::DoNotOptimize(target->pixelData().data());
  }
}

void BM_SkinCompositionColdCaches(benchmark::State& state) {
  Fixture& f = Shared();
  texproc::TextureProcessor processor;
  std::shared_ptr<engine::RenderTexture> target;
  for (auto _ : state) {
    processor.ReleaseResources();
    processor.Process(*f.base, f.skin.steps, target);
    benchmark::DoNotOptimize(target->pixelData().data());
  }
}

void BM_ClothingComposition(benchmark::State& state) {
  Fixture& f = Shared();
  texproc::TextureProcessor processor;
  std::shared_ptr<engine::RenderTexture> target;
  for (auto _ : state) {
    processor.Process(*f.base, f.clothing.steps, target);
    benchmark::DoNotOptimize(target->pixelData().data());
  }
}

void BM_SkinReference(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    auto image = texproc::ReferenceProcessor::Process(*f.base, f.skin.steps);
    benchmark::DoNotOptimize(image->pixels.data());
  }
}

void BM_ClothingReference(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    auto image = texproc::ReferenceProcessor::Process(*f.base, f.clothing.steps);
    benchmark::DoNotOptimize(image->pixels.data());
  }
}

// Plain pixman: a bilinear copy of the base, then every layer composited over the whole
// target through its transform with edge padding, a solid mask for partial opacity.
void BM_SkinPlainPixman(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<std::vector<std::uint32_t>> premultiplied;
  for (const auto& texture : f.skin.textures) {
    std::vector<std::uint32_t> pixels;
    for (Color32 c : texture->pixelData()) {
      auto mul = [&](std::uint8_t v) { return static_cast<std::uint32_t>(std::lround(v * c.a / 255.0)); };
      pixels.push_back(mul(c.r) | mul(c.g) << 8 | mul(c.b) << 16 | std::uint32_t{c.a} << 24);
    }
    premultiplied.push_back(std::move(pixels));
  }
  std::vector<std::uint32_t> target(static_cast<std::size_t>(kBaseSize) * kBaseSize);
  auto* base = const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(f.base->pixelData().data()));
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8b8g8r8, kBaseSize, kBaseSize, base, kBaseSize * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, kBaseSize, kBaseSize, target.data(), kBaseSize * 4);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  std::vector<pixman_image_t*> layers;
  for (std::size_t i = 0; i < premultiplied.size(); ++i) {
    pixman_image_t* layer =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, kLayerSize, kLayerSize, premultiplied[i].data(), kLayerSize * 4);
    pixman_image_set_filter(layer, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(layer, PIXMAN_REPEAT_PAD);
    const LayerSetting& s = kSkinLayers[i];
    pixman_transform_t t;
    std::memset(&t, 0, sizeof t);
    t.matrix[0][0] = pixman_double_to_fixed(s.tx * kLayerSize / double(kBaseSize));
    t.matrix[0][2] = pixman_double_to_fixed(s.ox * kLayerSize);
    t.matrix[1][1] = pixman_double_to_fixed(s.ty * kLayerSize / double(kBaseSize));
    t.matrix[1][2] = pixman_double_to_fixed(s.oy * kLayerSize);
    t.matrix[2][2] = pixman_fixed_1;
    pixman_image_set_transform(layer, &t);
    layers.push_back(layer);
  }
  pixman_color_t tattoo{0, 0, 0, static_cast<std::uint16_t>(148 * 257)};
  pixman_image_t* mask = pixman_image_create_solid_fill(&tattoo);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kBaseSize, kBaseSize);
    for (std::size_t i = 0; i < layers.size(); ++i)
      pixman_image_composite32(PIXMAN_OP_OVER, layers[i], kSkinLayers[i].opacity < 1 ? mask : nullptr, dst, 0, 0, 0,
                               0, 0, 0, kBaseSize, kBaseSize);
    benchmark::DoNotOptimize(target.data());
  }
  for (pixman_image_t* layer : layers) pixman_image_unref(layer);
  pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// The floor: read nine target-sized buffers, write one.
void BM_MemoryFloor(benchmark::State& state) {
  constexpr std::size_t kPixels = static_cast<std::size_t>(kBaseSize) * kBaseSize;
  std::vector<std::vector<std::uint32_t>> inputs(9, std::vector<std::uint32_t>(kPixels));
  for (std::size_t i = 0; i < inputs.size(); ++i)
    for (std::size_t p = 0; p < kPixels; ++p) inputs[i][p] = static_cast<std::uint32_t>(p * (i + 3));
  std::vector<std::uint32_t> out(kPixels);
  for (auto _ : state) {
    const std::uint32_t* in[9];
    for (int i = 0; i < 9; ++i) in[i] = inputs[static_cast<std::size_t>(i)].data();
    std::uint32_t* o = out.data();
    for (std::size_t p = 0; p < kPixels; ++p)
      o[p] = in[0][p] ^ in[1][p] ^ in[2][p] ^ in[3][p] ^ in[4][p] ^ in[5][p] ^ in[6][p] ^ in[7][p] ^ in[8][p];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_MemoryFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinComposition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinCompositionColdCaches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClothingComposition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinPlainPixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClothingReference)->Unit(benchmark::kMillisecond);

// Before timing anything: the optimised and the reference composition must agree.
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

class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration) times[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  constexpr int kTolerance = 3;
  int skin = MaxDifference(Shared().skin, *Shared().base);
  int clothing = MaxDifference(Shared().clothing, *Shared().base);
  std::printf("largest difference from the reference per channel: skin %d, clothing %d (tolerance %d)\n", skin,
              clothing, kTolerance);
  if (skin > kTolerance || clothing > kTolerance) return 1;

  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  auto& t = collector.times;
  auto ratio = [&](const char* a, const char* b) {
    return t.count(a) && t.count(b) && t[b] > 0 ? t[a] / t[b] : 0.0;
  };
  std::printf("\nskin composition:      %.2fx the memory floor, %.1fx faster than the reference\n",
              ratio("BM_SkinComposition", "BM_MemoryFloor"), ratio("BM_SkinReference", "BM_SkinComposition"));
  std::printf("skin with cold caches: %.2fx the memory floor\n", ratio("BM_SkinCompositionColdCaches", "BM_MemoryFloor"));
  std::printf("clothing composition:  %.2fx the memory floor, %.1fx faster than the reference\n",
              ratio("BM_ClothingComposition", "BM_MemoryFloor"),
              ratio("BM_ClothingReference", "BM_ClothingComposition"));
  std::printf("plain pixman (skin):   %.2fx the memory floor; reference (skin): %.1fx the floor\n",
              ratio("BM_SkinPlainPixman", "BM_MemoryFloor"), ratio("BM_SkinReference", "BM_MemoryFloor"));
  benchmark::Shutdown();
  return 0;
}
