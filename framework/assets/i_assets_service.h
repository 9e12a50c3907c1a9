// IAssetsService: remote asset files, their versioned cache and loading them into memory.
//
//   auto assets = Core::Assets();
//   AssetsResource& hero = node->FindResource("hero");
//   assets->LoadTexture(hero, [](std::shared_ptr<ITextureRequest> r) { ... });
//   assets->DownloadTemporaryResource(url, 1, {}, onStored, onFailed);
//
// Resources are configured files with variants (see assets_config_node.h), cached under
// "AssetBundles" in the persistent data folder; temporary resources are plain addresses
// cached under "Temp" and purged by age. Every cached file has a ".meta" sidecar with its
// version and type.
//
// Each resource operation comes twice: without a variant it means the resource's selected
// variant (GetVariant() with the service's default variants), with one it means that
// variant. Both forward to one virtual per operation that takes the choice (VariantName),
// which is what implementations and test doubles override. The "bundle" operations are the
// resource operations for bundle files.
//
// Configuration mistakes (unknown resource or variant, no matching default variant, empty
// server address) throw ArgumentException to the caller. Download and load failures end the
// request with a status code (AssetsRequestStatusCode) and an error text.
//
// Threads: main thread only. Callbacks and request events arrive on the main thread;
// `succeeded` may be called before DownloadTemporaryResource returns when the file is
// already cached.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/assets/asset_requests.h"
#include "framework/assets/assets_config_node.h"
#include "framework/assets/assets_status_codes.h"
#include "framework/core/services/core_service.h"

namespace Pellago::Assets {

// The variant an operation means: empty for the resource's selected variant.
using VariantName = std::optional<std::string>;

class IAssetsService : public virtual ICoreService {
 public:
  virtual void AddDefaultVariant(const std::string& variantIdentifier) = 0;
  virtual std::vector<std::string> GetDefaultVariants() const = 0;

  // The packaged copy is usable, or the cached file is there with at least the required
  // version.
  bool IsResourceUpToDate(AssetsResource& resource) { return IsVariantUpToDate(resource, std::nullopt); }
  bool IsResourceUpToDate(AssetsResource& resource, const std::string& variant) {
    return IsVariantUpToDate(resource, variant);
  }
  bool IsBundleUpToDate(AssetsResource& resource) { return IsVariantUpToDate(resource, std::nullopt); }
  bool IsBundleUpToDate(AssetsResource& resource, const std::string& variant) {
    return IsVariantUpToDate(resource, variant);
  }

  // The absolute path of the variant's cache location, whether or not the file exists.
  std::string GetCachedResourcePath(AssetsResource& resource) { return GetCachedVariantPath(resource, std::nullopt); }
  std::string GetCachedResourcePath(AssetsResource& resource, const std::string& variant) {
    return GetCachedVariantPath(resource, variant);
  }

  // Deletes the cached file, its ".meta" and the folders that become empty.
  void DeleteCachedResource(AssetsResource& resource) { DeleteCachedVariant(resource, std::nullopt); }
  void DeleteCachedResource(AssetsResource& resource, const std::string& variant) {
    DeleteCachedVariant(resource, variant);
  }
  void DeleteCachedBundle(AssetsResource& resource) { DeleteCachedVariant(resource, std::nullopt); }
  void DeleteCachedBundle(AssetsResource& resource, const std::string& variant) {
    DeleteCachedVariant(resource, variant);
  }

  // Makes sure the variant's file is in the cache, without loading it.
  void DownloadResource(AssetsResource& resource, ProgressCallback progressChangedTo = {},
                        DownloadRequestCallback succeeded = {}, DownloadRequestCallback failed = {}) {
    DownloadVariant(resource, std::nullopt, std::move(progressChangedTo), std::move(succeeded), std::move(failed));
  }
  void DownloadResource(AssetsResource& resource, const std::string& variant, ProgressCallback progressChangedTo = {},
                        DownloadRequestCallback succeeded = {}, DownloadRequestCallback failed = {}) {
    DownloadVariant(resource, variant, std::move(progressChangedTo), std::move(succeeded), std::move(failed));
  }
  void DownloadBundle(AssetsResource& resource, ProgressCallback progressChangedTo = {},
                      DownloadRequestCallback succeeded = {}, DownloadRequestCallback failed = {}) {
    DownloadVariant(resource, std::nullopt, std::move(progressChangedTo), std::move(succeeded), std::move(failed));
  }
  void DownloadBundle(AssetsResource& resource, const std::string& variant, ProgressCallback progressChangedTo = {},
                      DownloadRequestCallback succeeded = {}, DownloadRequestCallback failed = {}) {
    DownloadVariant(resource, variant, std::move(progressChangedTo), std::move(succeeded), std::move(failed));
  }

