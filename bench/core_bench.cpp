// Starting the framework with the shipped configuration, against parsing that configuration
// alone: what Core.Initialize adds on top of reading the document (discovery over the type
// registry, dependency order, settings nodes read through the JSON reader, the services'
// own starts). Every start also stops the framework again, outside the timed part, so each
// iteration discovers, loads and creates everything anew.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/register_types.h"
#include "framework/core/config/config_tools.h"
#include "framework/core/json/json.h"
#include "framework/core/json/register_types.h"
#include "framework/core/register_types.h"
#include "framework/core/services/core.h"
#include "framework/logging/register_types.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"

namespace {

const std::string& ConfigDocument() {
  static const std::string text = [] {
    std::ifstream file(ARENA_CONTENT_DIR "/Core/config.json", std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
  }();
  return text;
}

void BM_ParseShippedConfig(benchmark::State& state) {
  const std::string& text = ConfigDocument();
  for (auto _ : state) {
    Pellago::PropertyTree::TreePtr tree = Pellago::Json::GetPropertyTreeFromJson(text);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseShippedConfig);

// The whole start: the document is read from the content folder and parsed again each time.
void BM_CoreInitializeShippedConfig(benchmark::State& state) {
  engine::Debug::SetStandardErrorEnabled(false);
  auto clock = std::make_shared<engine::ManualClock>();
  engine::Engine host(engine::EngineSettings{ARENA_CONTENT_DIR, {}, {}, clock});
  bool succeeded = true;
  for (auto _ : state) {
    Pellago::Core::Initialize([&](bool result) { succeeded = succeeded && result; });
    state.PauseTiming();
    Pellago::Core::ShutDown(true);
    Pellago::ConfigTools::ClearCache();
    state.ResumeTiming();
  }
  if (!succeeded || !Pellago::ConfigTools::IsConfigFileUnchanged()) state.SkipWithError("the start failed");
  Pellago::Core::ResetForTests();
}
BENCHMARK(BM_CoreInitializeShippedConfig);

}  // namespace

int main(int argc, char** argv) {
  base::RegisterBaseTypes();
  Pellago::FilteredLogger::RegisterLoggingTypes();
  Pellago::RegisterCoreTypes();
  Pellago::RegisterJsonTypes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
