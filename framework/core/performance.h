// Performance: a stopwatch for logging how long named operations take.
//
// StartExecution(key) records the wall clock's ticks (100 ns units) under the key;
// EndExecution(key) logs the elapsed time and forgets the key. Unmatched calls only log.
//
// Thread safety: none; main thread only, as its callers are.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Pellago::Utility {

class Performance {
 public:
  static void StartExecution(const std::string& key);
  static void EndExecution(const std::string& key);

  // The keys being measured, with their start ticks.
  static const std::map<std::string, std::int64_t, std::less<>>& RegisteredExecutions();

  // The clock, in ticks; an empty function restores the wall clock. For tests.
  static void SetTimeSource(std::function<std::int64_t()> ticks);
};

}  // namespace Pellago::Utility
