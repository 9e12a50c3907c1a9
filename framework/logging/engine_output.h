// EngineOutput, in a header named after it; logger_output.h tells how it fits with the rest.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/logging/logger_output.h"
#include "framework/logging/severity.h"

namespace Pellago::FilteredLogger {

// Writes to the engine's log at the level of the severity (Error -> error, Warning ->
// warning, Info -> information); a line with a context object refers to it. Any other
// severity value writes nothing.
class EngineOutput : public ILoggerOutput {
 public:
  void Log(std::string_view message, std::uint32_t priority, Severity severity) override;
  void Log(std::string_view message, std::uint32_t priority, Severity severity,
           const engine::Object* context) override;
};

}  // namespace Pellago::FilteredLogger
