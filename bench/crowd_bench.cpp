// The arena crowd: one frame of the shipped grandstand (2,000 spectators and 1,643 pieces in
// 11 instanced draws) against a loop that only copies the same matrices, and the start-up
// conversion of a grandstand's children against removing the same children alone.
//
// Frame: BM_GrandstandFrame/n ticks an engine whose scene holds n copies of the shipped
// grandstand, already converted: the frame loop, the grandstands' updates and the recording of
// their draws (which copies every instance matrix once, as handing them to a GPU would).
// BM_GrandstandFrameTemplateLoaded/1 is the same frame with the grandstand's template still
// loaded, whose 3,643 children's components the frame loop walks past every frame.
// BM_CopyMatrices/n copies the same matrices from the same arrays into a block of the same size,
// which is the least that frame can do. Sizes go from one grandstand (233 KB of matrices, inside
// L2) to eight (1.8 MB), where the copy leaves the core's own caches.
//
// Start-up: BM_Conversion/n runs the frame in which a grandstand of n children (half spectators
// in ten variations, half pieces in six kinds) converts itself: recording a matrix per child
// and destroying every child at once. BM_RemoveChildrenOnly/n destroys the same children of
// the same grandstand (last first, the cheap order) without recording anything: the part of
// the conversion that cannot go. Both time one frame, which starts the creator or follows the
// removal.
//
// Run pinned to one core, with interleaved repetitions:
//   taskset -c 3 build/bench/bench/crowd_bench --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/register_types.h"
#include "game/customization/register_types.h"
#include "game/presentation/grandstand_creator.h"
#include "game/presentation/register_types.h"
#include "platform/engine/assets/assets.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/graphics.h"
#include "platform/engine/graphics/renderer.h"
#include "platform/engine/transform.h"
#include "bench_support.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct World {
  World() {
    base::RegisterBaseTypes();
    RegisterCustomizationTypes();
    RegisterPresentationTypes();
    engine::Debug::SetStandardErrorEnabled(false);
    engine = std::make_unique<engine::Engine>(
        engine::EngineSettings{.contentFolder = ARENA_CONTENT_DIR, .clock = std::make_shared<engine::ManualClock>()});
  }
  std::unique_ptr<engine::Engine> engine;
};

// `count` converted copies of the shipped grandstand. Unless `keepTemplate`, the template they
// were made from is released, so that the frame holds nothing but the grandstands.
std::vector<GrandstandCreator*> ConvertedGrandstands(int count, bool keepTemplate = false) {
  engine::GameObject* model = engine::Assets::LoadTemplate("Crowd/Grandstand");
  std::vector<GrandstandCreator*> stands;
  for (int i = 0; i < count; ++i)
    stands.push_back(static_cast<engine::GameObject*>(engine::Object::Instantiate(model))->GetComponent<GrandstandCreator>());
  if (!keepTemplate) {
    engine::Assets::UnloadAll();
    engine::Object::DestroyImmediate(model);
  }
  for (int i = 0; i < 3; ++i) engine::Engine::Instance().Tick(kFrame);
  return stands;
}

std::size_t MatrixBytes(const std::vector<GrandstandCreator*>& stands) {
  std::size_t instances = 0;
  for (const GrandstandCreator* s : stands)
    for (int i = 0; i < GrandstandCreator::kMaxGroups; ++i)
      instances += static_cast<std::size_t>(s->geometryCounts[static_cast<std::size_t>(i)] +
                                            s->spectatorCount[static_cast<std::size_t>(i)]);
  return instances * sizeof(engine::Matrix4x4);
}

void GrandstandFrame(benchmark::State& state, bool keepTemplate) {
  World world;
  const std::vector<GrandstandCreator*> stands = ConvertedGrandstands(static_cast<int>(state.range(0)), keepTemplate);
  for (auto _ : state) {
    world.engine->Tick(kFrame);
    benchmark::DoNotOptimize(engine::Graphics::LastFrameDraws().instanceCount());
  }
  const std::size_t bytes = MatrixBytes(stands);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["matrix_KB"] = static_cast<double>(bytes) / 1024.0;
  // What the engine keeps for the draws: two lists of matrices (this frame's and the last).
  state.counters["draw_lists_KB"] = 2.0 * static_cast<double>(bytes) / 1024.0;
  state.counters["draws"] = engine::Graphics::LastFrameDraws().drawCount();
}

void BM_GrandstandFrame(benchmark::State& state) { GrandstandFrame(state, false); }
// The same with the grandstand's template still loaded, as the game keeps it.
void BM_GrandstandFrameTemplateLoaded(benchmark::State& state) { GrandstandFrame(state, true); }

