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
  if (fileDownloadRequest_) fileDownloadRequest_->CancelDownload();
  isSuccessful_ = false;
  error_ = std::string(GetMessage(AssetsRequestStatusCode::ClientClosedRequest));
  statusCode_ = static_cast<int>(AssetsRequestStatusCode::ClientClosedRequest);
  SetProgress(1.0f);
  isDone_ = true;
  state_ = AssetRequestState::Idle;
  // The caller still hears that its request ended; the download's own report comes later
  // and finds the request done.
  OnFinished();
}

}  // namespace Pellago::Assets
