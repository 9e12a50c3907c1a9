/*
 * Turns configured identifiers, server paths and web addresses into names below the cache folders,
 * and performs the file operations those names need. Configured names go through
 * IsSafeRelativePath and come back as nullopt when refused, while an address is reduced to plain
 * bytes plus a hash and so yields a name in any case. TemporarySiblingPath and IsUnfinishedWrite
 * share one name pattern: the second must recognise what the first makes, or interrupted writes
 * would stay in the cache.
 */
#include "framework/assets/assets_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <random>

#include "framework/core/exceptions.h"
#include "platform/http/url.h"

namespace Pellago::Assets {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxPathBytes = 1024;
constexpr std::size_t kMaxPartBytes = 255;
constexpr std::size_t kMaxTemporaryNameBytes = 100;

std::string_view TrimLeadingSeparators(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  return text;
}

std::string SafeNameBytes(std::string_view name) {
  std::string out;
  // substr stops at the end of a short name. A character of two UTF-8 bytes becomes two
  // underscores.
  for (char c : name.substr(0, kMaxTemporaryNameBytes)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-';
    out.push_back(plain ? c : '_');
  }
  return out;
}

}  // namespace

bool IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path.size() > kMaxPathBytes || path.front() == '/') return false;
  if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    // An empty last part passes here, so "a/" is refused by the return at the end instead.
    if (part.empty() && end != path.size()) return false;  // "a//b"
    if (part == "." || part == ".." || part.size() > kMaxPartBytes) return false;
    start = end + 1;
  }
  return path.back() != '/';
}

std::optional<std::string> ResourceCachePath(std::string_view resourceIdentifier, std::string_view variantIdentifier) {
  const std::string_view resource = TrimLeadingSeparators(resourceIdentifier);
  const std::string_view variant = TrimLeadingSeparators(variantIdentifier);
  std::string relative(resource);
  if (!variant.empty()) relative += "/" + std::string(variant);
  // The joined text is checked, so the length limit covers both identifiers together: "/hero" and
  // "hd" are checked as "hero/hd".
  if (!IsSafeRelativePath(relative)) return std::nullopt;
  return std::string(kAssetBundlesFolder) + "/" + relative;
}

std::optional<std::string> OldResourceCachePath(std::string_view serverRelativePath) {
  const std::string_view relative = TrimLeadingSeparators(serverRelativePath);
  if (!IsSafeRelativePath(relative)) return std::nullopt;
  return std::string(kAssetBundlesFolder) + "/" + std::string(relative);
}

std::int32_t StableHash(std::string_view text) {
  // FNV-1a: fixed by its definition, so names made by one build are found by the next.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  // Hashes from 2^31 up turn negative: the empty text gives 2166136261, returned as -2128831035.
  return static_cast<std::int32_t>(hash);
}

std::string TemporaryCachePath(std::string_view url) {
  std::string fileName;
  if (std::optional<http::Url> parsed = http::Url::Parse(url)) {
    fileName = parsed->FileName();
  } else {
    const std::size_t slash = url.find_last_of('/');
    fileName = std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
  }
  const std::size_t dot = fileName.rfind('.');
  // "intro.final.mp4" becomes "intro.final", while ".mp4" keeps its only dot because nothing would
  // be left before it.
  if (dot != std::string::npos && dot != 0) fileName.resize(dot);
  fileName = SafeNameBytes(fileName);
  // Catches an empty name as well as one made of dots alone.
  if (fileName.find_first_not_of('.') == std::string::npos) fileName = "file";
  // Widened to 64 bits first, since the magnitude of -2147483648 does not fit in 32.
  const std::int64_t hash = std::llabs(static_cast<std::int64_t>(StableHash(url)));
  return std::string(kTemporaryFolder) + "/" + fileName + "_" + std::to_string(hash);
}

std::string CombineUri(std::string_view baseUri, std::string_view relativeUri) {
  if (baseUri.empty()) throw ArgumentException("Server url cannot be empty.");
  while (!baseUri.empty() && baseUri.back() == '/') baseUri.remove_suffix(1);
  std::string joined = std::string(baseUri) + "/" + std::string(TrimLeadingSeparators(relativeUri));
  if (std::optional<http::Url> url = http::Url::Parse(joined)) return url->ToString();
  return joined;
}

std::string TemporarySiblingPath(const std::string& path) {
  static std::atomic<std::uint64_t> counter{0};
  thread_local std::mt19937_64 random(std::random_device{}());
  // The random number separates processes and the counter separates calls within one, giving names
  // such as "hero.52-3.part". Staying in the same folder lets rename replace the target in one
  // step.
  return path + "." + std::to_string(random() % 1000000000) + "-" + std::to_string(counter.fetch_add(1)) + ".part";
}

bool IsUnfinishedWrite(std::string_view fileName) {
  constexpr std::string_view kSuffix = ".part";
  if (!fileName.ends_with(kSuffix)) return false;
  fileName.remove_suffix(kSuffix.size());
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return false;
  // "hero.meta.52-3.part" leaves the marker "52-3" and matches; "hero.part" has no second dot and
  // does not.
  const std::string_view marker = fileName.substr(dot + 1);
  const std::size_t dash = marker.find('-');
  auto digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dash != std::string_view::npos && digits(marker.substr(0, dash)) && digits(marker.substr(dash + 1));
}

bool WriteFileAtomically(const std::string& path, std::string_view content) {
  const std::string temporary = TemporarySiblingPath(path);
  // O_EXCL refuses an existing name, so another writer's temporary file is not overwritten.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    // A short write continues with the remaining bytes; a write of zero bytes counts as failure,
    // or the loop would not end.
    ok = written > 0;
    if (ok) content.remove_prefix(static_cast<std::size_t>(written));
  }
  // close comes first in the expression so that the descriptor is released even after a failed
  // write.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

void DeleteWithMetaAndEmptyParents(const fs::path& file, const fs::path& root) {
  std::error_code ec;
  fs::remove(file, ec);
  fs::remove(fs::path(file.string() + ".meta"), ec);
  const fs::path stop = root.lexically_normal();
  for (fs::path folder = file.parent_path().lexically_normal(); folder != stop && folder.has_relative_path();
       folder = folder.parent_path()) {
    const std::string text = folder.string();
    if (text.size() <= stop.string().size() || text.compare(0, stop.string().size(), stop.string()) != 0) break;
    // A folder still holding another variant's file stays, and so do its parents.
    if (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec)) break;
    fs::remove(folder, ec);
  }
}

}  // namespace Pellago::Assets
