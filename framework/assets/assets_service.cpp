// The assets service.
//
// [SECTION] Start and stop
// [SECTION] Cache cleaning
// [SECTION] Variants and their cache
// [SECTION] Downloading and loading resources
// [SECTION] Temporary resources
#include "framework/assets/assets_service.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "base/text.h"
#include "framework/assets/asset_file_download_request.h"
#include "framework/assets/asset_metadata.h"
#include "framework/assets/assets_paths.h"
#include "framework/core/config/config.h"
#include "framework/core/exceptions.h"
#include "framework/core/services/core.h"
#include "framework/core/vessen_application.h"
#include "framework/logging/log.h"
#include "platform/engine/asset_bundle.h"

namespace Pellago::Assets {

namespace fs = std::filesystem;
using Utility::FileUtility;
using Utility::TargetDirectory;

namespace {

// Walks of the cache stop after this many entries: a folder stuffed with files must not keep
// the start-up busy for long.
constexpr std::size_t kMaxCacheEntries = 100000;

// Cache paths are passed around in relative form, whereas file calls, AssetMetadata::Read and the
// keys of downloading_ need this absolute form.
std::string Absolute(const std::string& relative) {
  return FileUtility::GetGlobalPathToFile(relative, TargetDirectory::PersistentDataPath);
}

std::string VariantTextOf(const AssetsResourceVariant& variant) {
  // The leading space lets the text follow a quoted resource name directly, as in "hero" variant
  // "hd"; the unnamed variant adds nothing.
  return variant.identifier.empty() ? std::string() : " variant \"" + variant.identifier + "\"";
}

// Access times are kept by the cache itself: many file systems update them lazily or never.
void MarkAccessed(const std::string& absolutePath) {
  // The first element sets the access time to now and the second leaves the modification time
  // alone.
  const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
  ::utimensat(AT_FDCWD, absolutePath.c_str(), times, 0);
}

std::chrono::system_clock::time_point LastAccess(const std::string& absolutePath) {
  struct stat info {};
  // An unreadable file reports the epoch, so it counts as the oldest: past its retention and first
  // in line for trimming.
  if (::stat(absolutePath.c_str(), &info) != 0) return std::chrono::system_clock::time_point{};
  return std::chrono::system_clock::time_point{std::chrono::seconds(info.st_atim.tv_sec) +
                                               std::chrono::nanoseconds(info.st_atim.tv_nsec)};
}

// Cache-relative paths (without ".meta") of every sidecar below `folder`.
std::vector<std::string> SidecarsBelow(std::string_view folder) {
  std::vector<std::string> found;
  const fs::path root = Vessen::Application::PersistentDataPath();
  std::error_code ec;
  fs::recursive_directory_iterator it(root / folder, fs::directory_options::skip_permission_denied, ec), end;
  // A missing folder sets `ec` in the constructor, so the loop is skipped and the result is empty.
  for (std::size_t seen = 0; !ec && it != end && seen < kMaxCacheEntries; it.increment(ec), ++seen) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    if (!name.ends_with(AssetMetadata::MetaFileExtension) || IsUnfinishedWrite(name)) continue;
    std::string relative = it->path().lexically_relative(root).generic_string();
    // "Temp/intro_42.meta" becomes "Temp/intro_42", the form that TemporaryCachePath and
    // ResourceCachePath produce.
    relative.resize(relative.size() - AssetMetadata::MetaFileExtension.size());
    found.push_back(std::move(relative));
  }
  return found;
}

// A new request that calls `ended` when it finishes and `progressUpdated` when its progress
// changes (either may be empty).
template <class Request, class Interface>
std::shared_ptr<Request> NewRequest(std::function<void(std::shared_ptr<Interface>)> ended,
                                    std::function<void(std::shared_ptr<Interface>)> progressUpdated) {
  std::shared_ptr<Request> request = Request::Create();
  // The request owns its events, so a strong pointer in a subscription would form a cycle and the
  // request would not be freed.
  std::weak_ptr<Request> weak = request;
  if (ended) {
    request->Finished.Subscribe([weak, ended](Interface&) {
      if (auto r = weak.lock()) ended(r);
    });
  }
  if (progressUpdated) {
    request->ProgressUpdated.Subscribe([weak, progressUpdated](Interface&) {
      if (auto r = weak.lock()) progressUpdated(r);
    });
  }
  return request;
}

}  // namespace

// [SECTION] Start and stop