void BM_CopyMatrices(benchmark::State& state) {
  World world;
  const std::vector<GrandstandCreator*> stands = ConvertedGrandstands(static_cast<int>(state.range(0)));
  const std::size_t bytes = MatrixBytes(stands);
  std::vector<engine::Matrix4x4> block(bytes / sizeof(engine::Matrix4x4));
  for (auto _ : state) {
    engine::Matrix4x4* out = block.data();
    for (const GrandstandCreator* s : stands) {
      for (std::size_t i = 0; i < static_cast<std::size_t>(GrandstandCreator::kMaxGroups); ++i) {
        const auto n = static_cast<std::size_t>(s->geometryCounts[i]);
        if (n > 0) std::memcpy(out, s->geometryMatrices[i].data(), n * sizeof(engine::Matrix4x4));
        out += n;
      }
      for (std::size_t j = 0; j < static_cast<std::size_t>(GrandstandCreator::kMaxGroups); ++j) {
        const auto n = static_cast<std::size_t>(s->spectatorCount[j]);
        if (n > 0) std::memcpy(out, s->spectatorMatrices[j].data(), n * sizeof(engine::Matrix4x4));
        out += n;
      }
    }
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["matrix_KB"] = static_cast<double>(bytes) / 1024.0;
  state.counters["block_KB"] = static_cast<double>(bytes) / 1024.0;
}

// A grandstand of `children` children with renderers, as the authoring tool leaves one.
engine::GameObject* BuildGrandstand(int children, bool convert, const std::vector<engine::GameObject*>& templates) {
  static auto mesh = std::make_shared<engine::Mesh>("Box");
  static auto material = std::make_shared<engine::Material>("Paint");
  engine::GameObject* stand = engine::GameObject::Create("Grandstand");
  auto* creator = stand->AddComponent<GrandstandCreator>();
  creator->optimization.GPUInstancedMeshes = convert;
  for (engine::GameObject* t : templates) creator->geometry.spectator.emplace_back(t);
  static const char* kinds[] = {"Beam", "BeamSet", "Plank", "Step", "Seat", "Rail"};
  for (int i = 0; i < children; ++i) {
    const bool spectator = i % 2 == 1;
    std::string name = spectator ? "Spectator Variation " + std::to_string((i / 2) % 10) : kinds[(i / 2) % 6];
    engine::GameObject* child = engine::GameObject::Create(std::move(name), stand->transform());
    child->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    child->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    child->transform()->SetLocalPosition({static_cast<float>(i % 100) * 0.6f, static_cast<float>(i / 100) * 0.45f, 0});
  }
  return stand;
}

void Conversion(benchmark::State& state, bool convert) {
  World world;
  const int children = static_cast<int>(state.range(0));
  std::vector<engine::GameObject*> templates;
  for (int j = 0; j < 10; ++j) {
    engine::GameObject* t = engine::GameObject::CreateTemplate("Spectator Variation " + std::to_string(j));
    t->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::make_shared<engine::Mesh>("Fan"));
    t->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(std::make_shared<engine::Material>("Shirt"));
    templates.push_back(t);
  }
  std::size_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::GameObject* stand = BuildGrandstand(children, convert, templates);
    auto* creator = stand->GetComponent<GrandstandCreator>();
    // The children's components start in an untimed frame; the creator starts in the timed one.
    creator->SetEnabled(false);
    world.engine->Tick(kFrame);
    state.ResumeTiming();
    if (convert) {
      creator->SetEnabled(true);
      world.engine->Tick(kFrame);
    } else {
      engine::Transform* t = stand->transform();
      for (int i = t->childCount() - 1; i >= 0; --i) engine::Object::DestroyImmediate(t->GetChild(i)->gameObject());
      world.engine->Tick(kFrame);
    }
    state.PauseTiming();
    kept = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(GrandstandCreator::kMaxGroups); ++i)
      kept += (creator->geometryMatrices[i].capacity() + creator->spectatorMatrices[i].capacity()) *
              sizeof(engine::Matrix4x4);
    engine::Object::DestroyImmediate(stand);
    state.ResumeTiming();
  }
  state.counters["children"] = children;
  // What the converted grandstand keeps: a batch of matrices per kind and variation in use.
  state.counters["kept_KB"] = static_cast<double>(kept) / 1024.0;
}

void BM_Conversion(benchmark::State& state) { Conversion(state, true); }
void BM_RemoveChildrenOnly(benchmark::State& state) { Conversion(state, false); }

// Repetitions report their median and their spread.
benchmark::internal::Benchmark* WithSpread(benchmark::internal::Benchmark* b) {
  return b->Unit(benchmark::kMicrosecond)
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

BENCHMARK(BM_GrandstandFrame)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Apply([](auto* b) { WithSpread(b); });
BENCHMARK(BM_GrandstandFrameTemplateLoaded)->Arg(1)->Apply([](auto* b) { WithSpread(b); });
BENCHMARK(BM_CopyMatrices)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Apply([](auto* b) { WithSpread(b); });
BENCHMARK(BM_Conversion)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Apply([](auto* b) { WithSpread(b); });
BENCHMARK(BM_RemoveChildrenOnly)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Apply([](auto* b) { WithSpread(b); });

}  // namespace

int main(int argc, char** argv) {
  bench::Summary reporter;
  if (!bench::Run(argc, argv, reporter)) return 1;
  std::printf("\n");
  for (const char* n : {"1", "2", "4", "8"})
    reporter.PrintRatio((std::string("frame / copy, grandstands ") + n).c_str(), std::string("BM_GrandstandFrame/") + n,
                        std::string("BM_CopyMatrices/") + n);
  reporter.PrintRatio("frame, template loaded / copy, 1", "BM_GrandstandFrameTemplateLoaded/1", "BM_CopyMatrices/1");
  for (const char* n : {"1000", "2000", "4000", "8000"})
    reporter.PrintRatio((std::string("conversion / removal, children ") + n).c_str(), std::string("BM_Conversion/") + n,
                        std::string("BM_RemoveChildrenOnly/") + n);
  return 0;
}
