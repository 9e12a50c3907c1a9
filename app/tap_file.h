// Reading a short text file that the user names (a tap script, a configuration document) with
// a size limit, so that a folder, a device that never ends (/dev/zero) or a huge file is
// refused with a clear reason instead of hanging the run or passing as an empty text.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace app {

inline constexpr std::size_t kMaxTapScriptBytes = std::size_t{1} << 20;

// The file's text, or false with the reason in `error` ("'x' is a folder, not a tap script").
// `kind` names what the file should be ("tap script"); `maxBytes` is a whole number of MiB.
bool ReadBoundedText(const std::filesystem::path& file, std::size_t maxBytes, const std::string& kind,
                     std::string& text, std::string& error);

inline bool ReadTapScript(const std::filesystem::path& file, std::string& text, std::string& error) {
  return ReadBoundedText(file, kMaxTapScriptBytes, "tap script", text, error);
}

}  // namespace app
