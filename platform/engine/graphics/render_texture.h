// RenderTexture: a render target, the texture that drawing code (texture processing)
// writes into.
//
// The size is fixed at construction; a renderer that needs another size creates another
// render texture. Pixels are stored bottom row first (see texture.h) and can be read like
// any texture's and encoded as PNG. Create()/Release() keep the created state that callers
// of a GPU engine check; the pixels exist either way. Main thread only.
#pragma once

#include <span>

#include "platform/engine/graphics/texture.h"

namespace engine {

class RenderTexture : public Texture {
 public:
  // A width × height target of transparent black pixels; throws std::invalid_argument for a
  // size out of range.
  RenderTexture(int width, int height);

  bool Create() { created_ = true; return true; }
  void Release() { created_ = false; }
  bool IsCreated() const { return created_; }

  // Write access for renderers. Taking the span counts as a change of content: a renderer
  // takes it once per drawing pass, after which it may write freely until the pass ends.
  std::span<Color32> BeginWrite() { return MutablePixels(); }

 private:
  bool created_ = false;
};

}  // namespace engine
