// The log facade as framework/core uses it. Until the framework's logger is available this
// forwards to the engine log; the call sites use the facade's names (Log::Info, Warning,
// Error and the Format variants), so switching is a change of this header only.
#pragma once

#include <string_view>

#include "base/text.h"
#include "platform/engine/debug.h"

namespace Pellago {

class Log {
 public:
  static void Info(std::string_view message) { engine::Debug::Log(message); }
  static void Warning(std::string_view message) { engine::Debug::LogWarning(message); }
  static void Error(std::string_view message) { engine::Debug::LogError(message); }

  template <class... A>
  static void InfoFormat(std::string_view format, const A&... args) {
    Info(base::Format(format, args...));
  }
  template <class... A>
  static void WarningFormat(std::string_view format, const A&... args) {
    Warning(base::Format(format, args...));
  }
  template <class... A>
  static void ErrorFormat(std::string_view format, const A&... args) {
    Error(base::Format(format, args...));
  }
};

}  // namespace Pellago
