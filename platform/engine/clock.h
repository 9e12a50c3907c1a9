// The engine's time source. The frame loop reads it once per frame for game time and on
// demand for real time, so tests drive time with a ManualClock and never sleep.
//
// Now() is read on the main thread. ManualClock::Advance may be called from any thread.
#pragma once

#include <atomic>

namespace engine {

class IClock {
 public:
  virtual ~IClock() = default;
  // Seconds from an arbitrary origin; never decreases.
  virtual double Now() const = 0;
};

// Time that moves only when told to.
class ManualClock final : public IClock {
 public:
  explicit ManualClock(double start = 0.0) : now_(start) {}
  double Now() const override { return now_.load(std::memory_order_acquire); }
  // Moves the clock forward; a negative step is refused (std::invalid_argument).
  void Advance(double seconds);

 private:
  std::atomic<double> now_;
};

// The host's monotonic clock.
class SteadyClock final : public IClock {
 public:
  double Now() const override;
};

}  // namespace engine