void AssetsService::InitializeService() {
  // Callbacks keep a weak pointer to this token and leave the service alone once it has expired.
  // Each start makes a new one, so callbacks from an earlier run stay expired.
  alive_ = std::make_shared<int>(0);
  std::shared_ptr<Config> config = Core::Config();
  if (config && config->ContainsPropertyTreeKey(AssetsConfigNode::ConfigKey)) {
    configNode = config->GetDeserializedPropertyTree<AssetsConfigNode>(AssetsConfigNode::ConfigKey);
  }
  if (!configNode) {
    Log::InfoFormat("'{0}' is not set up; the assets service runs with its default settings.",
                    AssetsConfigNode::ConfigKey);
    configNode = std::make_shared<AssetsConfigNode>();
  }
  // Names added before this point are dropped, so AddDefaultVariant has to be called after the
  // service is initialized.
  defaultVariants.clear();
  // The folders are cached when the engine's first scene loads; a framework started before
  // that reads them now rather than writing the cache relative to the working directory.
  if (Vessen::Application::PersistentDataPath().empty()) Vessen::Application::CacheRuntimeValues();
  // Cleaning is skipped without a folder, because its paths would then be resolved against the
  // working directory and files there could be deleted.
  if (Vessen::Application::PersistentDataPath().empty()) {
    Log::Warning("The assets cache needs a persistent data folder; nothing will be cached.");
    return;
  }
  CleanCache();
}

void AssetsService::DeinitializeService() {
  defaultVariants.clear();
  if (configNode) {
    // The steps below depend on their order. Downloads are cancelled while alive_ and configNode
    // still exist, because their callbacks update downloading_ and look variants up in the node.
    // Only then is the token dropped, and the configuration last.
    for (AssetsResource& resource : configNode->resources) {
      for (AssetsResourceVariant* variant : resource.GetVariants()) {
        // A copy of the pointer, so the request survives the reset on the next line and can still
        // be cancelled.
        if (std::shared_ptr<AssetRequest> request = variant->DownloadRequest) {
          variant->DownloadRequest.reset();
          // A request that is past its download and already loading is left to
          // InterruptBundleLoads.
          if (request->State() == AssetRequestState::Downloading) request->CancelDownload();
        }
      }
    }
  }
  CancelTrackedDownloads();
  AssetsResourcesLoader::InterruptBundleLoads();
  alive_.reset();
  configNode.reset();
}

void AssetsService::Track(const std::shared_ptr<IAssetFileDownloadRequest>& download) {
  if (!download) return;
  // Ended or freed downloads are dropped whenever a new one is tracked, which keeps the list from
  // growing with each download.
  std::erase_if(downloads_, [](const std::weak_ptr<IAssetFileDownloadRequest>& weak) {
    std::shared_ptr<IAssetFileDownloadRequest> d = weak.lock();
    return !d || d->IsDone();
  });
  // The list holds weak pointers, so tracking does not extend a download's life.
  downloads_.push_back(download);
}

void AssetsService::CancelTrackedDownloads() {
  // A download is reported cancelled on this (the main) thread before CancelDownload
  // returns: its callbacks run now, its file and sidecar are deleted, and the cycle between
  // it and its requests is broken, so it and its HTTP client are freed once the caller lets
  // go. The transfer cannot move its file into place after that.
  std::vector<std::weak_ptr<IAssetFileDownloadRequest>> downloads = std::move(downloads_);
  // The loop works on the moved-out list: a callback run by CancelDownload may call Track, which
  // changes downloads_. A moved-from vector has no guaranteed content, hence the clear.
  downloads_.clear();
  for (const std::weak_ptr<IAssetFileDownloadRequest>& weak : downloads) {
    // Checked again for each entry, since the callback of one cancelled download may have ended or
    // released another.
    if (std::shared_ptr<IAssetFileDownloadRequest> download = weak.lock(); download && !download->IsDone())
      download->CancelDownload();
  }
}

AssetsConfigNode& AssetsService::Node() {
  // The node exists only between InitializeService and DeinitializeService; outside that span
  // callers get this exception instead of a null dereference.
  if (!configNode) throw InvalidOperationException("The assets service is not initialized.");
  return *configNode;
}

// Unlike Node(), this answers without a configuration instead of throwing.
int AssetsService::Timeout() const { return configNode ? configNode->timeout : 60000; }

void AssetsService::AddDefaultVariant(const std::string& variantIdentifier) {
  // GetVariant takes the first configured variant named in this list, so the order of adding has
  // no effect and a duplicate changes nothing.
  defaultVariants.push_back(variantIdentifier);
}

// [SECTION] Cache cleaning

