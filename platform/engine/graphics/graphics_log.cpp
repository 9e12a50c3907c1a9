#include "platform/engine/graphics/graphics_log.h"

#include <cstdio>

namespace engine::graphics_detail {

// Until the engine log exists these lines go to standard error.
void LogWarning(const std::string& message) { std::fprintf(stderr, "[graphics] warning: %s\n", message.c_str()); }
void LogError(const std::string& message) { std::fprintf(stderr, "[graphics] error: %s\n", message.c_str()); }

}  // namespace engine::graphics_detail
