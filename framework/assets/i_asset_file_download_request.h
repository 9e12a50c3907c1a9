// IAssetFileDownloadRequest: one download of a file into the assets cache, as callers see
// it (see asset_file_download_request.h for the one the service makes).
//
// Threads: main thread only; its callbacks arrive on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Pellago::Assets {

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

}  // namespace Pellago::Assets
