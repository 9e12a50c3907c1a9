// The cost of a log call, ours against spdlog's, with the same message and arguments and the
// same work on both sides:
//   - a line that no output accepts (ours: Info under a category filter that lets only
//     errors through, categories on; spdlog: debug() under the info level, and the same call
//     behind the should_log guard that spdlog's users write around costly lines);
//   - a line accepted by an output that discards it, without a timestamp on either side
//     (ours: a discarding output; spdlog: the message formatted with fmt and handed to the
//     null sink with a fixed time, which is all spdlog's own info() does besides reading the
//     clock), and with one on both (ours: the output reads the clock; spdlog: info() to the
//     null sink);
//   - the same from 512 distinct call sites, taken in turn, since our filter keeps its
//     verdict per call site and a program has many of them.
// After the run the ratios ours / spdlog are printed: below 1 means we are faster.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/register_types.h"
#include "base/type_registry.h"
#include "bench_support.h"
#include "framework/logging/log.h"
#include "framework/logging/register_types.h"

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

// Takes the time of each line, as spdlog does for every line it accepts.
class TimedDiscardOutput : public Pellago::FilteredLogger::ILoggerOutput {
 public:
  void Log(std::string_view message, std::uint32_t, Severity) override { Take(message); }
  void Log(std::string_view message, std::uint32_t, Severity, const engine::Object*) override { Take(message); }

 private:
  static void Take(std::string_view message) {
    auto now = std::chrono::system_clock::now();
    benchmark::DoNotOptimize(now);
    benchmark::DoNotOptimize(message.data());
  }
};

// Sends lines of the "Bench.Filtered" code only when they are errors, everything of
// "Bench.Accepted" to the output kind it names.
class BenchConfig : public Pellago::FilteredLogger::ILoggerOutputConfig {
 public:
  BenchConfig(std::string accepted, std::string output) : accepted_(std::move(accepted)), output_(std::move(output)) {}
  std::optional<std::vector<CategoryConfig>> Categories() const override {
    return std::vector<CategoryConfig>{{"Bench", Severity::Error, 0, false},
                                       {"Bench.Filtered", Severity::Error, 0, false},
                                       {accepted_, Pellago::FilteredLogger::kAllSeverityBits, 0, false},
                                       {"Pellago.CrossPromo", Severity::Warning, 3, false}};
  }
  Severity TypeFilter() const override { return Pellago::FilteredLogger::kAllSeverityBits; }
  std::string OutputProviderType() const override { return output_; }
  bool DisableBuiltInOutput() const override { return true; }

 private:
  std::string accepted_;
  std::string output_;
};

void SetUpLogger() {
  static bool done = false;
  if (done) return;
  done = true;
  base::RegisterBaseTypes();
  Pellago::FilteredLogger::RegisterLoggingTypes();
  auto& registry = base::TypeRegistry::Instance();
  registry.Class<DiscardOutput>("Bench.DiscardOutput", "Bench").Interface<Pellago::FilteredLogger::ILoggerOutput>();
  registry.Class<TimedDiscardOutput>("Bench.TimedDiscardOutput", "Bench")
      .Interface<Pellago::FilteredLogger::ILoggerOutput>();
  Pellago::Log::AddConfig(std::make_shared<BenchConfig>("Bench.Accepted", "Bench.DiscardOutput"));
  Pellago::Log::AddConfig(std::make_shared<BenchConfig>("Bench.Timed", "Bench.TimedDiscardOutput"));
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

// The categories of a call come from the calling function: these classes name them.
struct Filtered {
  static void Line() { Pellago::Log::InfoFormat("Queue {0} refreshed with {1} ads", kPlacement, kAds); }
  template <std::size_t N>
  static void Site() {
    Pellago::Log::InfoFormat("Queue {0} refreshed with {1} ads", kPlacement, kAds);
  }
};
struct Accepted {
  static void Line() { Pellago::Log::InfoFormat("Queue {0} refreshed with {1} ads", kPlacement, kAds); }
};
struct Timed {
  static void Line() { Pellago::Log::InfoFormat("Queue {0} refreshed with {1} ads", kPlacement, kAds); }
  template <std::size_t N>
  static void Site() {
    Pellago::Log::InfoFormat("Queue {0} refreshed with {1} ads", kPlacement, kAds);
  }
};

// spdlog's sites: spdlog keeps no state per site, but the code of each is its own.
template <std::size_t N>
void SpdlogFilteredSite(spdlog::logger& logger) {
  logger.debug("Queue {} refreshed with {} ads", kPlacement, kAds);
}
template <std::size_t N>
void SpdlogAcceptedSite(spdlog::logger& logger) {
  logger.info("Queue {} refreshed with {} ads", kPlacement, kAds);
}

constexpr std::size_t kSites = 512;
template <class F, std::size_t... I>
constexpr auto Table(std::index_sequence<I...>, F make) {
  // The element type is spelled out: deducing it folds over every element, which clang
  // refuses past 256 of them.
  using Entry = decltype(make(std::integral_constant<std::size_t, 0>{}));
  return std::array<Entry, sizeof...(I)>{make(std::integral_constant<std::size_t, I>{})...};
}
const auto kFilteredSites =
    Table(std::make_index_sequence<kSites>{}, [](auto n) { return &Filtered::Site<decltype(n)::value>; });
const auto kTimedSites =
    Table(std::make_index_sequence<kSites>{}, [](auto n) { return &Timed::Site<decltype(n)::value>; });
const auto kSpdlogFilteredSites =
    Table(std::make_index_sequence<kSites>{}, [](auto n) { return &SpdlogFilteredSite<decltype(n)::value>; });
const auto kSpdlogAcceptedSites =
    Table(std::make_index_sequence<kSites>{}, [](auto n) { return &SpdlogAcceptedSite<decltype(n)::value>; });

}  // namespace Bench

