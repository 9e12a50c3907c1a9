// Stand-in for the framework logger's facade until it is merged: forwards to the engine log.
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
  static void ErrorFormat(std::string_view format, const A&... args) {
    Error(base::Format(format, args...));
  }
};

}  // namespace Pellago
