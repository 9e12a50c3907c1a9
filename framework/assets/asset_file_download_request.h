// AssetFileDownloadRequest: a download into the assets cache with the file's version and type.
//
//   auto request = std::make_shared<AssetFileDownloadRequest>(url, "Temp/intro_123", 1, 60000);
//   request->StartDownload(onProgress, onStored, onFailed);
//
// On success the file gets the extension its content type calls for ("image/jpeg" ->
// ".jpg") and its ".meta" sidecar (AssetMetadata). The order keeps the cache crash-safe: the
// old sidecar of the path is deleted before the download starts, the file reaches its name
// only complete, takes its extension, and only then is the new sidecar written (atomically).
// A sidecar therefore always describes a complete file, whenever the process dies. On failure
// the partial file, its sidecar and the folders that became empty are deleted.
//
// Callbacks and events arrive on the main thread. A request is used once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/event.h"
#include "framework/assets/asset_requests.h"
#include "framework/assets/file_download_request.h"

namespace Pellago::Assets {

class AssetFileDownloadRequest : public IAssetFileDownloadRequest,
                                 public std::enable_shared_from_this<AssetFileDownloadRequest> {
 public:
  // `relativeSavePath` is relative to the persistent data folder.
  AssetFileDownloadRequest(std::string url, std::string relativeSavePath, std::uint32_t version, int timeout);

  const std::shared_ptr<Assets::FileDownloadRequest> FileDownloadRequest;
  const std::string relativeSavePath;
  const std::uint32_t version;

  // Raised once the download has started.
  base::Event<> downloadStarted;

  bool IsDone() const override { return isDone_; }
  bool IsSuccessful() const override { return isSuccessful_; }
  int StatusCode() const override { return statusCode_; }
  std::string Error() const override { return FileDownloadRequest->Error(); }
  // The final file (with its extension) once the download has succeeded.
  std::string DestinationPath() const override;
  std::string FileUrl() const override { return FileDownloadRequest->fileUrl; }
  std::string DownloadedFileLocation() const override { return downloadedFileLocation_; }

  void StartDownload(ProgressCallback progressChangedTo = {}, DownloadRequestCallback succeeded = {},
                     DownloadRequestCallback failed = {}) override;
  void CancelDownload() override;
  void Finalize(bool success) override;

 private:
  void OnSucceeded();
  void OnFailed();
  void Report(bool success);

  bool isDone_ = false;
  bool isSuccessful_ = false;
  bool started_ = false;
  int statusCode_ = 0;
  std::string downloadedFileLocation_;
  ProgressCallback progressChangedTo_;
  DownloadRequestCallback succeeded_;
  DownloadRequestCallback failed_;
};

}  // namespace Pellago::Assets
