// ILoggerOutput: where accepted log lines go, and the two outputs every build has.
//
// An output receives a line's finished text; the logger has already decided that the line
// passes the output configuration's filters. Outputs of the same kind are shared between
// output configurations, and the logger may call an output from any thread, so an output
// must be safe to call concurrently.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/logging/severity.h"

namespace engine {
class Object;
}

namespace Pellago::FilteredLogger {

class ILoggerOutput {
 public:
  virtual ~ILoggerOutput() = default;
  virtual void Log(std::string_view message, std::uint32_t priority, Severity severity) = 0;
  // The same line, about the engine object `context` (which may be null).
  virtual void Log(std::string_view message, std::uint32_t priority, Severity severity,
                   const engine::Object* context) = 0;
};

// Full names of the built-in output kinds, as configurations name them.
inline constexpr std::string_view kEngineOutputTypeName = "Pellago.FilteredLogger.EngineOutput";
inline constexpr std::string_view kConsoleOutputTypeName = "Pellago.FilteredLogger.ConsoleOutput";

}  // namespace Pellago::FilteredLogger

// Declared in headers of their own, after what they build on here.
#include "framework/logging/engine_output.h"
#include "framework/logging/console_output.h"
