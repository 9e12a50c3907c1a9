/*
 * Implements the manual clock's thread-safe forward step and reads the host's monotonic clock as
 * seconds.
 */
#include "platform/engine/clock.h"

#include <chrono>
#include <stdexcept>

namespace engine {

void ManualClock::Advance(double seconds) {
  // The negated comparison refuses NaN as well as negative steps.
  if (!(seconds >= 0.0)) throw std::invalid_argument("ManualClock cannot move backwards");
  double current = now_.load(std::memory_order_relaxed);
  // A failed exchange reloads current, so concurrent steps add up.
  while (!now_.compare_exchange_weak(current, current + seconds, std::memory_order_acq_rel)) {
  }
}

double SteadyClock::Now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace engine
