// Writing a texture as a PNG file that a person can open: to a temporary sibling first,
// renamed into place, so a file of that name is always a whole image. Main thread.
#pragma once

#include <filesystem>
#include <string>

namespace engine {
class Texture;
}

namespace app {

// False with the reason in `error` when the file could not be written.
bool WritePngFile(const engine::Texture& texture, const std::filesystem::path& file, std::string& error);

}  // namespace app
