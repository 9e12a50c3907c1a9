// FrameRenderer: draws what the loaded scenes show into a picture of the screen's size.
//
// A frame is drawn in this order:
//   1. every enabled camera on an active object, by increasing depth (hierarchy order among
//      equals): it clears as its clear flags say, then draws the enabled MeshRenderers (with
//      their MeshFilter's mesh) and SkinnedMeshRenderers (their mesh at its blend-shape
//      weights) on active objects, each with its first material, and the instanced draws the
//      frame recorded (engine::Graphics), each group with instances in view as one instanced
//      draw call of those instances (instances wholly outside the view are left out);
//   2. the UI over it in screen space (world (0, 0) is the bottom-left corner, one unit one
//      pixel): images (their sprite, or a plain rectangle, tinted by their colour), texts
//      (FreeType, centred in their rectangle), sliders that have a rectangle (track, fill and
//      handle), in hierarchy order, each faded by its canvas groups; without a camera the UI
//      is drawn over black;
//   3. the picture is read back into frame(), a Texture2D (row 0 at the bottom, like every
//      engine texture) that ImageConversion::EncodeToPNG writes as a file.
// Materials show their main texture times their colour; a texture is uploaded when it is
// first drawn and again whenever its content version changes (a render target that texture
// generation recomposed), never otherwise. Lit materials (every shader whose name does not
// start with "Unlit") are shaded per vertex with the ambient light and up to kMaxLights
// lights. A closed mesh (every edge shared by two triangles running it both ways) shows only
// its outside; any other mesh is drawn from both sides, each side lit as it faces. The
// frame's size is engine::Screen's when the frame starts.
//
// Rendering is optional: Create() gives null with the reason when there is no OpenGL
// context, and nothing else in the engine depends on this class. Hook it into the frame
// loop with Engine::SetRenderStep(renderer.Step(...)), or call RenderNow() between frames.
//
// Main thread only (the GL context is current there), with a live engine while drawing.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/graphics/color.h"
#include "platform/engine/graphics/texture_2d.h"

namespace engine {
class InstancedDrawList;
}

namespace engine::render {

struct RenderSettings {
  // The font of every UI text.
  std::string fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // What lights lit materials from every side.
  Color ambientLight{0.38f, 0.38f, 0.42f, 1.0f};
  // Threads of the software rasteriser: 0 draws on the main thread; negative leaves the
  // library's choice (see RenderContext).
  int rasterThreads = -1;
};

// What the last frame cost the GPU side, for tests and benchmarks.
struct FrameStats {
  int frame = -1;               // Time::frameCount while it was drawn
  int width = 0;
  int height = 0;
  int cameras = 0;
  int drawCalls = 0;            // every draw call: meshes, instanced groups, UI batches
  int meshDrawCalls = 0;        // one per mesh renderer per camera
  int instancedDrawCalls = 0;   // one per recorded group per camera
  std::size_t instances = 0;    // instances those calls drew
  int uiDrawCalls = 0;          // UI quads are batched while their texture stays the same
  int uiElements = 0;
  std::size_t triangles = 0;    // 3D triangles drawn, instances counted
  int textureUploads = 0;       // textures sent to the GPU while drawing this frame
};

class FrameRenderer {
 public:
  static constexpr int kMaxLights = 4;

  // A renderer with its own context, or null with the reason in `error`.
  static std::unique_ptr<FrameRenderer> Create(RenderSettings settings, std::string& error);
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // Draws the scenes as the frame that ran last left them, with that frame's instanced
  // draws; call it between frames. Returns frame().
  const Texture2D& RenderNow();
  // Draws during a frame (the render step), with the instanced draws the running frame has
  // recorded.
  void RenderInFrame();
  // An engine render step that draws the frames for which `when(frame)` holds (every frame
  // when empty) and then calls `drawn` with the frame number, when given. The step refers to
  // this renderer: clear it (Engine::SetRenderStep({})) before the renderer goes.
  std::function<void()> Step(std::function<bool(int frame)> when = {}, std::function<void(int frame)> drawn = {});

  // The last picture drawn; empty (0 x 0 is not a texture: null) before the first.
  const std::shared_ptr<Texture2D>& frame() const { return frame_; }
  const FrameStats& stats() const { return stats_; }
  // The rasteriser, for reports ("llvmpipe (LLVM 15.0.6, 256 bits)").
  const std::string& rendererName() const;
  // Why texts are not drawn, when the font could not be loaded; empty otherwise.
  const std::string& fontError() const;

 private:
  struct Impl;
  explicit FrameRenderer(std::unique_ptr<Impl> impl);
  void Draw(const InstancedDrawList& draws);

  std::unique_ptr<Impl> impl_;
  std::shared_ptr<Texture2D> frame_;
  FrameStats stats_;
};

}  // namespace engine::render
