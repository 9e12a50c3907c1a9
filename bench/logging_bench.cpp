// The cost of a log call, ours against spdlog's, with the same message and arguments:
//   - a line that no output accepts (ours: Info under a category filter that lets only
//     errors through, categories on; spdlog: debug() under the info level);
//   - a line accepted by an output that discards it (ours: a discarding output kind;
//     spdlog: a null sink).
// After the run the ratios ours / spdlog are printed: below 1 means we are faster.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/register_types.h"
#include "base/type_registry.h"
#include "framework/logging/log.h"
#include "framework/logging/register_types.h"
#include "ratio_reporter.h"

namespace Bench {

using Pellago::FilteredLogger::Severity;
using Pellago::FilteredLogger::Config::CategoryConfig;

class DiscardOutput : public Pellago::FilteredLogger::ILoggerOutput {
 public:
  void Log(std::string_view message, std::uint32_t, Severity) override { benchmark::DoNotOptimize(message.data()); }
  void Log(std::string_view message, std::uint32_t, Severity, const engine::Object*) override {
    benchmark::DoNotOptimize(message.data());
  }
};

// Sends lines of the "Bench.Filtered" code only when they are errors, everything of
// "Bench.Accepted" to the discarding output.
class BenchConfig : public Pellago::FilteredLogger::ILoggerOutputConfig {
 public:
  std::optional<std::vector<CategoryConfig>> Categories() const override {
    return std::vector<CategoryConfig>{{"Bench", Pellago::FilteredLogger::kAllSeverityBits, 0, false},
                                       {"Bench.Filtered", Severity::Error, 0, false},
                                       {"Bench.Accepted", Pellago::FilteredLogger::kAllSeverityBits, 0, false},
                                       {"Pellago.CrossPromo", Severity::Warning, 3, false}};
  }
  Severity TypeFilter() const override { return Pellago::FilteredLogger::kAllSeverityBits; }
  std::string OutputProviderType() const override { return "Bench.DiscardOutput"; }
  bool DisableBuiltInOutput() const override { return true; }
};

void SetUpLogger() {
  static bool done = false;
  if (done) return;
  done = true;
  base::RegisterBaseTypes();
  Pellago::FilteredLogger::RegisterLoggingTypes();
  base::TypeRegistry::Instance()
      .Class<DiscardOutput>("Bench.DiscardOutput", "Bench")
      .Interface<Pellago::FilteredLogger::ILoggerOutput>();
  Pellago::Log::AddConfig(std::make_shared<BenchConfig>());
  Pellago::Log::SetAutogenerateCategories(true);
}

std::shared_ptr<spdlog::logger> NullSinkLogger() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto made = std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_mt>());
    made->set_level(spdlog::level::info);
    return made;
  }();
  return logger;
}

const std::string kPlacement = "interstitial_main";
const int kAds = 12;

struct Filtered {
  static void Run(benchmark::State& state) {
    SetUpLogger();
    for (auto _ : state) Pellago::Log::InfoFormat("Queue {0} refreshed with {1} ads", kPlacement, kAds);
  }
};
struct Accepted {
  static void Run(benchmark::State& state) {
    SetUpLogger();
    for (auto _ : state) Pellago::Log::InfoFormat("Queue {0} refreshed with {1} ads", kPlacement, kAds);
  }
};

}  // namespace Bench

static void BM_Log_FilteredOut(benchmark::State& state) { Bench::Filtered::Run(state); }
static void BM_Spdlog_FilteredOut(benchmark::State& state) {
  auto logger = Bench::NullSinkLogger();
  for (auto _ : state) logger->debug("Queue {} refreshed with {} ads", Bench::kPlacement, Bench::kAds);
}
static void BM_Log_AcceptedDiscarded(benchmark::State& state) { Bench::Accepted::Run(state); }
static void BM_Spdlog_AcceptedNullSink(benchmark::State& state) {
  auto logger = Bench::NullSinkLogger();
  for (auto _ : state) logger->info("Queue {} refreshed with {} ads", Bench::kPlacement, Bench::kAds);
}

BENCHMARK(BM_Log_FilteredOut);
BENCHMARK(BM_Spdlog_FilteredOut);
BENCHMARK(BM_Log_AcceptedDiscarded);
BENCHMARK(BM_Spdlog_AcceptedNullSink);
BENCHMARK(BM_Log_FilteredOut)->Threads(2);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatio ours / spdlog (below 1: ours is faster)\n");
  reporter.PrintRatio("filtered-out call", "BM_Log_FilteredOut", "BM_Spdlog_FilteredOut");
  reporter.PrintRatio("accepted call, discarding output", "BM_Log_AcceptedDiscarded", "BM_Spdlog_AcceptedNullSink");
  benchmark::Shutdown();
  return 0;
}