void AssetsService::CleanCache() {
  const fs::path root = Vessen::Application::PersistentDataPath();
  // Writes that a dead process left half-done.
  for (std::string_view folder : {kAssetBundlesFolder, kTemporaryFolder}) {
    std::error_code ec;
    // Paths are collected first and removed after the walk, because it is unspecified whether a
    // directory iterator notices changes made while it runs.
    std::vector<fs::path> unfinished;
    fs::recursive_directory_iterator it(root / folder, fs::directory_options::skip_permission_denied, ec), end;
    for (std::size_t seen = 0; !ec && it != end && seen < kMaxCacheEntries; it.increment(ec), ++seen) {
      if (it->is_regular_file(ec) && IsUnfinishedWrite(it->path().filename().string())) unfinished.push_back(it->path());
    }
    for (const fs::path& file : unfinished) {
      fs::remove(file, ec);
      Log::InfoFormat("Removed unfinished download from the cache: {0}", file.lexically_relative(root).generic_string());
    }
  }

  // Files of resources no longer configured.
  std::vector<std::string> cached = SidecarsBelow(kAssetBundlesFolder);
  // Starts from the sidecars found on disk and strikes out each configured path. With
  // "AssetBundles/hero" and "AssetBundles/old" cached and only hero configured, old remains and is
  // deleted.
  for (AssetsResource& resource : Node().resources) {
    for (AssetsResourceVariant* variant : resource.GetVariants()) {
      std::optional<std::string> path = ResourceCachePath(resource.identifier, variant->identifier);
      // A refused name has no cache path, so nothing is struck out for it, and the other variants
      // are still handled.
      if (!path) {
        Log::WarningFormat("The assets resource \"{0}\" has a name that would leave the cache; it is ignored.",
                           resource.identifier);
        continue;
      }
      cached.erase(std::remove(cached.begin(), cached.end(), *path), cached.end());
    }
  }
  const fs::path bundles = root / kAssetBundlesFolder;
  for (const std::string& path : cached) {
    // The data file goes first: DataFile reads its extension from the sidecar, which the next line
    // deletes. For a ".png" resource the first call removes "hero.png" and the second "hero.meta".
    DeleteWithMetaAndEmptyParents(Absolute(DataFile(path)), bundles);
    DeleteWithMetaAndEmptyParents(Absolute(path), bundles);
    Log::InfoFormat("Removed undefined assets resource from the cache: {0}", path);
  }

  // Temporary files not used for longer than the retention.
  const auto now = std::chrono::system_clock::now();
  // The configured number counts days: 7 gives 168 hours.
  const auto retention = std::chrono::hours(24) * Node().temporaryResourcesRetention;
  const fs::path temporary = root / kTemporaryFolder;
  for (const std::string& path : SidecarsBelow(kTemporaryFolder)) {
    const std::string data = Absolute(DataFile(path));
    std::error_code ec;
    // When the data file is gone, the sidecar's own access time decides, so a leftover sidecar
    // expires too.
    const std::string used = fs::exists(data, ec) ? data : Absolute(path) + std::string(AssetMetadata::MetaFileExtension);
    // A file used exactly as long ago as the retention allows is kept.
    if (now - LastAccess(used) > retention) {
      DeleteWithMetaAndEmptyParents(data, temporary);
      DeleteWithMetaAndEmptyParents(Absolute(path), temporary);
      Log::InfoFormat("Removed unused assets temporary file from the cache: {0}", path);
    }
  }
  // Temporary files without a sidecar never count as cached (a download that died after its
  // file was in place, before its sidecar); nothing else writes there.
  std::vector<fs::path> orphans;
  {
    std::error_code ec;
    fs::recursive_directory_iterator it(temporary, fs::directory_options::skip_permission_denied, ec), end;
    for (std::size_t seen = 0; !ec && it != end && seen < kMaxCacheEntries; it.increment(ec), ++seen) {
      if (!it->is_regular_file(ec) || it->path().extension() == AssetMetadata::MetaFileExtension) continue;
      fs::path base = it->path();
      // The sidecar of "intro_1.png" is named after "intro_1", so the name without a known
      // extension has to be tried as well.
      if (AssetMetadata::IsKnownExtension(base.extension().string())) base.replace_extension();
      const std::optional<AssetMetadata> metadata = AssetMetadata::Read(it->path().string());
      const std::optional<AssetMetadata> baseMetadata = AssetMetadata::Read(base.string());
      // A file is kept if a sidecar carries its full name, or if the shorter name's sidecar
      // records exactly its extension. "intro_1.jpg" beside a sidecar that records ".png" is
      // therefore an orphan.
      if (!metadata && !(baseMetadata && base.string() + baseMetadata->fileExtension == it->path().string())) {
        orphans.push_back(it->path());
      }
    }
  }
  for (const fs::path& orphan : orphans) {
    DeleteWithMetaAndEmptyParents(orphan, temporary);
    Log::InfoFormat("Removed unused assets temporary file from the cache: {0}",
                    orphan.lexically_relative(root).generic_string());
  }
  // Runs last, so that expired files and orphans no longer take up room and do not push out newer
  // files.
  TrimTemporaryResources();
}

