// ConsoleOutput, in a header named after it; logger_output.h tells how it fits with the rest.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/logging/logger_output.h"
#include "framework/logging/severity.h"

namespace Pellago::FilteredLogger {

// Writes Info, Warning and Error lines to the process's standard output, one line each
// (written with one call, so lines of different threads do not interleave). The context
// object is ignored; other severity values write nothing.
class ConsoleOutput : public ILoggerOutput {
 public:
  void Log(std::string_view message, std::uint32_t priority, Severity severity) override;
  void Log(std::string_view message, std::uint32_t priority, Severity severity,
           const engine::Object* context) override;
};

}  // namespace Pellago::FilteredLogger
