// A temporary folder per test, and whole-file reads and writes for tests that author or
// inspect files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes `bytes` to `file`, creating the folders above it.
void WriteFile(const std::filesystem::path& file, std::string_view bytes);

// The whole file, or the empty text when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);

}  // namespace engine::testing
