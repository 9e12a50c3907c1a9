// TextureProcessor: renders a source texture through an ordered list of steps (resizes and
// layers, see resize_step.h and layer_step.h) into a render target.
//
// A pass starts from the source image, runs every enabled step in list order and leaves the
// result in the target. Conventions, shared with the engine's textures:
//   - rows bottom to top; texture coordinate v runs bottom to top, u left to right;
//   - pixel (x, y) of an image of size W × H is sampled at its centre, (u, v) =
//     ((x + 0.5) / W, (y + 0.5) / H), and a texture of size w × h has texel (i, j) centred
//     at texel coordinates (i + 0.5, j + 0.5);
//   - filtering is bilinear, on premultiplied colours (so transparent texels add no colour
//     fringe), for resizes and layers alike;
//   - the watermark blend is "layer over image" weighted by the layer's alpha times the
//     step's opacity; results are stored with straight alpha again.
//
// How it is fast: layers are composited by pixman with an affine transform and, for a
// partial opacity, a solid mask. A clamped layer whose border texels are all transparent
// adds nothing outside the rectangle its transform maps it to, so only that rectangle (plus
// a pixel of margin) is composited; this is exact, not an approximation. Premultiplied
// copies of layer and source textures are cached by content version, so an unchanged layer
// costs nothing to prepare on the next pass.
//
// Ownership: render targets are shared. Process creates a new target when the given one is
// null or has another size than the result and stores it in the caller's handle; the
// replaced target lives on as long as anyone else holds it (a material that shows it), and
// is never drawn into again. ReleaseResources frees caches and scratch memory only.
//
// Main thread only (like the textures it reads and writes). The shared instance serves
// everything that composes textures; tests make their own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/engine/graphics/render_texture.h"
#include "platform/engine/graphics/texture.h"
#include "platform/texproc/layer_step.h"
#include "platform/texproc/resize_step.h"
#include "platform/texproc/step.h"

namespace texproc {

class TextureProcessor {
 public:
  TextureProcessor();
  ~TextureProcessor();
  TextureProcessor(const TextureProcessor&) = delete;
  TextureProcessor& operator=(const TextureProcessor&) = delete;

  static TextureProcessor& Shared();

  // The size of the result of running `steps` on an image of size `source`; nothing when a
  // resize step gives a size a texture cannot have.
  static std::optional<ImageSize> OutputSize(ImageSize source, std::span<const Step* const> steps);

  // Renders `source` through `steps` into `target`, first creating (or replacing) the
  // target when it is null or its size differs from the result's. Returns false, logs why
  // and leaves `target` alone when the steps give an invalid size.
  bool Process(const engine::Texture& source, std::span<const Step* const> steps,
               std::shared_ptr<engine::RenderTexture>& target);
  bool Process(const engine::Texture& source, std::initializer_list<const Step*> steps,
               std::shared_ptr<engine::RenderTexture>& target) {
    return Process(source, std::span<const Step* const>(steps.begin(), steps.size()), target);
  }

  // Renders into `target`, which must already have the result's size (false otherwise).
  bool Render(const engine::Texture& source, std::span<const Step* const> steps, engine::RenderTexture& target);

  // Frees what the processor keeps between passes: with steps, the cached copies of those
  // steps' layer textures; with no steps, every cache and scratch buffer.
  void ReleaseResources(std::span<const Step* const> steps = {});

  // Bytes held in caches and scratch buffers (for tests and diagnostics).
  std::size_t CachedBytes() const;

 private:
  struct CachedImage;
  struct Pass;

  const CachedImage& Prepare(const engine::Texture& texture);
  void EvictOverBudget();

  std::unordered_map<std::uint64_t, std::unique_ptr<CachedImage>> cache_;
  std::uint64_t passCounter_ = 0;
  std::vector<std::vector<std::uint32_t>> scratch_;
};

}  // namespace texproc
