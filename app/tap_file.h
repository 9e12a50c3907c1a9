// Reading a tap script from a file: a short text file, read with a size limit, so that a
// folder, a device that never ends (/dev/zero) or a huge file is refused with a clear
// reason instead of hanging the run or passing as an empty script.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace app {

inline constexpr std::size_t kMaxTapScriptBytes = std::size_t{1} << 20;

// The file's text, or false with the reason in `error` ("'x' is a folder, not a tap script").
bool ReadTapScript(const std::filesystem::path& file, std::string& text, std::string& error);

}  // namespace app
