/*
 * Writes accepted lines to the engine's log or to standard output. Both outputs expect exactly one
 * severity per line: None or a combination such as Warning | Error writes nothing.
 */
#include "framework/logging/logger_output.h"

#include <cstdio>
#include <string>

#include "platform/engine/debug.h"

namespace Pellago::FilteredLogger {

void EngineOutput::Log(std::string_view message, std::uint32_t priority, Severity severity) {
  Log(message, priority, severity, nullptr);
}

void EngineOutput::Log(std::string_view message, std::uint32_t, Severity severity, const engine::Object* context) {
  // One engine entry per line whether or not it has a context: the engine's entry simply
  // carries a null context then.
  switch (severity) {
    case Severity::Error:
      engine::Debug::LogError(message, context);
      break;
    case Severity::Warning:
      engine::Debug::LogWarning(message, context);
      break;
    case Severity::Info:
      engine::Debug::Log(message, context);
      break;
    default:
      break;
  }
}

void ConsoleOutput::Log(std::string_view message, std::uint32_t, Severity severity) {
  if (severity != Severity::Info && severity != Severity::Warning && severity != Severity::Error) return;
  // Text and newline go out in one fwrite, which locks the stream per call, so lines from several
  // threads don't mix. The message "abc" is written as 4 bytes, by length, since a string_view
  // need not end in a null.
  std::string line;
  line.reserve(message.size() + 1);
  line.append(message);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void ConsoleOutput::Log(std::string_view message, std::uint32_t priority, Severity severity,
                        const engine::Object*) {
  Log(message, priority, severity);
}

}  // namespace Pellago::FilteredLogger