void AssetsService::TrimTemporaryResources() {
  // A limit of zero or below turns trimming off. The null check covers calls while no
  // configuration is held.
  if (!configNode || configNode->temporaryResourcesMaxBytes <= 0) return;
  struct Entry {
    std::string path;  // cache-relative, without extension
    std::string data;  // absolute, with extension
    std::uintmax_t bytes = 0;
    std::chrono::system_clock::time_point used;
  };
  std::vector<Entry> entries;
  std::uintmax_t total = 0;
  for (const std::string& path : SidecarsBelow(kTemporaryFolder)) {
    Entry entry{path, Absolute(DataFile(path))};
    std::error_code ec;
    const std::uintmax_t dataBytes = fs::file_size(entry.data, ec);
    // A size that cannot be read counts as zero, so an entry without its data file weighs only as
    // much as its sidecar.
    entry.bytes = (ec ? 0 : dataBytes);
    const std::uintmax_t metaBytes = fs::file_size(Absolute(path) + std::string(AssetMetadata::MetaFileExtension), ec);
    entry.bytes += (ec ? 0 : metaBytes);
    // An entry whose data file is missing gets the epoch here and is therefore among the first to
    // go.
    entry.used = LastAccess(entry.data);
    total += entry.bytes;
    entries.push_back(std::move(entry));
  }
  // Least recently used first. With entries of 40, 30 and 50 bytes in that order and a limit of
  // 90, the total of 120 falls to 80 after the first deletion and the loop stops.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
  const auto cap = static_cast<std::uintmax_t>(configNode->temporaryResourcesMaxBytes);
  const fs::path temporary = fs::path(Vessen::Application::PersistentDataPath()) / kTemporaryFolder;
  for (const Entry& entry : entries) {
    if (total <= cap) break;
    // A file being downloaded or read by a bundle load is passed over but still counted, so later
    // entries may go in its place. downloading_ holds paths without extension, while IsLoading
    // needs the data file's full path.
    if (downloading_.contains(Absolute(entry.path)) || AssetsResourcesLoader::IsLoading(entry.data)) continue;
    DeleteWithMetaAndEmptyParents(entry.data, temporary);
    DeleteWithMetaAndEmptyParents(Absolute(entry.path), temporary);
    // The unsigned total cannot wrap, because each entry's bytes were added to it above.
    total -= entry.bytes;
    Log::InfoFormat("Removed assets temporary file to keep the cache within {0} bytes: {1}",
                    configNode->temporaryResourcesMaxBytes, entry.path);
  }
}

// [SECTION] Variants and their cache

AssetsResourceVariant& AssetsService::Select(AssetsResource& resource, const VariantName& variant) {
  // An unset name leaves the choice to the default variants, whereas a set but empty name looks
  // for a variant whose identifier is empty. Either way an ArgumentException reports that nothing
  // matched.
  return variant ? resource.GetVariant(std::string_view(*variant)) : resource.GetVariant(defaultVariants);
}

std::string AssetsService::CachePath(const AssetsResource& resource, const AssetsResourceVariant& variant) const {
  std::optional<std::string> path = ResourceCachePath(resource.identifier, variant.identifier);
  // CleanCache only logs such a name, but a caller asking for this resource has to be told, so it
  // becomes an exception here.
  if (!path) {
    throw ArgumentException("Resource \"" + resource.identifier + "\"" + VariantTextOf(variant) +
                            " has a name that would leave the assets cache.");
  }
  return *path;
}

std::string AssetsService::DataFile(const std::string& relativePath) const {
  // The extension is known only from the sidecar: "Temp/intro_42" with ".png" recorded gives
  // "Temp/intro_42.png". Without a sidecar the path comes back unchanged, so this must be called
  // before the sidecar is deleted.
  std::optional<AssetMetadata> metadata = AssetMetadata::Read(Absolute(relativePath));
  return metadata ? relativePath + metadata->fileExtension : relativePath;
}

bool AssetsService::IsPackagedUpToDate(const AssetsResourceVariant& variant) const {
  // The file system is asked last, only when the versions already fit. For required version 3, a
  // packaged 3 or 4 will do and a 2 will not.
  return !variant.streamingAssetsPath.empty() && variant.versionInStreamingAssets >= variant.requiredVersion &&
         FileUtility::FileExists(variant.streamingAssetsPath, TargetDirectory::StreamingAssets);
}

bool AssetsService::IsCachedUpToDate(const std::string& relativePath, std::uint32_t requiredVersion) const {
  std::optional<AssetMetadata> metadata = AssetMetadata::Read(Absolute(relativePath));
  // For required version 2, a cached 1 is refused and a cached 3 accepted with a log entry below.
  // A file without a readable sidecar counts as not cached.
  if (!metadata || metadata->fileVersion < requiredVersion) return false;
  const std::string data = Absolute(relativePath + metadata->fileExtension);
  std::error_code ec;
  // The sidecar alone is not enough: if its data file has disappeared, the answer is false and
  // callers go on to download it again.
  if (!fs::is_regular_file(data, ec)) {
    Log::WarningFormat("Checking version of file {0}, but it does not exist!", data);
    return false;
  }
  if (metadata->fileVersion > requiredVersion) {
    Log::InfoFormat("Cached resource '{0}' version is higher than required. It can cause unexpected error in future updates.",
                    relativePath);
  }
  return true;
}

bool AssetsService::IsVariantUpToDate(AssetsResource& resource, const VariantName& name) {
  AssetsResourceVariant& variant = Select(resource, name);
  // The cache path is worked out only when the packaged copy does not do, so a refused name throws
  // only in that case.
  return IsPackagedUpToDate(variant) || IsCachedUpToDate(CachePath(resource, variant), variant.requiredVersion);
}

