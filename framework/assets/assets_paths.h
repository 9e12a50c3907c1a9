// Where the assets cache keeps its files, and the checks that keep them there.
//
// Every cached file lives below "AssetBundles" (configured resources) or "Temp" (temporary
// resources) in the persistent data folder. Names come from configuration and from server
// addresses, so they are checked before any file is touched: a configured identifier or path
// that is empty, absolute once its leading separators are trimmed, holds "." or ".." parts,
// a backslash, a NUL, a part longer than 255 bytes or more than 1024 bytes in all is refused
// (nullopt); a temporary file's name is made from the address's last path part with every
// byte outside [A-Za-z0-9._-] replaced, cut to 100 bytes, plus the address's hash, so no
// address can name a path outside "Temp".
//
// Threads: any (pure functions, and file operations on paths the caller owns).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Pellago::Assets {

inline constexpr std::string_view kAssetBundlesFolder = "AssetBundles";
inline constexpr std::string_view kTemporaryFolder = "Temp";

// Whether `path` (with '/' separators) stays inside the folder it is joined to.
bool IsSafeRelativePath(std::string_view path);

// "AssetBundles/<resource>" or "AssetBundles/<resource>/<variant>" (the variant's part only
// when its identifier is not empty), relative to the persistent data folder.
std::optional<std::string> ResourceCachePath(std::string_view resourceIdentifier, std::string_view variantIdentifier);
// "AssetBundles/<serverRelativePath>", where older builds kept a variant's file.
std::optional<std::string> OldResourceCachePath(std::string_view serverRelativePath);

// A 32-bit hash of the text, the same in every run.
std::int32_t StableHash(std::string_view text);
// "Temp/<file name without extension>_<|hash of url|>", relative to the persistent data
// folder, without the extension that the file's metadata may add.
std::string TemporaryCachePath(std::string_view url);

// The base address without its trailing '/' and the relative part without its leading '/',
// joined with "/"; ArgumentException "Server url cannot be empty." for an empty base. The
// result is normalised by curl's URL parser when it is a valid address and returned as
// joined otherwise (the download then fails as a bad request).
std::string CombineUri(std::string_view baseUri, std::string_view relativeUri);

// Writes `content` to a temporary sibling of `path` and renames it onto `path`, so the file
// is either its old self or complete; false (and nothing left behind) when that failed.
bool WriteFileAtomically(const std::string& path, std::string_view content);
// Whether `fileName` is a temporary sibling of a download or of an atomic write, which a
// finished operation never leaves behind.
bool IsUnfinishedWrite(std::string_view fileName);
// The unique temporary sibling name for `path` (also the HTTP client's pattern).
std::string TemporarySiblingPath(const std::string& path);

// Deletes `file`, its ".meta" sidecar and the folders between it and `root` that become
// empty (never `root` itself). Missing files are fine.
void DeleteWithMetaAndEmptyParents(const std::filesystem::path& file, const std::filesystem::path& root);

}  // namespace Pellago::Assets
