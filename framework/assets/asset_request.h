// AssetRequest, TextureRequest and BundleRequest: the requests the assets service hands out.
//
// A request goes Idle -> Downloading (when the file must be fetched) -> Loading -> Idle with
// IsDone, or Idle -> Loading -> Idle when the file was local, and ends once: Finish raises
// Finished exactly once, and a request that is done ignores later outcomes (a download that
// reports after the request was cancelled changes nothing).
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "framework/assets/i_asset_request.h"
#include "framework/assets/assets_status_codes.h"

namespace Pellago::Assets {

class AssetRequest : public virtual IAssetRequest, public std::enable_shared_from_this<AssetRequest> {
 public:
  // A request that only downloads (DownloadResource); loads use the subclasses.
  static std::shared_ptr<AssetRequest> Create() { return std::shared_ptr<AssetRequest>(new AssetRequest()); }
  ~AssetRequest() override = default;

  std::shared_ptr<IAssetFileDownloadRequest> FileDownloadRequest() const override { return fileDownloadRequest_; }
  AssetRequestState State() const override { return state_; }
  bool IsDone() const override { return isDone_; }
  bool IsSuccessful() const override { return isSuccessful_; }
  std::string Error() const override { return error_; }
  int StatusCode() const override { return statusCode_; }
  float Progress() const override { return progress_; }

  void SetFileDownloadRequest(std::shared_ptr<IAssetFileDownloadRequest> request) {
    fileDownloadRequest_ = std::move(request);
  }
  void SetState(AssetRequestState state) { state_ = state; }
  void SetError(std::string error) { error_ = std::move(error); }
  void SetStatusCode(int statusCode) { statusCode_ = statusCode; }
  void SetStatusCode(AssetsRequestStatusCode statusCode) { statusCode_ = static_cast<int>(statusCode); }
  // Raises ProgressUpdated (texture and bundle requests).
  void SetProgress(float progress);

  void Finish(bool success) override;
  void CancelDownload() override;

 protected:
  AssetRequest() = default;
  virtual void OnProgressUpdated() {}
  virtual void OnFinished() {}

 private:
  std::shared_ptr<IAssetFileDownloadRequest> fileDownloadRequest_;
  AssetRequestState state_ = AssetRequestState::Idle;
  bool isDone_ = false;
  bool isSuccessful_ = false;
  std::string error_;
  int statusCode_ = 0;
  float progress_ = 0.0f;
};

}  // namespace Pellago::Assets

// The loading requests build on AssetRequest; including this header brings them too.
#include "framework/assets/bundle_request.h"
#include "framework/assets/texture_request.h"
