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
// a pixel of margin) is composited; this is exact, not an approximation. Resizes and clamped
// layers run through a bilinear sampler of our own that gives pixman's pixels for any
// rectangle of the result (bilinear_scale.h). From the last resize on, the target is composed
// in bands of rows (kBandRows): the resized base, then every layer that reaches the band,
// while the band is in the cache; each sampler keeps its place from band to band, so the
// pixels are those of drawing the steps one after the other. Premultiplied copies of layer
// and source textures are cached by content version, so an unchanged layer costs nothing to
// prepare on the next pass.
//
// Recomposition: each step's output depends only on its input's content version and its
// settings, so the processor remembers what it last drew into each target (the source's
// version, every step's settings and layer texture versions, where each layer landed, and
// the version the target was left at). When the same target comes back untouched with the
// same source and resize and only some layers changed, only the rectangles those layers
// covered before and cover now are drawn again: the resized base is recomputed there and
// every layer is composited clipped to them, giving exactly the pixels a full composition
// gives. Nothing changed: nothing is drawn. Anything else (another target, a target written
// by someone else, a changed source, a layer without a bounded rectangle) is drawn in full.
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
#include "platform/texproc/bilinear_scale.h"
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
  // steps' layer textures; with no steps, every cache, scratch buffer and what it remembers
  // of its targets (the next pass into each is drawn in full).
  void ReleaseResources(std::span<const Step* const> steps = {});

  // Bytes held in caches and scratch buffers (for tests and diagnostics).
  std::size_t CachedBytes() const;

  // How many rows of the target are composed together (the base, then every layer, before
  // the next rows): small enough that the band stays in the cache (64 rows of a 1024-pixel
  // target are 256 KiB), tall enough that the rows an enlargement draws from the same two
  // source rows seldom straddle two bands. Any number gives the same pixels; tests compare them.
  static constexpr int kBandRows = 64;
  void SetBandRows(int rows) { bandRows_ = rows; }

 private:
  struct CachedImage;
  struct Pass;
  struct StepRecord;
  struct Memo;

  const CachedImage& Prepare(const engine::Texture& texture);
  void EvictOverBudget();
  // The steps as the memo of a target keeps them; false when a pass into `target` can never
  // be redrawn in part (see above).
  bool Describe(const engine::Texture& source, std::span<const Step* const> steps, const engine::RenderTexture& target,
                std::vector<StepRecord>& records) const;
  // Redraws only what changed since the memo; false when the pass must be drawn in full.
  bool Recompose(const engine::Texture& source, std::span<const Step* const> steps, engine::RenderTexture& target,
                 const std::vector<StepRecord>& records, Memo& memo);
  void Remember(const engine::Texture& source, const engine::RenderTexture& target, std::vector<StepRecord> records,
                bool opaque);

  std::unordered_map<std::uint64_t, std::unique_ptr<CachedImage>> cache_;
  std::uint64_t passCounter_ = 0;
  std::vector<std::vector<std::uint32_t>> scratch_;
  std::unique_ptr<detail::BilinearScaler> scaler_;
  std::vector<detail::BilinearRows> samplers_;  // the base's and the layers' of a composition
  int bandRows_ = kBandRows;
  std::vector<Memo> memos_;  // most recently used last
};

}  // namespace texproc