std::string AssetsService::GetCachedVariantPath(AssetsResource& resource, const VariantName& name) {
  // The path has no extension and is returned whether or not anything is cached there.
  return Absolute(CachePath(resource, Select(resource, name)));
}

void AssetsService::DeleteCachedVariant(AssetsResource& resource, const VariantName& name) {
  const std::string path = CachePath(resource, Select(resource, name));
  const fs::path bundles = fs::path(Vessen::Application::PersistentDataPath()) / kAssetBundlesFolder;
  // The data file is removed before the sidecar that names its extension.
  DeleteWithMetaAndEmptyParents(Absolute(DataFile(path)), bundles);
  DeleteWithMetaAndEmptyParents(Absolute(path), bundles);
}

bool AssetsService::MoveFromOldLocation(const AssetsResource& resource, const AssetsResourceVariant& variant,
                                        const std::string& variantText) {
  std::optional<std::string> old = OldResourceCachePath(variant.serverRelativePath);
  const std::string path = CachePath(resource, variant);
  // Nothing is moved when both locations are the same or when the old file is too old to be used.
  // IsCachedUpToDate also makes sure that the data file is there.
  if (!old || *old == path || !IsCachedUpToDate(*old, variant.requiredVersion)) return false;
  Log::InfoFormat("Moving resource \"{0}\"{1} to the new path...", resource.identifier, variantText);
  const std::string oldData = DataFile(*old);
  // oldData begins with *old, so the remainder is the extension: ".png" for
  // "AssetBundles/ui/hero.png", or empty when none is recorded.
  const std::string extension = oldData.substr(old->size());
  std::error_code ec;
  // The error is not looked at here, because a missing folder makes the rename below fail.
  fs::create_directories(fs::path(Absolute(path)).parent_path(), ec);
  // The file moves before its sidecar: whenever this stops, a sidecar never describes a file
  // that is not beside it.
  fs::rename(Absolute(oldData), Absolute(path + extension), ec);
  // The old pair is still complete at this point, and the caller continues with its next source.
  if (ec) return false;
  const std::string meta(AssetMetadata::MetaFileExtension);
  fs::rename(Absolute(*old) + meta, Absolute(path) + meta, ec);
  if (ec) return false;
  // Both files have moved, so what is left for this call is to remove the old folders that became
  // empty.
  DeleteWithMetaAndEmptyParents(Absolute(*old), fs::path(Vessen::Application::PersistentDataPath()) / kAssetBundlesFolder);
  return true;
}

AssetsResourcesLoader::VariantLookup AssetsService::VariantFinder(const AssetsResource& resource,
                                                                  const AssetsResourceVariant& variant) {
  // Held weakly so that a running download does not keep a discarded configuration alive. The
  // identifiers are copied because the references may be gone when the lookup runs.
  std::weak_ptr<AssetsConfigNode> node = configNode;
  return [node, resourceId = resource.identifier, variantId = variant.identifier]() -> AssetsResourceVariant* {
    std::shared_ptr<AssetsConfigNode> current = node.lock();
    if (!current) return nullptr;
    for (AssetsResource& r : current->resources) {
      if (r.identifier != resourceId) continue;
      for (AssetsResourceVariant* v : r.GetVariants()) {
        // The pointer belongs to the configuration, not to the lookup, so callers should use it at
        // once and not store it.
        if (v->identifier == variantId) return v;
      }
    }
    return nullptr;
  };
}

// [SECTION] Downloading and loading resources

