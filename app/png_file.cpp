/*
 * Puts bytes on disk so that the target name changes from its old content to the new in one
 * rename. WritePngFile encodes the texture and hands the result to WriteWholeFile, which can also
 * be used for other content.
 */
#include "png_file.h"

#include <cstdint>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/engine/graphics/image_conversion.h"

namespace app {

bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
  std::filesystem::path partial = file;
  // The suffix is appended, so "a.png" becomes "a.png.partial" in the same folder, where a rename
  // need not cross file systems.
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one test covers both as
    // well as the flush.
    if (!out.flush()) {
      error = "could not write " + partial.string();
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(partial, file, ec);
  if (ec) {
    // The message is built before the removal below overwrites ec.
    error = "could not write " + file.string() + ": " + ec.message();
    std::filesystem::remove(partial, ec);
    return false;
  }
  return true;
}

bool WritePngFile(const engine::Texture& texture, const std::filesystem::path& file, std::string& error) {
  const std::vector<std::uint8_t> bytes = engine::ImageConversion::EncodeToPNG(texture);
  // Stopping here leaves an existing file of that name untouched.
  if (bytes.empty()) {
    error = "could not encode " + file.filename().string();
    return false;
  }
  return WriteWholeFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

}  // namespace app
