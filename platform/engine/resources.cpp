/*
 * Turns resource paths into files by listing the folder a path names and comparing file names,
 * then reads the chosen file whole. Both loaders go through Load and Resources::Find, which hands
 * a copy of the root to FindResourceFile; the path is checked there before the disk is touched.
 * The root folder is the one piece of shared state, and its mutex is held just long enough to copy
 * it, so file access runs unlocked. SetRoot has to come first, or Find logs an error and answers
 * nothing.
 */
#include "platform/engine/resources.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "platform/engine/debug.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

struct Content {
  std::mutex mutex;
  fs::path root;
};

Content& TheContent() {
  static Content content;
  return content;
}

// Splits a resource path into its components; nothing when it is not a plain relative path.
std::optional<std::vector<std::string_view>> Components(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
  // These are views into the caller's characters, valid only while the text behind `path` lives.
  std::vector<std::string_view> parts;
  while (true) {
    // "Core/config" yields "Core" (slash at 4), then "config", where no slash is left and substr
    // takes the rest. "a//b" and "a/" leave an empty part and are refused.
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    parts.push_back(part);
    if (slash == std::string_view::npos) return parts;
    path.remove_prefix(slash + 1);
  }
}

std::optional<std::vector<char>> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<std::vector<char>> Load(std::string_view path) {
  std::optional<fs::path> file = Resources::Find(path);
  if (!file) return std::nullopt;
  std::optional<std::vector<char>> bytes = ReadFile(*file);
  // Not finding a file stays silent above; one that was found but cannot be opened is logged.
  if (!bytes) Debug::LogError("Resources: could not read '" + file->string() + "'");
  return bytes;
}

}  // namespace

std::optional<fs::path> FindResourceFile(const fs::path& root, std::string_view path,
                                         std::initializer_list<std::string_view> extensions) {
  std::optional<std::vector<std::string_view>> parts = Components(path);
  if (!parts) {
    Debug::LogError("Resources: refused the path '" + std::string(path) +
                    "': resource paths are relative to the content folder, without '.' or '..' parts");
    return std::nullopt;
  }
  fs::path folder = root;
  for (std::size_t i = 0; i + 1 < parts->size(); ++i) folder /= std::string((*parts)[i]);
  const std::string_view stem = parts->back();

  // Every "<stem>.<ext>" file whose extension is a single one.
  std::vector<std::string> matches;
  // With an error code, a missing folder ends the loop instead of throwing and so reads as no
  // match.
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // The size test comes first: it keeps name[stem.size()] in range and demands a character after
    // the dot. For the stem "config", "config.json" passes, while "config." and "config2.json" do
    // not.
    if (name.size() <= stem.size() + 1 || name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '.')
      continue;
    if (name.find('.', stem.size() + 1) != std::string::npos) continue;
    // Kept apart from `ec`, so that one entry whose type cannot be read is skipped without ending
    // the scan.
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;  // follows links
    matches.push_back(std::move(name));
  }
  if (matches.empty()) return std::nullopt;

  if (extensions.size() != 0) {
    // The caller's order decides, not the folder's; further matches are ignored without a warning.
    for (std::string_view extension : extensions) {
      std::string wanted = std::string(stem) + std::string(extension);
      if (std::find(matches.begin(), matches.end(), wanted) != matches.end()) return folder / wanted;
    }
    return std::nullopt;
  }

  // Directory order is unspecified; sorting makes the pick repeatable, "config.json" before
  // "config.txt".
  std::sort(matches.begin(), matches.end());
  if (matches.size() > 1) {
    std::string names;
    for (const std::string& m : matches) names += (names.empty() ? "" : ", ") + m;
    Debug::LogWarning("Resources: '" + std::string(path) + "' matches several files (" + names + "); using " +
                      matches.front());
  }
  return folder / matches.front();
}

void Resources::SetRoot(const fs::path& folder) {
  std::lock_guard lock(TheContent().mutex);
  TheContent().root = folder;
}

fs::path Resources::Root() {
  std::lock_guard lock(TheContent().mutex);
  return TheContent().root;
}

std::optional<fs::path> Resources::Find(std::string_view path, std::initializer_list<std::string_view> extensions) {
  fs::path root = Root();
  if (root.empty()) {
    Debug::LogError("Resources: cannot load '" + std::string(path) + "': no content folder is set");
    return std::nullopt;
  }
  return FindResourceFile(root, path, extensions);
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
  std::optional<std::vector<char>> bytes = Load(path);
  if (!bytes) return std::nullopt;
  std::string_view text(bytes->data(), bytes->size());
  // A file of no bytes gives an empty string, distinct from the nullopt of a failed load.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return std::string(text);
}

std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(std::string_view path) {
  std::optional<std::vector<char>> bytes = Load(path);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace engine
