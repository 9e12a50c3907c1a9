// RatioReporter: a console reporter that also remembers each benchmark's time per iteration,
// so that a benchmark's main can print "ours / peer" ratios after the run. With repetitions,
// the median stands for the benchmark.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Iteration && !medians_.contains(run.run_name.str())) {
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_.insert(run.run_name.str());
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
  }

  // Prints "what: ours / theirs = ratio"; nothing when either did not run.
  void PrintRatio(const char* what, const std::string& ours, const std::string& theirs) const {
    auto a = times_.find(ours);
    auto b = times_.find(theirs);
    if (a == times_.end() || b == times_.end()) return;
    std::printf("%-40s %10.2f / %10.2f = %.2f\n", what, a->second, b->second, a->second / b->second);
  }

 private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

}  // namespace bench
