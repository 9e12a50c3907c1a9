#include "framework/assets/asset_request.h"

#include "framework/logging/log.h"

namespace Pellago::Assets {

void AssetRequest::SetProgress(float progress) {
  progress_ = progress;
  OnProgressUpdated();
}

void AssetRequest::Finish(bool success) {
  if (isDone_) return;
  isSuccessful_ = success;
  if (success) {
    Log::Info("Asset request has been completed.");
  } else if (error_.empty()) {
    error_ = "Unknown texture request error.";
    statusCode_ = static_cast<int>(AssetsRequestStatusCode::UnknownError);
    Log::Error("Asset request finished with an unknown error.");
  } else {
    Log::ErrorFormat("Asset request finished with an error: \"{0}\".", error_);
  }
  SetProgress(1.0f);
  isDone_ = true;
  state_ = AssetRequestState::Idle;
  OnFinished();
}

void AssetRequest::CancelDownload() {
  if (state_ != AssetRequestState::Downloading || isDone_) {
    Log::Warning("Cannot cancel request which is currently not downloading file.");
    return;
  }
  isSuccessful_ = false;
  error_ = std::string(GetMessage(AssetsRequestStatusCode::ClientClosedRequest));
  statusCode_ = static_cast<int>(AssetsRequestStatusCode::ClientClosedRequest);
  isDone_ = true;
  state_ = AssetRequestState::Idle;
  // Done before the download hears of it, so that the download's own report of the
  // cancellation finds the request ended and changes nothing.
  if (fileDownloadRequest_) fileDownloadRequest_->CancelDownload();
  SetProgress(1.0f);
  // The caller still hears that its request ended.
  OnFinished();
}

}  // namespace Pellago::Assets
