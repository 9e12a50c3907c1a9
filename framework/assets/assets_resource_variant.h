// AssetsResourceVariant: one variant of a configured resource (see assets_config_node.h).
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/assets/assets_server_config.h"

namespace Pellago::Assets {

class AssetRequest;

class AssetsResourceVariant {
 public:
  // The variant's name; may be empty for the default variant.
  std::string identifier;
  // The name of an already loaded engine asset bundle that satisfies this variant.
  std::string resourceName;
  // The lowest acceptable version of the file.
  std::uint32_t requiredVersion = 1;
  // The file's path on the server; also where older builds cached it.
  std::string serverRelativePath;
  // Used instead of the default server when its url is set.
  AssetsServerConfig customServerConfig;
  // The packaged copy inside the application package, and its version.
  std::string streamingAssetsPath;
  std::uint32_t versionInStreamingAssets = 1;

  // The request downloading this variant now (run time only, never configured).
  std::shared_ptr<AssetRequest> DownloadRequest;
};

}  // namespace Pellago::Assets
