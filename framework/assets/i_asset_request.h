// IAssetRequest: a caller's request to get a resource into memory (see asset_requests.h for
// the family and asset_request.h for the implementation).
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <string>

#include "framework/assets/i_asset_file_download_request.h"

namespace Pellago::Assets {

enum class AssetRequestState { Idle = 0, Downloading = 1, Loading = 2 };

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

}  // namespace Pellago::Assets
