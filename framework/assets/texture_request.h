// TextureRequest: the service's request that loads a texture (see asset_request.h).
//
// Main thread only.
#pragma once

#include <memory>

#include "framework/assets/asset_request.h"
#include "framework/assets/i_texture_request.h"

namespace Pellago::Assets {

// Joins the shared request code of AssetRequest to the typed events of ITextureRequest: the two
// hooks raise those events with this request as the argument.
class TextureRequest : public AssetRequest, public ITextureRequest {
 public:
  // The constructor is private, so std::make_shared could not reach it; the plain new inside this
  // member can.
  static std::shared_ptr<TextureRequest> Create() { return std::shared_ptr<TextureRequest>(new TextureRequest()); }

  std::shared_ptr<engine::Texture2D> LoadedTexture() const override { return loadedTexture_; }
  void SetLoadedTexture(std::shared_ptr<engine::Texture2D> texture) { loadedTexture_ = std::move(texture); }

 protected:
  void OnProgressUpdated() override { ProgressUpdated.Raise(*this); }
  void OnFinished() override { Finished.Raise(*this); }

 private:
  TextureRequest() = default;
  std::shared_ptr<engine::Texture2D> loadedTexture_;
};

}  // namespace Pellago::Assets
