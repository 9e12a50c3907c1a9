// AssetRequest: one remote file that ads are waiting for, keyed by its address.
//
// Only the download manager touches a request, always under its request lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/crosspromo/ad_data.h"

namespace Pellago::CrossPromo {

struct AssetRequest {
  std::string remoteUrl;
  // The file's local path once it is on disk; empty before.
  std::string localUrl;
  // A creative (true) or a host page (false), as the first request for it said.
  bool isContent = false;
  // The request left the pending queue and its transfer was started (a failed transfer
  // stays marked, so the address is not fetched again in this run).
  bool isBeingDownloaded = false;
  // The ads waiting for this file, in request order; an ad may appear more than once.
  std::vector<std::shared_ptr<AdData>> elements;

  std::string ToString() const { return remoteUrl; }
};

}  // namespace Pellago::CrossPromo
