// AssetMetadata: the ".meta" sidecar of a cached file, and how the cache reads and writes it.
//
//   {"fileVersion": 3, "mimeType": "image/png", "fileExtension": ".png"}
//
// A sidecar is what makes a cached file count: it is written only after its file is complete
// and in place (see asset_file_download_request.h), through a temporary sibling renamed onto
// its name, so a process killed at any moment leaves either the old sidecar, none, or the new
// one, never half of one. Sidecars are read as untrusted input: a damaged or oversized one,
// or one whose extension is not one the cache writes, reads as missing.
//
// Threads: main thread (the cache is the main thread's).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Pellago::Assets {

class AssetMetadata {
 public:
  std::uint32_t fileVersion = 0;
  std::string mimeType;
  std::string fileExtension;

  static constexpr std::string_view MetaFileExtension = ".meta";
  static constexpr std::size_t MaxMetaFileBytes = 16 * 1024;

  // The extension the cache gives a file of this content type ("image/jpeg" -> ".jpg"), or
  // empty for any other type ("application/octet-stream" keeps its name as it is).
  static std::string ExtensionForContentType(std::string_view contentType);
  // Whether `extension` is one ExtensionForContentType gives (or empty).
  static bool IsKnownExtension(std::string_view extension);

  // Reads "<absolutePath>.meta"; nullopt when it is missing or not a valid sidecar.
  static std::optional<AssetMetadata> Read(const std::string& absolutePath);
  // Writes "<absolutePath>.meta" crash-safely; false when it could not be written.
  bool Write(const std::string& absolutePath) const;
};

}  // namespace Pellago::Assets
