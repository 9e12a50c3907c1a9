// The renderer: one frame of the shipped game scene drawn and read back, with the crowd and
// without it, against a frame that only clears and reads back the same picture.
//
// BM_GameFrame/w/crowd ticks an engine running the game scene (the fighter in the arena, the
// customization screen over it) at a w-pixel-wide 16:9 screen, with the frame loop's render
// step drawing every frame: the frame's logic, every camera, mesh, instanced group and UI
// element, and reading the picture back into a texture. crowd = 1 is the scene as shipped,
// crowd = 0 the same scene with its grandstand and crowd objects switched off, so their
// recorded instanced draws are gone and everything else stays. BM_ClearAndReadBack/w draws an
// empty scene: clearing the frame and reading it back, which no frame can skip. Sizes go from
// 320 to 1920 pixels wide; the per-pixel work shows where the curve bends.
//
// Counters per frame: draw calls, instanced draw calls, instances and triangles drawn, and
// the process's peak resident memory. The software rasteriser runs on the calling thread
// (rasterThreads 0), so the time is the one core's.
//
// Run pinned to one core, with interleaved repetitions:
//   taskset -c 3 build/bench/bench/render_bench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line). A scene without a crowd (content that has not got one) is reported as
// skipped for crowd = 1.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/register_types.h"
#include "framework/core/register_types.h"
#include "framework/logging/register_types.h"
#include "game/customization/appearance_types.h"
#include "game/customization/register_types.h"
#include "game/presentation/register_types.h"
#include "platform/engine/assets/scene_files.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/render/frame_renderer.h"
#include "platform/engine/scene_manager.h"
#include "bench_support.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
// The content's crowd: the grandstand and the spectators in front of it.
const char* const kCrowdRoots[] = {"Grandstand", "Crowd"};

double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Stage {
  explicit Stage(int width, bool game) {
    static const bool registered = [] {
      base::RegisterBaseTypes();
      Pellago::FilteredLogger::RegisterLoggingTypes();
      Pellago::RegisterCoreTypes();
      RegisterCustomizationTypes();
      RegisterPresentationTypes();
      InstallAppearanceBuilder();
      engine::Debug::SetStandardErrorEnabled(false);
      return true;
    }();
    (void)registered;
    engine = std::make_unique<engine::Engine>(engine::EngineSettings{
        .contentFolder = game ? ARENA_CONTENT_DIR : "",
        .clock = std::make_shared<engine::ManualClock>(),
        .screen = {.width = width, .height = width * 9 / 16}});
    std::string error;
    renderer = engine::render::FrameRenderer::Create({.rasterThreads = 0}, error);
    if (renderer == nullptr) {
      this->error = error;
      return;
    }
    if (game) {
      const std::optional<std::string> scene = engine::SceneFiles::Register("Scenes/Game");
      if (!scene) {
        this->error = "no game scene";
        return;
      }
      engine::SceneManager::LoadScene(*scene);
    }
    engine->SetRenderStep(renderer->Step());
    for (int i = 0; i < 3; ++i) engine->Tick(kFrame);
  }
  ~Stage() {
    engine->SetRenderStep({});
    renderer.reset();
    engine.reset();
  }

  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::render::FrameRenderer> renderer;
  std::string error;
};

void Report(benchmark::State& state, const engine::render::FrameStats& stats) {
  state.counters["draws"] = stats.drawCalls;
  state.counters["instanced"] = stats.instancedDrawCalls;
  state.counters["instances"] = static_cast<double>(stats.instances);
  state.counters["triangles"] = static_cast<double>(stats.triangles);
  state.counters["peak_MiB"] = PeakResidentMiB();
}

void BM_GameFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const bool crowd = state.range(1) != 0;
  Stage stage(width, true);
  if (!stage.error.empty()) {
    state.SkipWithError(stage.error.c_str());
    return;
  }
  int crowdRoots = 0;
  for (const char* name : kCrowdRoots)
    if (engine::GameObject* root = engine::GameObject::Find(name)) {
      ++crowdRoots;
      root->SetActive(crowd);
    }
  if (crowdRoots == 0 && crowd) {
    state.SkipWithError("the game scene has no crowd");
    return;
  }
  for (int i = 0; i < 3; ++i) stage.engine->Tick(kFrame);
  for (auto _ : state) stage.engine->Tick(kFrame);
  Report(state, stage.renderer->stats());
}
BENCHMARK(BM_GameFrame)
    ->ArgsProduct({{320, 640, 1280, 1920}, {0, 1}})
    ->ArgNames({"width", "crowd"})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

void BM_ClearAndReadBack(benchmark::State& state) {
  Stage stage(static_cast<int>(state.range(0)), false);
  if (!stage.error.empty()) {
    state.SkipWithError(stage.error.c_str());
    return;
  }
  for (auto _ : state) stage.engine->Tick(kFrame);
  Report(state, stage.renderer->stats());
}
BENCHMARK(BM_ClearAndReadBack)
    ->Arg(320)
    ->Arg(640)
    ->Arg(1280)
    ->Arg(1920)
    ->ArgName("width")
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}  // namespace

int main(int argc, char** argv) {
  bench::Summary reporter;
  if (!bench::Run(argc, argv, reporter)) return 1;
  std::printf("\n");
  for (const char* width : {"320", "640", "1280", "1920"}) {
    const std::string w = width;
    reporter.PrintRatio(("with crowd / without, " + w).c_str(), "BM_GameFrame/width:" + w + "/crowd:1",
                        "BM_GameFrame/width:" + w + "/crowd:0");
    reporter.PrintRatio(("without crowd / clear+read, " + w).c_str(), "BM_GameFrame/width:" + w + "/crowd:0",
                        "BM_ClearAndReadBack/width:" + w);
  }
  return 0;
}
