// Where the graphics objects report failures of untrusted input (a file that does not
// decode) and of their own operations: the engine log.
#pragma once

#include <string>

namespace engine::graphics_detail {

void LogWarning(const std::string& message);
void LogError(const std::string& message);

}  // namespace engine::graphics_detail
