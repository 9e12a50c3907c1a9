// Resources: authored content by path, from the content folder.
//
// A resource path names a file relative to the content folder, with '/' between folders
// and without the file's extension: "Core/config" is content/Core/config.json, or
// config.txt, or config with any other single extension. Paths that could leave the
// content folder (absolute paths, ".." components) are refused with an error in the engine
// log. A missing resource is not an error: callers probe for optional content, so the
// loaders answer nothing and log nothing. Links inside the content folder are followed: its
// content is authored, not outside input.
//
// FindResourceFile is the one place that maps a resource path to a file; loaders of other
// kinds of content (authored objects, textures) build on it.
//
// Threads: every function may be called from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Maps `path` to the file it names under `root`. With `extensions` (each with its dot, in
// order of preference) only those are considered; otherwise any single extension is, and
// when several files match, the first by name is taken and a warning logged. Refuses, with
// an error in the engine log, paths that are empty, absolute or hold "." or ".." components.
std::optional<std::filesystem::path> FindResourceFile(const std::filesystem::path& root, std::string_view path,
                                                      std::initializer_list<std::string_view> extensions = {});

class Resources {
 public:
  Resources() = delete;

  // The content folder; set by the engine at start-up.
  static void SetRoot(const std::filesystem::path& folder);
  static std::filesystem::path Root();

  // FindResourceFile under Root(); logs an error when no root is set.
  static std::optional<std::filesystem::path> Find(std::string_view path,
                                                   std::initializer_list<std::string_view> extensions = {});

  // The file's text, without a leading UTF-8 byte-order mark.
  static std::optional<std::string> LoadText(std::string_view path);
  // The file's bytes, unchanged.
  static std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view path);
};

}  // namespace engine
