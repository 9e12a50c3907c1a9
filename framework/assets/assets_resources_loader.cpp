/*
 * Fills requests from files: a texture is decoded within the call, a bundle is followed by a frame
 * routine, and a remote resource is downloaded first and then handed to LoadResourceFromFile. The
 * running bundle loads sit in one static list shared by the routine, IsLoading and
 * InterruptBundleLoads. A request can be finished from elsewhere while a download or load is under
 * way, so the callbacks check IsDone before changing it. Result, error and status code are set
 * before Finish, so that code reacting to the finish finds them in place.
 */
#include "framework/assets/assets_resources_loader.h"

#include <algorithm>
#include <filesystem>
#include <typeinfo>
#include <vector>

#include "base/text.h"
#include "base/type_registry.h"
#include "framework/assets/asset_file_download_request.h"
#include "framework/assets/assets_paths.h"
#include "framework/core/exceptions.h"
#include "framework/core/services/core.h"
#include "framework/core/tolvane_host_service.h"
#include "framework/core/vessen_application.h"
#include "framework/logging/log.h"
#include "platform/engine/asset_bundle.h"
#include "platform/engine/graphics/image_conversion.h"

namespace Pellago::Assets {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBundleError =
    "Requested asset bundle cannot be loaded. Make sure it has not been loaded already.";
constexpr std::string_view kTextureError = "Requested texture cannot be loaded. Make sure it is encoded as jpg or png.";
constexpr std::string_view kBundleInterrupted = "The asset bundle load was stopped because the framework is stopping.";

// One bundle load in flight. The request is held weakly, so the load does not keep a request alive
// that its caller has dropped; `path` is what IsLoading compares.
struct RunningBundleLoad {
  std::weak_ptr<BundleRequest> request;
  std::shared_ptr<engine::AssetBundleCreateRequest> load;
  std::string path;
  bool interrupted = false;
};

std::vector<std::shared_ptr<RunningBundleLoad>>& RunningBundleLoads() {
  static std::vector<std::shared_ptr<RunningBundleLoad>> loads;
  return loads;
}

void Forget(const std::shared_ptr<RunningBundleLoad>& running) {
  auto& loads = RunningBundleLoads();
  // Erasing an entry that is no longer listed does nothing, which happens when
  // InterruptBundleLoads has already cleared the list.
  loads.erase(std::remove(loads.begin(), loads.end(), running), loads.end());
}

// Ends an interrupted load: the engine's load registers nothing, a bundle it already made is
// unloaded, and the request ends without one.
void Interrupt(const std::shared_ptr<RunningBundleLoad>& running) {
  if (running->interrupted) return;
  // Set before the rest, so that a second call for the same load, from the routine or from
  // InterruptBundleLoads, returns at once.
  running->interrupted = true;
  running->load->Abandon();
  if (std::shared_ptr<engine::AssetBundle> partial = running->load->assetBundle()) partial->Unload(true);
  // A request that is gone or already finished keeps its outcome; only the engine's load is ended
  // then.
  if (std::shared_ptr<BundleRequest> request = running->request.lock(); request && !request->IsDone()) {
    request->SetBundle(nullptr);
    request->SetProgress(0.0f);
    request->SetError(std::string(kBundleInterrupted));
    request->SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
    request->Finish(false);
  }
}

// `running` is taken by value because the coroutine keeps its parameters across frames; a
// reference would dangle once the caller's variable is gone.
engine::Routine LoadBundle(std::shared_ptr<RunningBundleLoad> running) {
  while (!running->interrupted && !running->load->isDone()) {
    if (Core::IsDeinitializing()) {
      Interrupt(running);
      break;
    }
    // The lock lasts for this statement only. Holding it across co_await would keep a dropped
    // request alive until the load ends.
    if (std::shared_ptr<BundleRequest> request = running->request.lock()) request->SetProgress(running->load->progress());
    co_await engine::NextFrame{};
  }
  // Removed before Finish, so that code run by the finish no longer sees this path as loading and
  // may delete the file.
  Forget(running);
  if (running->interrupted) co_return;
  std::shared_ptr<BundleRequest> request = running->request.lock();
  std::shared_ptr<engine::AssetBundle> bundle = running->load->assetBundle();
  if (!request) {
    if (bundle) bundle->Unload(true);  // nobody wants it any more
    co_return;
  }
  request->SetBundle(bundle);
  if (!bundle) {
    request->SetError(std::string(kBundleError));
    request->SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
  }
  // No success code is set here. The request finishes successfully only if its code is already
  // Success, which the branch above replaces when there is no bundle.
  request->Finish(request->StatusCode() == static_cast<int>(AssetsRequestStatusCode::Success));
}

// The file to read for a request: its download's destination when it came from one.
std::string SourcePath(const AssetRequest& request, const std::string& relativePath,
                       Utility::TargetDirectory targetDirectory) {
  // A successful download overrides both `relativePath` and `targetDirectory`, because its
  // destination is already the complete path.
  if (std::shared_ptr<IAssetFileDownloadRequest> download = request.FileDownloadRequest();
      download && download->IsSuccessful()) {
    return download->DestinationPath();
  }
  if (targetDirectory == Utility::TargetDirectory::StreamingAssets) {
    // The host engine keeps the installed package's files unpacked in its streaming-assets
    // folder; bundles are read from there.
    return (fs::path(Vessen::Application::StreamingAssetsPath()) / relativePath).string();
  }
  return Utility::FileUtility::GetGlobalPathToFile(relativePath, targetDirectory);
}

void LoadTexture(TextureRequest& request, const std::string& relativePath, Utility::TargetDirectory targetDirectory) {
  std::vector<std::uint8_t> bytes;
  std::string shownPath = relativePath;
  try {
    if (std::shared_ptr<IAssetFileDownloadRequest> download = request.FileDownloadRequest();
        download && download->IsSuccessful()) {
      shownPath = download->DestinationPath();
      std::error_code ec;
      // The size is looked up before reading, so an oversized file does not enter memory. A failed
      // lookup leaves `bytes` empty, which ends in the failure branch below.
      const std::uintmax_t size = fs::file_size(shownPath, ec);
      if (!ec && size <= AssetsResourcesLoader::MaxTextureFileBytes) {
        bytes = Utility::FileUtility::ReadBinaryFile(shownPath, Utility::TargetDirectory::Global);
      }
    } else {
      // Packaged files skip this lookup; their size is checked after the read, just before
      // decoding.
      if (targetDirectory != Utility::TargetDirectory::StreamingAssets) {
        std::error_code ec;
        const std::uintmax_t size =
            fs::file_size(Utility::FileUtility::GetGlobalPathToFile(relativePath, targetDirectory), ec);
        // Thrown only to reach the catch below, so an unreadable size ends like an unreadable
        // file.
        if (ec || size > AssetsResourcesLoader::MaxTextureFileBytes) throw Utility::IOException("unreadable");
      }
      bytes = Utility::FileUtility::ReadBinaryFile(relativePath, targetDirectory);
    }
  } catch (const Utility::IOException&) {
    bytes.clear();
  }
  auto texture = std::make_shared<engine::Texture2D>(1, 1);
  std::string decodeError;
  // The conditions run in order, so the decoder sees only non-empty data of at most 134217728
  // bytes.
  if (bytes.empty() || bytes.size() > AssetsResourcesLoader::MaxTextureFileBytes ||
      !engine::ImageConversion::LoadImage(*texture, bytes, decodeError)) {
    request.SetError(std::string(kTextureError));
    request.SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
    request.Finish(false);
    return;
  }
  request.SetLoadedTexture(std::move(texture));
  Log::InfoFormat("Loaded Texture from path {0}.", shownPath);
  request.SetStatusCode(AssetsRequestStatusCode::Success);
  request.Finish(true);
}

std::string TypeNameOf(const AssetRequest& request) {
  // typeid on the reference gives the request's dynamic type. A type missing from the registry
  // falls back to the compiler's own spelling of the name.
  if (const base::ClassInfo* type = base::TypeRegistry::Instance().FindClass(std::type_index(typeid(request)))) {
    return type->FullName();
  }
  return typeid(request).name();
}

}  // namespace

