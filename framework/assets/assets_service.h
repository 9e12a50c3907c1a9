// AssetsService: the framework's assets service (see i_assets_service.h for what it offers).
//
// Settings come from the "CoreAssets" node (assets_config_node.h); without one the defaults
// apply. The cache lives in the persistent data folder (assets_paths.h); every cached file
// has its ".meta" sidecar (asset_metadata.h). Start-up cleans the cache: unfinished writes
// left by a process that died, files of resources no longer configured, temporary files not
// used for longer than the retention, and, with temporaryResourcesMaxBytes set, the least
// recently used temporary files until the rest fits (also after every finished temporary
// download; files being downloaded or loaded are never removed). Using a temporary file
// marks it accessed, so the retention and the cap count real use.
//
// Stopping cancels every download still running, configured or temporary: each caller hears
// of the end then (its failure callback or its request's end), nothing arrives after the
// service has stopped, and no file or sidecar of a cancelled download stays in the cache.
//
// Main thread only; callbacks and request events arrive on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/assets/asset_request.h"
#include "framework/assets/assets_resources_loader.h"
#include "framework/assets/i_assets_service.h"
#include "framework/core/services/core_service.h"

namespace Pellago::Assets {

class AssetsService : public CoreService, public virtual IAssetsService {
 public:
  static constexpr std::string_view TypeName = "Pellago.Assets.AssetsService";

  std::shared_ptr<AssetsConfigNode> configNode;
  std::vector<std::string> defaultVariants;

  void AddDefaultVariant(const std::string& variantIdentifier) override;
  std::vector<std::string> GetDefaultVariants() const override { return defaultVariants; }

  void DownloadTemporaryResource(const std::string& url, std::uint32_t resourceVersion,
                                 ProgressCallback progressChangedTo, DownloadRequestCallback succeeded,
                                 DownloadRequestCallback failed) override;
  bool IsTemporaryResourceUpToDate(const std::string& url, std::uint32_t resourceVersion) override;
  std::string GetCachedTemporaryResourcePath(const std::string& url) override;
  void DeleteTemporaryResource(const std::string& url) override;
  std::shared_ptr<ITextureRequest> LoadTemporaryTexture(const std::string& url, std::uint32_t resourceVersion,
                                                        TextureRequestCallback ended = {},
                                                        TextureRequestCallback progressUpdated = {}) override;
  std::shared_ptr<IBundleRequest> LoadTemporaryBundle(const std::string& url, std::uint32_t resourceVersion,
                                                      BundleRequestCallback ended = {},
                                                      BundleRequestCallback progressUpdated = {}) override;

  bool IsVariantUpToDate(AssetsResource& resource, const VariantName& variant) override;
  std::string GetCachedVariantPath(AssetsResource& resource, const VariantName& variant) override;
  void DeleteCachedVariant(AssetsResource& resource, const VariantName& variant) override;
  void DownloadVariant(AssetsResource& resource, const VariantName& variant, ProgressCallback progressChangedTo,
                       DownloadRequestCallback succeeded, DownloadRequestCallback failed) override;
  bool IsDownloadingVariant(AssetsResource& resource, const VariantName& variant) override;
  std::shared_ptr<IAssetRequest> GetVariantDownloadRequest(AssetsResource& resource, const VariantName& variant) override;
  void CancelVariantDownload(AssetsResource& resource, const VariantName& variant) override;
  std::shared_ptr<ITextureRequest> LoadVariantTexture(AssetsResource& resource, const VariantName& variant,
                                                      TextureRequestCallback ended,
                                                      TextureRequestCallback progressUpdated) override;
  std::shared_ptr<IBundleRequest> LoadVariantBundle(AssetsResource& resource, const VariantName& variant,
                                                    BundleRequestCallback ended,
                                                    BundleRequestCallback progressUpdated) override;

  // Deletes least recently used temporary files until they fit temporaryResourcesMaxBytes
  // (nothing when it is 0).
  void TrimTemporaryResources();

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  AssetsConfigNode& Node();
  int Timeout() const;
  AssetsResourceVariant& Select(AssetsResource& resource, const VariantName& variant);
  // "AssetBundles/<resource>[/<variant>]"; ArgumentException for a name that would leave it.
  std::string CachePath(const AssetsResource& resource, const AssetsResourceVariant& variant) const;
  bool IsPackagedUpToDate(const AssetsResourceVariant& variant) const;
  bool IsCachedUpToDate(const std::string& relativePath, std::uint32_t requiredVersion) const;
  // The cached file of `relativePath` with the extension its sidecar records.
  std::string DataFile(const std::string& relativePath) const;
  bool MoveFromOldLocation(const AssetsResource& resource, const AssetsResourceVariant& variant,
                           const std::string& variantText);
  void LoadResource(const std::shared_ptr<AssetRequest>& request, AssetsResource& resource,
                    AssetsResourceVariant& variant, bool isBundle);
  AssetsResourcesLoader::VariantLookup VariantFinder(const AssetsResource& resource, const AssetsResourceVariant& variant);
  template <class Request, class Interface>
  std::shared_ptr<Request> LoadTemporary(const std::string& url, std::uint32_t resourceVersion,
                                         std::function<void(std::shared_ptr<Interface>)> ended,
                                         std::function<void(std::shared_ptr<Interface>)> progressUpdated);
  void CleanCache();
  // Follows a download this service started, so that stopping can end it.
  void Track(const std::shared_ptr<IAssetFileDownloadRequest>& download);
  void CancelTrackedDownloads();

  // Every download started and perhaps still running. Temporary files belong to no
  // resource, so this is the only place their downloads are found.
  std::vector<std::weak_ptr<IAssetFileDownloadRequest>> downloads_;
  // Temporary files (absolute paths without extension) being downloaded now.
  std::set<std::string> downloading_;
  std::shared_ptr<int> alive_;
};

}  // namespace Pellago::Assets
