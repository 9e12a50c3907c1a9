// ITextureRequest: a request that loads a texture.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>

#include "base/event.h"
#include "framework/assets/i_asset_request.h"

namespace engine {
class Texture2D;
}  // namespace engine

namespace Pellago::Assets {

class ITextureRequest : public virtual IAssetRequest {
 public:
  virtual std::shared_ptr<engine::Texture2D> LoadedTexture() const = 0;
  base::Event<ITextureRequest&> Finished;
  base::Event<ITextureRequest&> ProgressUpdated;
};

using TextureRequestCallback = std::function<void(std::shared_ptr<ITextureRequest>)>;

}  // namespace Pellago::Assets