  bool IsDownloadingResource(AssetsResource& resource) { return IsDownloadingVariant(resource, std::nullopt); }
  bool IsDownloadingResource(AssetsResource& resource, const std::string& variant) {
    return IsDownloadingVariant(resource, variant);
  }
  std::shared_ptr<IAssetRequest> GetCurrentDownloadRequest(AssetsResource& resource) {
    return GetVariantDownloadRequest(resource, std::nullopt);
  }
  std::shared_ptr<IAssetRequest> GetCurrentDownloadRequest(AssetsResource& resource, const std::string& variant) {
    return GetVariantDownloadRequest(resource, variant);
  }
  void CancelDownload(AssetsResource& resource) { CancelVariantDownload(resource, std::nullopt); }
  void CancelDownload(AssetsResource& resource, const std::string& variant) {
    CancelVariantDownload(resource, variant);
  }

  // Gets the file (package, cache or server) and loads it.
  std::shared_ptr<ITextureRequest> LoadTexture(AssetsResource& resource, TextureRequestCallback ended = {},
                                               TextureRequestCallback progressUpdated = {}) {
    return LoadVariantTexture(resource, std::nullopt, std::move(ended), std::move(progressUpdated));
  }
  std::shared_ptr<ITextureRequest> LoadTexture(AssetsResource& resource, const std::string& variant,
                                               TextureRequestCallback ended = {},
                                               TextureRequestCallback progressUpdated = {}) {
    return LoadVariantTexture(resource, variant, std::move(ended), std::move(progressUpdated));
  }
  std::shared_ptr<IBundleRequest> LoadBundle(AssetsResource& resource, BundleRequestCallback ended = {},
                                             BundleRequestCallback progressUpdated = {}) {
    return LoadVariantBundle(resource, std::nullopt, std::move(ended), std::move(progressUpdated));
  }
  std::shared_ptr<IBundleRequest> LoadBundle(AssetsResource& resource, const std::string& variant,
                                             BundleRequestCallback ended = {},
                                             BundleRequestCallback progressUpdated = {}) {
    return LoadVariantBundle(resource, variant, std::move(ended), std::move(progressUpdated));
  }

  // Temporary resources, by plain address. Exactly one of succeeded and failed is called;
  // failed gets a null request for an empty address.
  virtual void DownloadTemporaryResource(const std::string& url, std::uint32_t resourceVersion,
                                         ProgressCallback progressChangedTo, DownloadRequestCallback succeeded,
                                         DownloadRequestCallback failed) = 0;
  virtual bool IsTemporaryResourceUpToDate(const std::string& url, std::uint32_t resourceVersion) = 0;
  // The absolute path when the file's metadata exists, else empty.
  virtual std::string GetCachedTemporaryResourcePath(const std::string& url) = 0;
  virtual void DeleteTemporaryResource(const std::string& url) = 0;
  virtual std::shared_ptr<ITextureRequest> LoadTemporaryTexture(const std::string& url, std::uint32_t resourceVersion,
                                                                TextureRequestCallback ended = {},
                                                                TextureRequestCallback progressUpdated = {}) = 0;
  virtual std::shared_ptr<IBundleRequest> LoadTemporaryBundle(const std::string& url, std::uint32_t resourceVersion,
                                                              BundleRequestCallback ended = {},
                                                              BundleRequestCallback progressUpdated = {}) = 0;

  // The per-operation virtuals behind the overloads above.
  virtual bool IsVariantUpToDate(AssetsResource& resource, const VariantName& variant) = 0;
  virtual std::string GetCachedVariantPath(AssetsResource& resource, const VariantName& variant) = 0;
  virtual void DeleteCachedVariant(AssetsResource& resource, const VariantName& variant) = 0;
  virtual void DownloadVariant(AssetsResource& resource, const VariantName& variant, ProgressCallback progressChangedTo,
                               DownloadRequestCallback succeeded, DownloadRequestCallback failed) = 0;
  virtual bool IsDownloadingVariant(AssetsResource& resource, const VariantName& variant) = 0;
  virtual std::shared_ptr<IAssetRequest> GetVariantDownloadRequest(AssetsResource& resource,
                                                                   const VariantName& variant) = 0;
  virtual void CancelVariantDownload(AssetsResource& resource, const VariantName& variant) = 0;
  virtual std::shared_ptr<ITextureRequest> LoadVariantTexture(AssetsResource& resource, const VariantName& variant,
                                                              TextureRequestCallback ended,
                                                              TextureRequestCallback progressUpdated) = 0;
  virtual std::shared_ptr<IBundleRequest> LoadVariantBundle(AssetsResource& resource, const VariantName& variant,
                                                            BundleRequestCallback ended,
                                                            BundleRequestCallback progressUpdated) = 0;
};

}  // namespace Pellago::Assets
