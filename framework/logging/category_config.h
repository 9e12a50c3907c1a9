// CategoryConfig: what one category of log lines lets through, and the helpers that build
// severity filters from editor-style check boxes.
//
// A category is a dot-separated name ("Pellago.CrossPromo") that is compared exactly with
// the categories of a call, which come from the calling code's qualified name. Plain data;
// the logger copies what it needs when a configuration is added, so a CategoryConfig may be
// changed or destroyed afterwards without affecting lines being logged.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "framework/logging/severity.h"

namespace Pellago::FilteredLogger::Config {

struct CategoryConfig {
  std::string category;
  Severity logTypeFilter = kAllSeverityBits;
  std::uint32_t minimumPriority = 0;
  // Marks a category as fixed for the configuration editor; filtering ignores it.
  bool readOnlyCategory = false;

  friend bool operator==(const CategoryConfig&, const CategoryConfig&) = default;
};

// Info if `logInfo`, Warning if `logWarning`, Error if `logError`.
constexpr Severity EvaluateSeverityFilter(bool logInfo, bool logWarning, bool logError) {
  Severity filter = Severity::None;
  if (logInfo) filter |= Severity::Info;
  if (logWarning) filter |= Severity::Warning;
  if (logError) filter |= Severity::Error;
  return filter;
}

// The same, from the three states in the order info, warning, error.
constexpr Severity EvaluateSeverityFilter(const std::array<bool, 3>& severityStates) {
  return EvaluateSeverityFilter(severityStates[0], severityStates[1], severityStates[2]);
}

}  // namespace Pellago::FilteredLogger::Config
