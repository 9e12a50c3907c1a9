/*
 * Times named operations by keeping one start tick per key in a process-wide map and logging the
 * difference when the key ends. Both ends read the same replaceable clock, so the source should
 * not be switched while a key is open.
 */
#include "framework/core/performance.h"

#include <chrono>
#include <utility>

#include "base/date_time.h"
#include "framework/logging/log.h"

namespace Pellago::Utility {

namespace {

std::map<std::string, std::int64_t, std::less<>>& Executions() {
  static std::map<std::string, std::int64_t, std::less<>> executions;
  return executions;
}

std::function<std::int64_t()>& TimeSource() {
  static std::function<std::int64_t()> source;
  return source;
}

std::int64_t NowTicks() {
  if (TimeSource()) return TimeSource()();
  return base::DateTime::FromTimePoint(std::chrono::system_clock::now()).Ticks();
}

}  // namespace

void Performance::StartExecution(const std::string& key) {
  auto& executions = Executions();
  if (executions.count(key) != 0) {
    Log::InfoFormat("The key {0} already is measured. ignoring", key);
    return;
  }
  // A repeated start never gets here, so the first start tick stands.
  executions.emplace(key, NowTicks());
}

void Performance::EndExecution(const std::string& key) {
  auto& executions = Executions();
  auto it = executions.find(key);
  if (it == executions.end()) {
    Log::InfoFormat("The key {0} already not being currently measured. ignoring", key);
    return;
  }
  const std::int64_t elapsedTicks = NowTicks() - it->second;
  // The start tick was read above, because erasing invalidates the iterator. Erasing also lets the
  // key be started again.
  executions.erase(it);
  // For example, 500,000 ticks at 10,000,000 per second give 0.05 seconds, logged as about 3
  // frames.
  const double seconds = static_cast<double>(elapsedTicks) / static_cast<double>(base::DateTime::kTicksPerSecond);
  // A frame at 60 frames per second, as the single-precision value the measure was defined with.
  const double frame = static_cast<double>(1.0f / 60.0f);
  Log::InfoFormat("Execution of {0} ended. Measured time: {1}. Approx: {2} 60FPS frames", key, seconds, seconds / frame);
}

const std::map<std::string, std::int64_t, std::less<>>& Performance::RegisteredExecutions() { return Executions(); }

void Performance::SetTimeSource(std::function<std::int64_t()> ticks) { TimeSource() = std::move(ticks); }

}  // namespace Pellago::Utility
