/*
 * Reads a whole file as text, and refuses a folder, an unreadable file or one over the limit, each
 * with its own reason in error.
 */
#include "tap_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace app {

bool ReadBoundedText(const std::filesystem::path& file, std::size_t maxBytes, const std::string& kind,
                     std::string& text, std::string& error) {
  const std::string name = "'" + file.string() + "'";
  // With ec, a path that cannot be examined gives false instead of an exception, and the open
  // below reports it.
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    error = name + " is a folder, not a " + kind;
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read the " + kind + " " + name + ": " + std::strerror(errno);
    return false;
  }
  // Read one byte past the limit: a file (or device) that has it is too large.
  text.assign(maxBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  if (in.bad()) {
    error = "cannot read the " + kind + " " + name;
    return false;
  }
  if (got > maxBytes) {
    error = name + " is larger than " + std::to_string(maxBytes >> 20) + " MiB; a " + kind + " is a short text file";
    text.clear();
    return false;
  }
  // Cut off the zero bytes past what was read; an empty file gives an empty text and true.
  text.resize(got);
  return true;
}

}  // namespace app
