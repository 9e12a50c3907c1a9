// What every benchmark here shares: how a run is made and how its figures are read.
//
// A run interleaves its repetitions (each benchmark's repetitions are spread over the run in a
// random order, so a burst of load on the shared machine falls on every case alike), reports
// each benchmark as the median of its repetitions with the smallest and largest beside it, and
// warns when it is not pinned to one core. The defaults (repetitions, interleaving, aggregates
// only) apply unless the command line sets them.
//
//   BENCHMARK(BM_Thing)->Apply(bench::Spread);
//   int main(int argc, char** argv) {
//     bench::Summary summary;
//     if (!bench::Run(argc, argv, summary)) return 1;
//     summary.PrintRatio("thing / floor", "BM_Thing", "BM_Floor");
//   }
#pragma once

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Adds the smallest and the largest repetition to the statistics of `b`.
inline void Spread(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// The figures of one benchmark: median, smallest and largest repetition (or the single run).
struct Figure {
  double median = 0;
  double min = 0;
  double max = 0;
  std::map<std::string, double> counters;  // medians
  std::string unit;
  std::pair<std::int64_t, std::int64_t> order;  // registration order
};

class Summary : public benchmark::ConsoleReporter {
 public:
  Summary() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      Figure& f = figures_[run.run_name.str()];
      f.order = {run.family_index, run.per_family_instance_index};
      f.unit = benchmark::GetTimeUnitString(run.time_unit);
      const double t = run.GetAdjustedRealTime();
      if (run.run_type == Run::RT_Iteration) {
        // Only a run without repetitions is reported this way alone.
        if (aggregated_.count(run.run_name.str()) == 0) {
          f.median = f.min = f.max = t;
          for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
        }
        continue;
      }
      aggregated_.insert(run.run_name.str());
      if (run.aggregate_name == "median") {
        f.median = t;
        for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
      } else if (run.aggregate_name == "min") {
        f.min = t;
      } else if (run.aggregate_name == "max") {
        f.max = t;
      }
    }
  }

  const Figure* Find(const std::string& name) const {
    auto it = figures_.find(name);
    return it == figures_.end() ? nullptr : &it->second;
  }

  // The median of `name` over the median of `base`; 0 when either did not run.
  double Ratio(const std::string& name, const std::string& base) const {
    const Figure* a = Find(name);
    const Figure* b = Find(base);
    return a != nullptr && b != nullptr && b->median > 0 ? a->median / b->median : 0.0;
  }

  // "what: ratio (median a / median b), ratio of the minima"; nothing when either did not
  // run. Under load the repetitions of a run land at full or about half speed, so the minima
  // are read beside the medians.
  void PrintRatio(const char* what, const std::string& name, const std::string& base) const {
    const Figure* a = Find(name);
    const Figure* b = Find(base);
    if (a == nullptr || b == nullptr || b->median <= 0) return;
    std::printf("%-52s %6.2f   (%.4g / %.4g %s)", what, a->median / b->median, a->median, b->median, a->unit.c_str());
    if (b->min > 0) std::printf("   minima %.2f", a->min / b->min);
    std::printf("\n");
  }

  // Every benchmark as "name  median [min - max] unit", then its counters, in the order they
  // were registered.
  void PrintFigures() const {
    std::printf("\n%-56s %12s %25s\n", "benchmark", "median", "[min - max]");
    std::vector<const std::pair<const std::string, Figure>*> sorted;
    for (const auto& entry : figures_) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->second.order < b->second.order; });
    for (const auto* entry : sorted) {
      const auto& [name, f] = *entry;
      std::printf("%-56s %12.4g [%10.4g - %10.4g] %s", name.c_str(), f.median, f.min, f.max, f.unit.c_str());
      for (const auto& [counter, value] : f.counters) std::printf("  %s=%.4g", counter.c_str(), value);
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, Figure> figures_;
  std::set<std::string> aggregated_;
};

inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// Runs every benchmark the command line selects with the defaults above. Returns false when
// the command line is wrong.
inline bool Run(int argc, char** argv, Summary& summary, int repetitions = 7) {
  std::vector<std::string> storage(argv, argv + argc);
  auto given = [&](const char* flag) {
    for (int i = 1; i < argc; ++i)
      if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
    return false;
  };
  if (!given("--benchmark_repetitions")) storage.push_back("--benchmark_repetitions=" + std::to_string(repetitions));
  if (!given("--benchmark_enable_random_interleaving")) storage.push_back("--benchmark_enable_random_interleaving=true");
  if (!given("--benchmark_report_aggregates_only")) storage.push_back("--benchmark_report_aggregates_only=true");
  std::vector<char*> args;
  for (std::string& s : storage) args.push_back(s.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);

  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) != 1)
    std::fprintf(stderr, "warning: not pinned to one core; run under taskset -c N\n");
  std::printf("load average before: %s\n", LoadAverage().c_str());

  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("load average after:  %s\n", LoadAverage().c_str());
  summary.PrintFigures();
  return true;
}

}  // namespace bench
