// Severity: the kind of a log line, and the bit sets that filters are made of.
//
// A line has exactly one of Info, Warning or Error; filters (an output configuration's type
// filter, a category's filter) are any combination of bits, so they are kept as the full
// 32-bit value: a configuration file may set bits that have no name, and "all bits"
// (2147483647) is the default of every filter.
#pragma once

#include <cstdint>

namespace Pellago::FilteredLogger {

enum class Severity : std::uint32_t {
  None = 0,
  Info = 1,
  Warning = 2,
  Error = 4,
  All = 7,
};

// The filter value that lets every severity through: every bit of a signed 32-bit value.
inline constexpr Severity kAllSeverityBits = static_cast<Severity>(2147483647u);

// The priority of every call that gives none.
inline constexpr std::uint32_t DefaultPriority = 0;

constexpr Severity operator|(Severity a, Severity b) {
  return static_cast<Severity>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr Severity operator&(Severity a, Severity b) {
  return static_cast<Severity>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr Severity operator~(Severity a) { return static_cast<Severity>(~static_cast<std::uint32_t>(a)); }
constexpr Severity& operator|=(Severity& a, Severity b) { return a = a | b; }
constexpr Severity& operator&=(Severity& a, Severity b) { return a = a & b; }

// True when the two sets share a bit.
constexpr bool Intersects(Severity a, Severity b) { return (a & b) != Severity::None; }

}  // namespace Pellago::FilteredLogger