void AssetsResourcesLoader::LoadResourceFromFile(const std::shared_ptr<AssetRequest>& request,
                                                 const std::string& relativePath,
                                                 Utility::TargetDirectory targetDirectory) {
  // Keeps a request that was cancelled earlier from being started again.
  if (request->IsDone()) return;
  request->SetState(AssetRequestState::Loading);
  if (auto bundleRequest = std::dynamic_pointer_cast<BundleRequest>(request)) {
    std::shared_ptr<ITolvaneHostService> host = Core::TolvaneHost();
    // The routine runs on the host service. Without one the load would not be followed and the
    // caller would wait for good, so the request fails now.
    if (!host || !host->IsInitialized()) {
      bundleRequest->SetError(std::string(kBundleError));
      bundleRequest->SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
      bundleRequest->Finish(false);
      return;
    }
    auto running = std::make_shared<RunningBundleLoad>();
    running->request = bundleRequest;
    running->path = SourcePath(*request, relativePath, targetDirectory);
    running->load = engine::AssetBundle::LoadFromFileAsync(running->path);
    // Listed before the routine starts: if the routine ran to its end inside StartRoutine, an
    // entry added afterwards would stay in the list.
    RunningBundleLoads().push_back(running);
    host->StartRoutine(LoadBundle(running));
    return;
  }
  if (auto textureRequest = std::dynamic_pointer_cast<TextureRequest>(request)) {
    LoadTexture(*textureRequest, relativePath, targetDirectory);
    return;
  }
  // Takes back the Loading state set above, since no load was started for this type.
  request->SetState(AssetRequestState::Idle);
  Exceptions::Throw(ArgumentException("Unsupported AssetRequest type: " + TypeNameOf(*request) + "."));
}

void AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request,
                                                              const std::string& relativeSavePath,
                                                              const std::string& url, std::uint32_t version,
                                                              int timeout) {
  // The empty lookup tells StartDownload that no variant is registered for this download.
  StartDownload(request, relativeSavePath, url, version, timeout, {});
}

void AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request,
                                                              const AssetsServerConfig& serverConfig,
                                                              AssetsResource& resource, AssetsResourceVariant& variant,
                                                              int timeout, VariantLookup findVariant) {
  std::optional<std::string> cachePath = ResourceCachePath(resource.identifier, variant.identifier);
  if (!cachePath) {
    request->SetError(std::string(GetMessage(AssetsRequestStatusCode::BadWebRequest)));
    request->SetStatusCode(AssetsRequestStatusCode::BadWebRequest);
    request->Finish(false);
    return;
  }
  // CombineUri throws for an empty server address. That happens before the variant is registered,
  // so the variant does not stay marked as downloading.
  const std::string url = CombineUri(serverConfig.url, variant.serverRelativePath);
  if (!findVariant) findVariant = [&variant] { return &variant; };
  variant.DownloadRequest = request;
  StartDownload(request, *cachePath, url, variant.requiredVersion, timeout, std::move(findVariant));
}

void AssetsResourcesLoader::StartDownload(const std::shared_ptr<AssetRequest>& request,
                                          const std::string& relativeSavePath, const std::string& url,
                                          std::uint32_t version, int timeout, VariantLookup registeredVariant) {
  request->SetState(AssetRequestState::Downloading);
  auto download = std::make_shared<AssetFileDownloadRequest>(url, relativeSavePath, version, timeout);
  // Attached before the start, because SourcePath and LoadTexture ask the request for its download
  // once the file has arrived.
  request->SetFileDownloadRequest(download);
  auto clearRegistration = [registeredVariant, raw = request.get()] {
    if (!registeredVariant) return;
    AssetsResourceVariant* variant = registeredVariant();
    // `raw` is only compared, not dereferenced. The slot is cleared only while it still holds this
    // request, so a newer registration survives a late callback.
    if (variant != nullptr && variant->DownloadRequest.get() == raw) variant->DownloadRequest.reset();
  };
  // Progress uses a weak pointer, while the two end callbacks hold the request strongly and keep
  // it alive until the download ends, even if the caller lets go.
  std::weak_ptr<AssetRequest> weak = request;
  download->StartDownload(
      [weak](float progress) {
        if (auto r = weak.lock(); r && !r->IsDone()) r->SetProgress(progress);
      },
      [request, clearRegistration, relativeSavePath](std::shared_ptr<IAssetFileDownloadRequest> finished) {
        // Cleared before the load, so the variant already counts as free when the request finishes
        // and its callback runs.
        clearRegistration();
        if (request->IsDone()) return;  // cancelled meanwhile
        LoadResourceFromFile(request, finished->DownloadedFileLocation(), Utility::TargetDirectory::PersistentDataPath);
      },
      [request, clearRegistration](std::shared_ptr<IAssetFileDownloadRequest> failed) {
        clearRegistration();
        if (request->IsDone()) return;
        request->SetError(failed->Error());
        request->SetStatusCode(failed->StatusCode());
        request->SetState(AssetRequestState::Idle);
        request->Finish(false);
      });
}

void AssetsResourcesLoader::InterruptBundleLoads() {
  // Iterates over a copy, because finishing a request can run code that changes the list and would
  // invalidate the iterators.
  std::vector<std::shared_ptr<RunningBundleLoad>> loads = RunningBundleLoads();
  for (const auto& running : loads) Interrupt(running);
  RunningBundleLoads().clear();
}

bool AssetsResourcesLoader::IsLoading(const std::string& absolutePath) {
  const auto& loads = RunningBundleLoads();
  // This is a plain text comparison, so the caller must spell the path, extension included, as
  // SourcePath built it.
  return std::any_of(loads.begin(), loads.end(), [&](const auto& r) { return r->path == absolutePath; });
}

}  // namespace Pellago::Assets
