// Writing a texture as a PNG file that a person can open: to a temporary sibling first,
// renamed into place, so a file of that name is always a whole image. Main thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {
class Texture;
}

namespace app {

// `bytes` as the whole of `file`, through a temporary sibling renamed into place; false with
// the reason in `error`.
bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error);

// False with the reason in `error` when the file could not be written.
bool WritePngFile(const engine::Texture& texture, const std::filesystem::path& file, std::string& error);

}  // namespace app
