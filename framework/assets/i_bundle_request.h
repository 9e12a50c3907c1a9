// IBundleRequest: a request that loads an engine asset bundle.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>

#include "base/event.h"
#include "framework/assets/i_asset_request.h"

namespace engine {
class AssetBundle;
}  // namespace engine

namespace Pellago::Assets {

class IBundleRequest : public virtual IAssetRequest {
 public:
  virtual std::shared_ptr<engine::AssetBundle> Bundle() const = 0;
  base::Event<IBundleRequest&> Finished;
  base::Event<IBundleRequest&> ProgressUpdated;
};

using BundleRequestCallback = std::function<void(std::shared_ptr<IBundleRequest>)>;

}  // namespace Pellago::Assets
