// The assets cache's ".meta" sidecars (AssetMetadata::Read), which the cache reads from disk
// and trusts no more than any other outside file.
//
// A sidecar either reads as missing or as metadata whose extension is one the cache writes.
// What it reads as is written back (AssetMetadata::Write) and reads again as the same
// metadata.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "framework/assets/asset_metadata.h"
#include "framework/assets/register_types.h"
#include "framework_types.h"
#include "fuzz_support.h"

using Pellago::Assets::AssetMetadata;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FuzzEngine::Instance();
  fuzz::RegisterFrameworkCoreTypes();
  Pellago::Assets::RegisterAssetsTypes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzEngine& fuzzEngine = fuzz::FuzzEngine::Instance();
  const std::string cached = (fuzzEngine.ContentFolder() / "cached.png").string();
  const std::string rewritten = (fuzzEngine.ContentFolder() / "rewritten.png").string();
  fuzzEngine.WriteContent("cached.png", AssetMetadata::MetaFileExtension, fuzz::AsText(data, size));

  const std::optional<AssetMetadata> metadata = AssetMetadata::Read(cached);
  if (!metadata) return 0;
  FUZZ_CHECK(size <= AssetMetadata::MaxMetaFileBytes, "an oversized sidecar was read");
  FUZZ_CHECK(AssetMetadata::IsKnownExtension(metadata->fileExtension), "extension " + metadata->fileExtension);

  FUZZ_CHECK(metadata->Write(rewritten), "the sidecar cannot be written back");
  const std::optional<AssetMetadata> again = AssetMetadata::Read(rewritten);
  FUZZ_CHECK(again.has_value(), "a written sidecar reads as missing");
  FUZZ_CHECK(again->fileVersion == metadata->fileVersion, "file version changed");
  FUZZ_CHECK(again->mimeType == metadata->mimeType, "mime type " + metadata->mimeType + " read back as " + again->mimeType);
  FUZZ_CHECK(again->fileExtension == metadata->fileExtension, "extension changed");
  return 0;
}
