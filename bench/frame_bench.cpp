// One frame of the shipped game scene, as the host program runs it (the framework started
// by the scene's load, the fighter composed, the customization screen up), against a floor
// that calls the same Update and LateUpdate overrides through flat lists of the live
// components that have them, and nothing else: no liveness checks, no start queue, no
// routines, no main-thread queue, no destruction pass.
//
// The lists are the engine's own (the components it knows to override each call, in
// lifecycle order), read once before timing; a test holds the engine to calling exactly the
// overrides that exist. Both run the same game code, so the difference is the frame loop's
// own bookkeeping.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "bench_support.h"
#include "base/register_types.h"
#include "framework/adapters/register_types.h"
#include "framework/assets/register_types.h"
#include "framework/core/json/register_types.h"
#include "framework/core/register_types.h"
#include "framework/core/services/core.h"
#include "framework/core/vessen_application.h"
#include "framework/logging/register_types.h"
#include "framework/privacy/register_types.h"
#include "game/customization/appearance_types.h"
#include "game/customization/register_types.h"
#include "game/presentation/register_types.h"
#include "platform/engine/assets/scene_files.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/frame_loop_probe.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_manager.h"

namespace {

constexpr double kFrameStep = 1.0 / 60.0;

struct Game {
  Game() {
    engine::Debug::SetStandardErrorEnabled(false);
    host = std::make_unique<engine::Engine>(engine::EngineSettings{.contentFolder = ARENA_CONTENT_DIR,
                                                                   .clock = std::make_shared<engine::ManualClock>()});
    startup = Pellago::Core::InstallStartupHook(*host);
    base::RegisterBaseTypes();
    Pellago::FilteredLogger::RegisterLoggingTypes();
    Pellago::RegisterCoreTypes();
    Pellago::RegisterJsonTypes();
    Pellago::Privacy::RegisterPrivacyTypes();
    Pellago::Assets::RegisterAssetsTypes();
    Pellago::Firebase::RegisterAdapterTypes();
    RegisterCustomizationTypes();
    RegisterPresentationTypes();
    InstallAppearanceBuilder();
    Pellago::Vessen::Application::AttachToEngine(*host);
    if (std::optional<std::string> game = engine::SceneFiles::Register("Scenes/Game")) engine::SceneManager::LoadScene(*game);
    // Three seconds, as the host program runs by default: everything has started and the
    // screen's tweens are done.
    for (int frame = 0; frame < 180; ++frame) host->Tick(kFrameStep);
  }

  std::unique_ptr<engine::Engine> host;
  base::Subscription startup;
};

Game& Shared() {
  static Game game;
  return game;
}

void BM_Frame(benchmark::State& state) {
  Game& game = Shared();
  for (auto _ : state) game.host->Tick(kFrameStep);
  state.counters["components"] = static_cast<double>(engine::detail::FrameLoopProbe::ComponentCount());
}

// The same overrides through flat lists, with time and the frame counter moved on as a frame
// moves them.
void BM_Floor(benchmark::State& state) {
  Game& game = Shared();
  std::vector<engine::Component*> updates = engine::detail::FrameLoopProbe::Updating();
  std::vector<engine::Component*> lateUpdates = engine::detail::FrameLoopProbe::LateUpdating();
  auto* clock = dynamic_cast<engine::ManualClock*>(&game.host->clock());
  for (auto _ : state) {
    clock->Advance(kFrameStep);
    engine::detail::FrameLoopProbe::NextFrame();
    for (engine::Component* c : updates) engine::detail::FrameLoopProbe::Update(*c);
    for (engine::Component* c : lateUpdates) engine::detail::FrameLoopProbe::LateUpdate(*c);
  }
  state.counters["updates"] = static_cast<double>(updates.size());
  state.counters["late_updates"] = static_cast<double>(lateUpdates.size());
}

}  // namespace

BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond)->Apply(bench::Spread);
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond)->Apply(bench::Spread);

int main(int argc, char** argv) {
  Game& game = Shared();
  // What the frame walks, by class.
  std::map<std::string, int> kinds;
  for (engine::Component* c : engine::Object::FindObjectsOfType<engine::Component>(true)) ++kinds[typeid(*c).name()];
  std::printf("components in the loaded scenes: %zu classes\n", kinds.size());
  (void)game;
  bench::Summary summary;
  if (!bench::Run(argc, argv, summary)) return 1;
  std::printf("\nRatio of medians\n");
  summary.PrintRatio("frame / floor", "BM_Frame", "BM_Floor");
  return 0;
}