void AssetsService::LoadResource(const std::shared_ptr<AssetRequest>& request, AssetsResource& resource,
                                 AssetsResourceVariant& variant, bool isBundle) {
  // Sources are tried in this order: a bundle already in memory, the packaged copy, the old cache
  // location, the cache, the server. The first that can answer ends the method.
  const std::string variantText = VariantTextOf(variant);
  if (isBundle && !variant.resourceName.empty()) {
    for (const std::shared_ptr<engine::AssetBundle>& bundle : engine::AssetBundle::GetAllLoadedAssetBundles()) {
      if (bundle->name() != variant.resourceName) continue;
      Log::InfoFormat("Loading asset bundle \"{0}\" from memory...", variant.resourceName);
      // The cast holds because `isBundle` is true only in the call from LoadVariantBundle, which
      // creates a BundleRequest.
      std::static_pointer_cast<BundleRequest>(request)->SetBundle(bundle);
      request->SetStatusCode(AssetsRequestStatusCode::Success);
      request->Finish(true);
      return;
    }
  }
  if (IsPackagedUpToDate(variant)) {
    if (variant.requiredVersion < variant.versionInStreamingAssets) {
      Log::WarningFormat(
          "Resource \"{0}\"{1} version in streaming assets is higher than required. It can cause unexpected error in future updates.",
          resource.identifier, variantText);
    }
    Log::InfoFormat("Loading resource \"{0}\"{1} from streaming assets...", resource.identifier, variantText);
    AssetsResourcesLoader::LoadResourceFromFile(request, variant.streamingAssetsPath, TargetDirectory::StreamingAssets);
    return;
  }
  const std::string path = CachePath(resource, variant);
  // Tried before the cache check. After a successful move the sidecar lies at the new path, so
  // DataFile finds the extension there.
  if (MoveFromOldLocation(resource, variant, variantText)) {
    AssetsResourcesLoader::LoadResourceFromFile(request, DataFile(path), TargetDirectory::PersistentDataPath);
    return;
  }
  if (IsCachedUpToDate(path, variant.requiredVersion)) {
    Log::InfoFormat("Loading resource \"{0}\"{1} from local cache...", resource.identifier, variantText);
    AssetsResourcesLoader::LoadResourceFromFile(request, DataFile(path), TargetDirectory::PersistentDataPath);
    return;
  }
  // A variant has one registered download at a time. A second request is not joined to it but
  // finishes at once with AlreadyDownloading.
  if (variant.DownloadRequest) {
    request->SetError(
        "Another request is already downloading the resource variant. Check if any request is downloading the variant before starting the download. ");
    request->SetStatusCode(AssetsRequestStatusCode::AlreadyDownloading);
    request->Finish(false);
    return;
  }
  const AssetsServerConfig& server = variant.customServerConfig.url.empty() ? Node().serverConfig
                                                                            : variant.customServerConfig;
  // Thrown before the variant is registered, so it stays free for a later attempt. The caller gets
  // the exception, and the request's callback is not run for it.
  if (server.url.empty()) throw ArgumentException("Server url cannot be empty.");
  Log::InfoFormat("Downloading resource \"{0}\"{1} from remote server...", resource.identifier, variantText);
  AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(request, server, resource, variant, Timeout(),
                                                           VariantFinder(resource, variant));
  // The request may already have finished inside the call, for example on a refused cache path.
  // Otherwise its download is tracked so that stopping the service can cancel it.
  if (!request->IsDone()) Track(request->FileDownloadRequest());
}

std::shared_ptr<ITextureRequest> AssetsService::LoadVariantTexture(AssetsResource& resource, const VariantName& name,
                                                                   TextureRequestCallback ended,
                                                                   TextureRequestCallback progressUpdated) {
  // Selected before the request is made, so an unknown variant throws without leaving a request
  // behind.
  AssetsResourceVariant& variant = Select(resource, name);
  auto request = NewRequest<TextureRequest, ITextureRequest>(std::move(ended), std::move(progressUpdated));
  // A texture from the cache is decoded inside this call, so `ended` can run before the caller has
  // received the returned request.
  LoadResource(request, resource, variant, false);
  return request;
}

std::shared_ptr<IBundleRequest> AssetsService::LoadVariantBundle(AssetsResource& resource, const VariantName& name,
                                                                 BundleRequestCallback ended,
                                                                 BundleRequestCallback progressUpdated) {
  AssetsResourceVariant& variant = Select(resource, name);
  auto request = NewRequest<BundleRequest, IBundleRequest>(std::move(ended), std::move(progressUpdated));
  // `true` allows the search among bundles already in memory, which relies on the request being a
  // BundleRequest.
  LoadResource(request, resource, variant, true);
  return request;
}

