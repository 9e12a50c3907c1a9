// Heap accounting for benchmarks: the bytes held through malloc and friends (operator new
// included, since it allocates through malloc), and the most held at once since the last
// reset. The benchmark binary that links alloc_tracker.cpp replaces the C allocation functions
// with thin wrappers around glibc's own, so every library in the process is counted alike,
// whatever allocator interface it uses.
//
// Counting is off until Enable(true); a benchmark measures memory in a pass of its own, outside
// its timed loop, so the accounting never weighs on the times.
#pragma once

#include <cstddef>

namespace bench::alloc {

void Enable(bool on);
// Bytes currently held (usable sizes of live blocks allocated while counting was on, minus
// those freed).
std::size_t Current();
// The most held at once since ResetPeak.
std::size_t Peak();
void ResetPeak();

// The peak held above what was held before `body` ran, while it runs.
template <class F>
std::size_t PeakDuring(F&& body) {
  Enable(true);
  ResetPeak();
  const std::size_t before = Current();
  body();
  const std::size_t peak = Peak();
  Enable(false);
  return peak > before ? peak - before : 0;
}

}  // namespace bench::alloc
