// BundleRequest: the service's request that loads an engine asset bundle (see
// asset_request.h).
//
// Main thread only.
#pragma once

#include <memory>

#include "framework/assets/asset_request.h"
#include "framework/assets/i_bundle_request.h"

namespace Pellago::Assets {

class BundleRequest : public AssetRequest, public IBundleRequest {
 public:
  static std::shared_ptr<BundleRequest> Create() { return std::shared_ptr<BundleRequest>(new BundleRequest()); }

  std::shared_ptr<engine::AssetBundle> Bundle() const override { return bundle_; }
  void SetBundle(std::shared_ptr<engine::AssetBundle> bundle) { bundle_ = std::move(bundle); }

 protected:
  void OnProgressUpdated() override { ProgressUpdated.Raise(*this); }
  void OnFinished() override { Finished.Raise(*this); }

 private:
  BundleRequest() = default;
  std::shared_ptr<engine::AssetBundle> bundle_;
};

}  // namespace Pellago::Assets
