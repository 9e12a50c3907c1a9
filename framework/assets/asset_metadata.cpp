/*
 * Maps content types to cache extensions and stores a file's version, type and extension in a JSON
 * sidecar. One table serves both directions: it gives the extension for a new download and limits
 * which extensions Read accepts. Read reports each kind of failure as nullopt, so callers need not
 * tell a missing sidecar from a damaged one.
 */
#include "framework/assets/asset_metadata.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>

#include "framework/assets/assets_paths.h"
#include "framework/core/json/json.h"

namespace Pellago::Assets {

namespace {

struct TypeExtension {
  std::string_view type;
  std::string_view extension;
};
// A type added here is at once accepted by Read as well; removing an extension makes existing
// sidecars that carry it read as missing.
constexpr std::array<TypeExtension, 6> kExtensions = {{{"video/mp4", ".mp4"},
                                                       {"text/html", ".html"},
                                                       {"image/png", ".png"},
                                                       {"image/gif", ".gif"},
                                                       {"image/jpg", ".jpg"},
                                                       {"image/jpeg", ".jpg"}}};

}  // namespace

std::string AssetMetadata::ExtensionForContentType(std::string_view contentType) {
  // "text/html; charset=utf-8" names the type before its parameters, in any case.
  std::string type(contentType.substr(0, contentType.find(';')));
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) type.pop_back();
  // "Image/JPEG ; q=1" has been cut and trimmed to "Image/JPEG" by now; lower-casing makes it
  // match "image/jpeg" and yield ".jpg".
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const TypeExtension& entry : kExtensions) {
    if (entry.type == type) return std::string(entry.extension);
  }
  return {};
}

bool AssetMetadata::IsKnownExtension(std::string_view extension) {
  if (extension.empty()) return true;
  return std::any_of(kExtensions.begin(), kExtensions.end(),
                     [extension](const TypeExtension& entry) { return entry.extension == extension; });
}

std::optional<AssetMetadata> AssetMetadata::Read(const std::string& absolutePath) {
  std::ifstream in(absolutePath + std::string(MetaFileExtension), std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  // One byte over the limit reveals an oversized file without reading it all: 16384 bytes pass,
  // while anything longer fills 16385 and is refused.
  text.resize(MaxMetaFileBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.empty() || text.size() > MaxMetaFileBytes) return std::nullopt;
  std::shared_ptr<AssetMetadata> metadata;
  try {
    metadata = Json::DeserializeFromString<AssetMetadata>(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!metadata || !IsKnownExtension(metadata->fileExtension)) return std::nullopt;
  return *metadata;
}

bool AssetMetadata::Write(const std::string& absolutePath) const {
  return WriteFileAtomically(absolutePath + std::string(MetaFileExtension), Json::SerializeToString(*this));
}

}  // namespace Pellago::Assets
