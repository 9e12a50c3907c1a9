// AssetsResourcesLoader: turns a cached, packaged or freshly downloaded file into the object a
// request asks for.
//
//   AssetsResourcesLoader::LoadResourceFromFile(request, "AssetBundles/hero", TargetDirectory::PersistentDataPath);
//   AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(request, "Temp/intro_1", url, 1, 60000);
//
// Textures decode synchronously on the main thread (PNG or JPEG, through the engine's
// decoders; files over MaxTextureFileBytes are refused unread). Bundles load asynchronously
// through a frame routine on the framework's host service, copying the engine load's progress
// to the request each frame. A bundle load still running when the framework stops (or when
// InterruptBundleLoads is called) is abandoned: the request loses its bundle, and finishes
// unsuccessfully with code 200, so its caller is not left waiting.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/assets/asset_request.h"
#include "framework/assets/assets_config_node.h"
#include "framework/core/file_utility.h"

namespace Pellago::Assets {

class AssetsResourcesLoader {
 public:
  AssetsResourcesLoader() = delete;

  static constexpr std::uint64_t MaxTextureFileBytes = 128ull << 20;

  // Loads `relativePath` (in `targetDirectory`) into `request`, then finishes it.
  static void LoadResourceFromFile(const std::shared_ptr<AssetRequest>& request, const std::string& relativePath,
                                   Utility::TargetDirectory targetDirectory);
  // Downloads a temporary resource into `relativeSavePath`, then loads it.
  static void DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request,
                                                const std::string& relativeSavePath, const std::string& url,
                                                std::uint32_t version, int timeout);
  // Finds the variant again when a download ends (configuration can change meanwhile);
  // null when it is gone.
  using VariantLookup = std::function<AssetsResourceVariant*()>;
  // Downloads a configured variant from `serverConfig` into its cache path, registered as the
  // variant's DownloadRequest while it downloads, then loads it. Without `findVariant` the
  // variant must outlive the download.
  static void DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request,
                                                const AssetsServerConfig& serverConfig, AssetsResource& resource,
                                                AssetsResourceVariant& variant, int timeout,
                                                VariantLookup findVariant = {});

  // Abandons every bundle load still running (the assets service calls it when it stops).
  static void InterruptBundleLoads();
  // Whether a bundle load is reading the file at this absolute path.
  static bool IsLoading(const std::string& absolutePath);

 private:
  static void StartDownload(const std::shared_ptr<AssetRequest>& request, const std::string& relativeSavePath,
                            const std::string& url, std::uint32_t version, int timeout,
                            VariantLookup registeredVariant);
};

}  // namespace Pellago::Assets