void AssetsService::DownloadVariant(AssetsResource& resource, const VariantName& name, ProgressCallback progressChangedTo,
                                    DownloadRequestCallback succeeded, DownloadRequestCallback failed) {
  AssetsResourceVariant& variant = Select(resource, name);
  const std::string path = CachePath(resource, variant);
  const AssetsServerConfig& server = variant.customServerConfig.url.empty() ? Node().serverConfig
                                                                            : variant.customServerConfig;
  // Answers without a transfer: a finalized download object carries the outcome, and progress
  // jumps to 1 on success and failure alike. It captures by reference, so it must not outlive this
  // call.
  auto answerAtOnce = [&](bool success) {
    // A resource that is packaged or cached needs no server, so an empty address is tolerated
    // here, where CombineUri would throw.
    const std::string url = server.url.empty() ? std::string() : CombineUri(server.url, variant.serverRelativePath);
    auto request = std::make_shared<AssetFileDownloadRequest>(url, DataFile(path), variant.requiredVersion, Timeout());
    request->Finalize(success);
    if (progressChangedTo) progressChangedTo(1.0f);
    if (success && succeeded) succeeded(request);
    if (!success && failed) failed(request);
  };
  // The conditions stop at the first that holds, so the old location is moved only when neither
  // the packaged nor the cached copy will do. LoadResource tries the old location before the
  // cache.
  if (IsPackagedUpToDate(variant) || IsCachedUpToDate(path, variant.requiredVersion) ||
      MoveFromOldLocation(resource, variant, VariantTextOf(variant))) {
    answerAtOnce(true);
    return;
  }
  if (variant.DownloadRequest) {
    answerAtOnce(false);
    return;
  }
  if (server.url.empty()) throw ArgumentException("Server url cannot be empty.");
  // This plain request stands for the download in the variant's slot, which is how
  // IsDownloadingVariant and CancelVariantDownload reach it. Nothing is loaded into it.
  std::shared_ptr<AssetRequest> request = AssetRequest::Create();
  request->SetState(AssetRequestState::Downloading);
  variant.DownloadRequest = request;
  auto download = std::make_shared<AssetFileDownloadRequest>(CombineUri(server.url, variant.serverRelativePath), path,
                                                             variant.requiredVersion, Timeout());
  request->SetFileDownloadRequest(download);
  AssetsResourcesLoader::VariantLookup findVariant = VariantFinder(resource, variant);
  auto clearRegistration = [findVariant, raw = request.get()] {
    AssetsResourceVariant* v = findVariant();
    // Cleared only while the slot still holds this request, so a late callback does not remove a
    // newer download's registration.
    if (v != nullptr && v->DownloadRequest.get() == raw) v->DownloadRequest.reset();
  };
  std::weak_ptr<AssetRequest> weak = request;
  // Tracked before the start, so that a callback which stops the service already finds this
  // download in the list.
  Track(download);
  download->StartDownload(
      [weak, progressChangedTo](float progress) {
        if (auto r = weak.lock(); r && !r->IsDone()) r->SetProgress(progress);
        // The caller hears about progress even when the request is gone or finished; only the
        // request's own update depends on it.
        if (progressChangedTo) progressChangedTo(progress);
      },
      [request, clearRegistration, succeeded](std::shared_ptr<IAssetFileDownloadRequest> done) {
        // The slot is emptied before the callbacks run, so `succeeded` may start another operation
        // on the same variant without being turned away as already downloading.
        clearRegistration();
        // A cancelled request is already done and keeps its outcome, while the caller's callback
        // below still runs.
        if (!request->IsDone()) {
          request->SetStatusCode(AssetsRequestStatusCode::Success);
          request->Finish(true);
        }
        if (succeeded) succeeded(done);
      },
      [request, clearRegistration, failed](std::shared_ptr<IAssetFileDownloadRequest> done) {
        clearRegistration();
        if (!request->IsDone()) {
          // Error and code are copied before Finish, so code reacting to the finished request can
          // read why it failed.
          request->SetError(done->Error());
          request->SetStatusCode(done->StatusCode());
          request->Finish(false);
        }
        if (failed) failed(done);
      });
}

bool AssetsService::IsDownloadingVariant(AssetsResource& resource, const VariantName& name) {
  // Covers downloads started by loading as well as by DownloadVariant, since both register in this
  // slot.
  return Select(resource, name).DownloadRequest != nullptr;
}

std::shared_ptr<IAssetRequest> AssetsService::GetVariantDownloadRequest(AssetsResource& resource,
                                                                        const VariantName& name) {
  // Null when nothing is being downloaded for the variant.
  return Select(resource, name).DownloadRequest;
}

void AssetsService::CancelVariantDownload(AssetsResource& resource, const VariantName& name) {
  AssetsResourceVariant& variant = Select(resource, name);
  std::shared_ptr<AssetRequest> request = variant.DownloadRequest;
  // Cancelling without a running download is not an error; it only leaves a warning.
  if (!request) {
    if (name) {
      Log::WarningFormat("There is no asset download request being active for the resource: {0} with variant {1}.",
                         resource.identifier, *name);
    } else {
      Log::WarningFormat("There is no asset download request being active for the resource: {0}.", resource.identifier);
    }
    return;
  }
  // Emptied first, so the variant is free when the cancel callbacks run. The local pointer keeps
  // the request alive through the call.
  variant.DownloadRequest.reset();
  request->CancelDownload();
}

// [SECTION] Temporary resources

bool AssetsService::IsTemporaryResourceUpToDate(const std::string& url, std::uint32_t resourceVersion) {
  return IsCachedUpToDate(TemporaryCachePath(url), resourceVersion);
}

std::string AssetsService::GetCachedTemporaryResourcePath(const std::string& url) {
  const std::string path = TemporaryCachePath(url);
  // An empty string means that no sidecar could be read. Neither the version nor the presence of
  // the data file is checked here.
  if (!AssetMetadata::Read(Absolute(path))) return {};
  return Absolute(DataFile(path));
}

void AssetsService::DeleteTemporaryResource(const std::string& url) {
  const std::string path = TemporaryCachePath(url);
  const fs::path temporary = fs::path(Vessen::Application::PersistentDataPath()) / kTemporaryFolder;
  // As with variants, the data file goes first, while the sidecar can still tell its extension.
  DeleteWithMetaAndEmptyParents(Absolute(DataFile(path)), temporary);
  DeleteWithMetaAndEmptyParents(Absolute(path), temporary);
}

