/*
 * Runs one download into the persistent data folder and turns the finished transfer into a cache
 * entry. StartDownload subscribes to the inner download, whose outcome reaches OnSucceeded or
 * OnFailed. Both settle the files first, then record the result through Finalize, and call the
 * caller back through Report last, so a callback sees the final state. The started and done flags
 * keep a request from running twice.
 */
#include "framework/assets/asset_file_download_request.h"

#include <filesystem>

#include "framework/assets/asset_metadata.h"
#include "framework/assets/assets_paths.h"
#include "framework/assets/assets_status_codes.h"
#include "framework/core/vessen_application.h"
#include "framework/logging/log.h"

namespace Pellago::Assets {

namespace fs = std::filesystem;

// The inner download is declared first in the class, so it copies path before relativeSavePath
// moves from it. downloadedFileLocation_ is declared later still and can start from the finished
// member.
AssetFileDownloadRequest::AssetFileDownloadRequest(std::string url, std::string path, std::uint32_t fileVersion,
                                                   int timeout)
    : FileDownloadRequest(std::make_shared<Assets::FileDownloadRequest>(
          std::move(url), path, Utility::TargetDirectory::PersistentDataPath, timeout)),
      relativeSavePath(std::move(path)),
      version(fileVersion),
      downloadedFileLocation_(relativeSavePath) {
  FileDownloadRequest->DispatchEventsInMainThread = true;
  FileDownloadRequest->OverwriteIfExists = true;
}

// Follows downloadedFileLocation_, so the answer changes once OnSucceeded has added an extension.
std::string AssetFileDownloadRequest::DestinationPath() const {
  return Utility::FileUtility::GetGlobalPathToFile(downloadedFileLocation_,
                                                   Utility::TargetDirectory::PersistentDataPath);
}

// The request must already be owned by a shared_ptr, or shared_from_this throws. A refused second
// call only logs; its callbacks are dropped uncalled.
void AssetFileDownloadRequest::StartDownload(ProgressCallback progressChangedTo, DownloadRequestCallback succeeded,
                                             DownloadRequestCallback failed) {
  if (isDone_) {
    Log::Error("The download process has already been finalized.");
    return;
  }
  if (started_) {
    Log::Error("The download process has already been started");
    return;
  }
  started_ = true;
  progressChangedTo_ = std::move(progressChangedTo);
  succeeded_ = std::move(succeeded);
  failed_ = std::move(failed);

  // The file this replaces stops counting as cached before any byte of the new one arrives.
  std::error_code ec;
  // The error code is ignored on purpose: a first download has no sidecar to remove.
  fs::remove(FileDownloadRequest->destinationPath + std::string(AssetMetadata::MetaFileExtension), ec);

  // This subscription is not removed when the download ends, so it holds the request weakly; a
  // strong pointer would keep the two alive through each other.
  std::weak_ptr<AssetFileDownloadRequest> weak = weak_from_this();
  FileDownloadRequest->DownloadProgressChangedTo.Subscribe([weak](float progress) {
    if (auto self = weak.lock(); self && self->progressChangedTo_) self->progressChangedTo_(progress);
  });
  // The download holds this request until it has reported, so a caller may drop it.
  std::shared_ptr<AssetFileDownloadRequest> self = shared_from_this();
  FileDownloadRequest->Succeded.Subscribe(this, [self](Assets::FileDownloadRequest&) { self->OnSucceeded(); });
  FileDownloadRequest->Failed.Subscribe(this, [self](Assets::FileDownloadRequest&) { self->OnFailed(); });
  // The raw pointer serves only as the subscription key, so this handler, which stays subscribed,
  // does not keep the request alive.
  FileDownloadRequest->Executed.Subscribe(this, [owner = this](Assets::FileDownloadRequest& download) {
    // Breaks the cycle between this request and its download once the outcome is known.
    download.Succeded.UnsubscribeAll(owner);
    download.Failed.UnsubscribeAll(owner);
  });
  // Started after all subscriptions are in place, so no outcome can be missed.
  FileDownloadRequest->StartDownload();
  downloadStarted.Raise();
}

// Leaves this request's own flags alone; they change when an outcome is finalized.
void AssetFileDownloadRequest::CancelDownload() { FileDownloadRequest->CancelDownload(); }

void AssetFileDownloadRequest::Finalize(bool success) {
  isDone_ = true;
  isSuccessful_ = success;
  statusCode_ = static_cast<int>(success ? AssetsRequestStatusCode::Success
                                         : AnalyzeFileDownloaderStatusCode(FileDownloadRequest->StatusCode()));
}

// For "Temp/intro_123" served as image/png, the file becomes "Temp/intro_123.png" while its
// sidecar is "Temp/intro_123.meta", without the extension. A type outside the table keeps the
// plain name.
void AssetFileDownloadRequest::OnSucceeded() {
  const std::string path = FileDownloadRequest->destinationPath;
  const std::string contentType = FileDownloadRequest->Response().Header("Content-Type").value_or("");
  const std::string extension = AssetMetadata::ExtensionForContentType(contentType);
  std::error_code ec;
  if (!extension.empty()) {
    fs::rename(path, path + extension, ec);
    if (!ec) downloadedFileLocation_ = relativeSavePath + extension;
  }
  AssetMetadata metadata{version, contentType, extension};
  // A failed rename leaves ec set and stops the test here, so no sidecar is written for a file
  // that is not in place.
  if (ec || !fs::is_regular_file(path + extension, ec) || !metadata.Write(path)) {
    Log::ErrorFormat("Could not create meta file for asset '{0}' in version '{1}'. The file might be corrupted.",
                     relativeSavePath, version);
    // The file may be under either name, depending on how far the steps above got, so both are
    // cleaned up.
    DeleteWithMetaAndEmptyParents(path + extension, Vessen::Application::PersistentDataPath());
    DeleteWithMetaAndEmptyParents(path, Vessen::Application::PersistentDataPath());
    downloadedFileLocation_ = relativeSavePath;
    Finalize(false);
    // Must follow Finalize, which derives the code from the transfer, and the transfer itself
    // succeeded.
    statusCode_ = static_cast<int>(AssetsRequestStatusCode::ResourceSaveFailed);
    Report(false);
    return;
  }
  Finalize(true);
  Report(true);
}

void AssetFileDownloadRequest::OnFailed() {
  DeleteWithMetaAndEmptyParents(FileDownloadRequest->destinationPath, Vessen::Application::PersistentDataPath());
  Finalize(false);
  Report(false);
}

void AssetFileDownloadRequest::Report(bool success) {
  // The callbacks often hold whoever holds this request: dropping them after the one call
  // they get leaves no cycle behind.
  DownloadRequestCallback callback = std::move(success ? succeeded_ : failed_);
  progressChangedTo_ = nullptr;
  succeeded_ = nullptr;
  failed_ = nullptr;
  if (callback) callback(shared_from_this());
}

}  // namespace Pellago::Assets
