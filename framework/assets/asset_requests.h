// The request objects that asset callers hold.
//
// IAssetFileDownloadRequest is one file download into the assets cache (made by the assets
// service; see asset_file_download_request.h). IAssetRequest is a caller's request to get
// a resource into memory: it may download first (State Downloading, FileDownloadRequest set),
// then loads (Loading), and ends once (IsDone, never reset) with a status code from
// AssetsRequestStatusCode and an error text. ITextureRequest and IBundleRequest add the
// loaded object and the events Finished (once, when the request ends) and ProgressUpdated
// (whenever Progress is set).
//
//   auto request = assets->LoadTexture(resource, [](std::shared_ptr<ITextureRequest> r) {
//     if (r->IsSuccessful()) Show(r->LoadedTexture());
//   });
//
// Requests are shared: the service, a running download and the caller each hold one.
//
// Threads: main thread only. Download progress and completion reach requests on the main
// thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/event.h"

namespace engine {
class AssetBundle;
class Texture2D;
}  // namespace engine

namespace Pellago::Assets {

enum class AssetRequestState { Idle = 0, Downloading = 1, Loading = 2 };

class IAssetFileDownloadRequest;
using ProgressCallback = std::function<void(float)>;
using DownloadRequestCallback = std::function<void(std::shared_ptr<IAssetFileDownloadRequest>)>;

// One download of a file into the assets cache, with the file's version.
class IAssetFileDownloadRequest {
 public:
  virtual ~IAssetFileDownloadRequest() = default;

  virtual bool IsDone() const = 0;
  virtual bool IsSuccessful() const = 0;
  // An AssetsRequestStatusCode value.
  virtual int StatusCode() const = 0;
  // The downloader's error text; empty after a success.
  virtual std::string Error() const = 0;
  // Where the file is saved: the absolute path, before any extension is appended.
  virtual std::string DestinationPath() const = 0;
  virtual std::string FileUrl() const = 0;
  // The final file's path relative to the persistent data folder (with its extension).
  virtual std::string DownloadedFileLocation() const = 0;

  // Starts the download once; the callbacks (each may be empty) arrive on the main thread:
  // progress 0..1 while it runs, then exactly one of succeeded and failed.
  virtual void StartDownload(ProgressCallback progressChangedTo = {}, DownloadRequestCallback succeeded = {},
                             DownloadRequestCallback failed = {}) = 0;
  virtual void CancelDownload() = 0;
  // Marks the request done without downloading (for files already in the cache).
  virtual void Finalize(bool success) = 0;
};

// A caller's request for a resource.
class IAssetRequest {
 public:
  virtual ~IAssetRequest() = default;

  // The download while the request is downloading (or the one it came from), else null.
  virtual std::shared_ptr<IAssetFileDownloadRequest> FileDownloadRequest() const = 0;
  virtual AssetRequestState State() const = 0;
  virtual bool IsDone() const = 0;
  virtual bool IsSuccessful() const = 0;
  virtual std::string Error() const = 0;
  // An AssetsRequestStatusCode value.
  virtual int StatusCode() const = 0;
  virtual float Progress() const = 0;

  // Ends the request once: sets its outcome, Progress 1, IsDone, State Idle, then raises
  // Finished.
  virtual void Finish(bool success) = 0;
  // Only while downloading: cancels the download and ends the request with 499.
  virtual void CancelDownload() = 0;
};

class ITextureRequest : public virtual IAssetRequest {
 public:
  virtual std::shared_ptr<engine::Texture2D> LoadedTexture() const = 0;
  base::Event<ITextureRequest&> Finished;
  base::Event<ITextureRequest&> ProgressUpdated;
};

class IBundleRequest : public virtual IAssetRequest {
 public:
  virtual std::shared_ptr<engine::AssetBundle> Bundle() const = 0;
  base::Event<IBundleRequest&> Finished;
  base::Event<IBundleRequest&> ProgressUpdated;
};

using TextureRequestCallback = std::function<void(std::shared_ptr<ITextureRequest>)>;
using BundleRequestCallback = std::function<void(std::shared_ptr<IBundleRequest>)>;

}  // namespace Pellago::Assets