void AssetsService::DownloadTemporaryResource(const std::string& url, std::uint32_t resourceVersion,
                                              ProgressCallback progressChangedTo, DownloadRequestCallback succeeded,
                                              DownloadRequestCallback failed) {
  if (url.empty()) {
    Log::WarningFormat("Invalid url `{0}`.", url);
    if (progressChangedTo) progressChangedTo(1.0f);
    // There is no download object for an empty address, so `failed` must accept a null pointer.
    if (failed) failed(nullptr);
    return;
  }
  const std::string path = TemporaryCachePath(url);
  if (IsCachedUpToDate(path, resourceVersion)) {
    const std::string data = DataFile(path);
    // Counts as a use: it restarts the retention period and moves the file to the end of the
    // trimming order.
    MarkAccessed(Absolute(data));
    auto request = std::make_shared<AssetFileDownloadRequest>(url, data, resourceVersion, Timeout());
    request->Finalize(true);
    if (progressChangedTo) progressChangedTo(1.0f);
    if (succeeded) succeeded(request);
    return;
  }
  Log::InfoFormat("Downloading resource \"{0}\" from remote server...", url);
  const std::string absolute = Absolute(path);
  // Marked before the start, so trimming leaves an older copy at this path alone while its
  // replacement arrives.
  downloading_.insert(absolute);
  std::weak_ptr<int> alive = alive_;
  auto ended = [this, alive, absolute](bool stored) {
    // The callback can arrive after the service has stopped, when `this` may no longer exist, so
    // the token is checked before any member is touched.
    if (alive.expired()) return;
    downloading_.erase(absolute);
    // Only a stored file makes the cache grow, so a failed download does not trigger trimming. The
    // mark is removed first, which lets the new file take its place in the order of use.
    if (stored) TrimTemporaryResources();
  };
  auto request = std::make_shared<AssetFileDownloadRequest>(url, path, resourceVersion, Timeout());
  Track(request);
  request->StartDownload(
      std::move(progressChangedTo),
      [ended, succeeded](std::shared_ptr<IAssetFileDownloadRequest> done) {
        ended(true);
        if (succeeded) succeeded(done);
      },
      [ended, failed](std::shared_ptr<IAssetFileDownloadRequest> done) {
        ended(false);
        if (failed) failed(done);
      });
}

template <class Request, class Interface>
std::shared_ptr<Request> AssetsService::LoadTemporary(const std::string& url, std::uint32_t resourceVersion,
                                                      std::function<void(std::shared_ptr<Interface>)> ended,
                                                      std::function<void(std::shared_ptr<Interface>)> progressUpdated) {
  auto request = NewRequest<Request, Interface>(std::move(ended), std::move(progressUpdated));
  std::weak_ptr<int> alive = alive_;
  const std::string path = TemporaryCachePath(url);
  const std::string absolute = Absolute(path);
  // Subscribed after the caller's callback, so the caller sees the request first.
  request->Finished.Subscribe([this, alive, absolute](Interface&) {
    // erase returns 0 for a resource that came from the cache, so trimming follows only a
    // download. It waits for the request to finish, which keeps the file in place between its
    // arrival and its loading.
    if (!alive.expired() && downloading_.erase(absolute) > 0) TrimTemporaryResources();
  });
  if (IsCachedUpToDate(path, resourceVersion)) {
    const std::string data = DataFile(path);
    Log::InfoFormat("Will load resource '{0}' from local cache under path '{1}'.", url, Absolute(data));
    // Marked before loading, so the file already counts as recently used while it is being read.
    MarkAccessed(Absolute(data));
    AssetsResourcesLoader::LoadResourceFromFile(request, data, TargetDirectory::PersistentDataPath);
  } else {
    Log::InfoFormat("Will download resource '{0}' from remote server.", url);
    // Inserted after the subscription above and before the start, because a request that finishes
    // inside the next call must find its entry to remove.
    downloading_.insert(absolute);
    AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(request, path, url, resourceVersion, Timeout());
    // A request that finished inside the call has no transfer left to cancel when the service
    // stops.
    if (!request->IsDone()) Track(request->FileDownloadRequest());
  }
  return request;
}

std::shared_ptr<ITextureRequest> AssetsService::LoadTemporaryTexture(const std::string& url,
                                                                     std::uint32_t resourceVersion,
                                                                     TextureRequestCallback ended,
                                                                     TextureRequestCallback progressUpdated) {
  // The request type chosen here decides how LoadResourceFromFile treats the file: a
  // TextureRequest is decoded, a BundleRequest is loaded over several frames.
  return LoadTemporary<TextureRequest, ITextureRequest>(url, resourceVersion, std::move(ended), std::move(progressUpdated));
}

std::shared_ptr<IBundleRequest> AssetsService::LoadTemporaryBundle(const std::string& url, std::uint32_t resourceVersion,
                                                                   BundleRequestCallback ended,
                                                                   BundleRequestCallback progressUpdated) {
  // The bundle can still be loading when this returns, and after a download its path stays in
  // downloading_ until the request finishes.
  return LoadTemporary<BundleRequest, IBundleRequest>(url, resourceVersion, std::move(ended), std::move(progressUpdated));
}

}  // namespace Pellago::Assets
