// Writing the fighter's composed textures out as PNG files, so that a person can look at
// them: "skin.png" and "clothing.png" in the chosen folder (created when missing). Each file
// is written to a temporary name and renamed into place, so a file of that name is always a
// whole image. Main thread, while the engine runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace app {

// The fighter's composed textures as PNG files' bytes, by file name ("skin.png",
// "clothing.png"); empty with the reason in `error` when there is no fighter or texture.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> EncodeFighterTextures(std::string& error);

// Writes the textures of the first fighter of the loaded scenes. Returns the files written;
// on failure nothing or only some, with the reason in `error`.
std::vector<std::filesystem::path> WriteFighterTextures(const std::filesystem::path& folder, std::string& error);

}  // namespace app