namespace {

void BM_Ours_FilteredOut(benchmark::State& state) {
  Bench::SetUpLogger();
  for (auto _ : state) Bench::Filtered::Line();
}
void BM_Spdlog_FilteredOut(benchmark::State& state) {
  auto logger = Bench::NullSinkLogger();
  for (auto _ : state) logger->debug("Queue {} refreshed with {} ads", Bench::kPlacement, Bench::kAds);
}
void BM_Spdlog_FilteredOutShouldLog(benchmark::State& state) {
  auto logger = Bench::NullSinkLogger();
  for (auto _ : state)
    if (logger->should_log(spdlog::level::debug))
      logger->debug("Queue {} refreshed with {} ads", Bench::kPlacement, Bench::kAds);
}

void BM_Ours_Accepted(benchmark::State& state) {
  Bench::SetUpLogger();
  for (auto _ : state) Bench::Accepted::Line();
}
// What spdlog's info() does, but with the time given instead of read from the clock.
void BM_Spdlog_AcceptedFixedTime(benchmark::State& state) {
  auto logger = Bench::NullSinkLogger();
  const auto fixed = spdlog::log_clock::now();
  for (auto _ : state) {
    spdlog::memory_buf_t buffer;
    fmt::format_to(std::back_inserter(buffer), "Queue {} refreshed with {} ads", Bench::kPlacement, Bench::kAds);
    logger->log(fixed, spdlog::source_loc{}, spdlog::level::info, spdlog::string_view_t(buffer.data(), buffer.size()));
  }
}
void BM_Ours_AcceptedTimed(benchmark::State& state) {
  Bench::SetUpLogger();
  for (auto _ : state) Bench::Timed::Line();
}
void BM_Spdlog_AcceptedTimed(benchmark::State& state) {
  auto logger = Bench::NullSinkLogger();
  for (auto _ : state) logger->info("Queue {} refreshed with {} ads", Bench::kPlacement, Bench::kAds);
}

void BM_Ours_FilteredOutManySites(benchmark::State& state) {
  Bench::SetUpLogger();
  std::size_t i = 0;
  for (auto _ : state) Bench::kFilteredSites[i++ % Bench::kSites]();
}
void BM_Spdlog_FilteredOutManySites(benchmark::State& state) {
  auto logger = Bench::NullSinkLogger();
  std::size_t i = 0;
  for (auto _ : state) Bench::kSpdlogFilteredSites[i++ % Bench::kSites](*logger);
}
void BM_Ours_AcceptedTimedManySites(benchmark::State& state) {
  Bench::SetUpLogger();
  std::size_t i = 0;
  for (auto _ : state) Bench::kTimedSites[i++ % Bench::kSites]();
}
void BM_Spdlog_AcceptedTimedManySites(benchmark::State& state) {
  auto logger = Bench::NullSinkLogger();
  std::size_t i = 0;
  for (auto _ : state) Bench::kSpdlogAcceptedSites[i++ % Bench::kSites](*logger);
}

}  // namespace

BENCHMARK(BM_Ours_FilteredOut)->Apply(bench::Spread);
BENCHMARK(BM_Spdlog_FilteredOut)->Apply(bench::Spread);
BENCHMARK(BM_Spdlog_FilteredOutShouldLog)->Apply(bench::Spread);
BENCHMARK(BM_Ours_Accepted)->Apply(bench::Spread);
BENCHMARK(BM_Spdlog_AcceptedFixedTime)->Apply(bench::Spread);
BENCHMARK(BM_Ours_AcceptedTimed)->Apply(bench::Spread);
BENCHMARK(BM_Spdlog_AcceptedTimed)->Apply(bench::Spread);
BENCHMARK(BM_Ours_FilteredOutManySites)->Apply(bench::Spread);
BENCHMARK(BM_Spdlog_FilteredOutManySites)->Apply(bench::Spread);
BENCHMARK(BM_Ours_AcceptedTimedManySites)->Apply(bench::Spread);
BENCHMARK(BM_Spdlog_AcceptedTimedManySites)->Apply(bench::Spread);
BENCHMARK(BM_Ours_FilteredOut)->Threads(2)->Apply(bench::Spread);

int main(int argc, char** argv) {
  bench::Summary summary;
  if (!bench::Run(argc, argv, summary)) return 1;
  std::printf("\nRatio of medians, ours / spdlog (below 1: ours is faster)\n");
  summary.PrintRatio("filtered-out call", "BM_Ours_FilteredOut", "BM_Spdlog_FilteredOut");
  summary.PrintRatio("filtered-out call, spdlog behind should_log", "BM_Ours_FilteredOut",
                     "BM_Spdlog_FilteredOutShouldLog");
  summary.PrintRatio("accepted call, no timestamp on either side", "BM_Ours_Accepted", "BM_Spdlog_AcceptedFixedTime");
  summary.PrintRatio("accepted call, a timestamp on both sides", "BM_Ours_AcceptedTimed", "BM_Spdlog_AcceptedTimed");
  summary.PrintRatio("filtered-out call, 512 call sites", "BM_Ours_FilteredOutManySites",
                     "BM_Spdlog_FilteredOutManySites");
  summary.PrintRatio("accepted call, a timestamp on both sides, 512 call sites", "BM_Ours_AcceptedTimedManySites",
                     "BM_Spdlog_AcceptedTimedManySites");
  return 0;
}
