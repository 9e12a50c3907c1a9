// Graphics: the engine's immediate drawing calls, recorded frame by frame.
//
// DrawMeshInstanced draws one mesh with one material at up to kMaxInstancesPerDraw
// matrices in one call, the way a GPU draws a batch of instances. Nothing is drawn on a
// screen here: each call is recorded, with its matrices copied, in the list of the frame it
// was made in, so that tests, the host program and a renderer can count and inspect what
// each frame drew. A call made between frames belongs to the frame that runs next.
//
// LastFrameDraws() is what the most recently completed frame drew (empty before the first
// frame and after a frame that drew nothing); CurrentFrameDraws() is what the frame that is
// running (or runs next) has drawn so far. A list and the spans it hands out stay valid until
// the second frame after its own starts to draw; copy what must live longer.
//
// Recording allocates only while a frame draws more than any frame before it: the two
// lists keep their storage, so a scene that draws the same every frame allocates nothing.
//
// Main thread only; every call needs a live engine (std::logic_error otherwise).
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "platform/engine/graphics/material.h"
#include "platform/engine/graphics/mesh.h"
#include "platform/engine/matrix4x4.h"

namespace engine {

// One recorded instanced draw: its mesh, sub-mesh and material, and where its instance
// matrices sit in the list's matrix block.
struct InstancedDraw {
  std::shared_ptr<Mesh> mesh;
  int submeshIndex = 0;
  std::shared_ptr<Material> material;
  std::size_t firstInstance = 0;
  int instanceCount = 0;
};

// The instanced draws of one frame, in call order. The matrices of all draws sit in one
// block, in call order, so a renderer can upload them at once.
class InstancedDrawList {
 public:
  // The frame these draws belong to: the value of Time::frameCount while it ran.
  int frame() const { return frame_; }
  std::span<const InstancedDraw> draws() const { return draws_; }
  int drawCount() const { return static_cast<int>(draws_.size()); }
  std::size_t instanceCount() const { return matrices_.size(); }
  // Every instance matrix of the frame, draw after draw.
  std::span<const Matrix4x4> matrices() const { return matrices_; }
  // The instance matrices of one draw of this list.
  std::span<const Matrix4x4> Matrices(const InstancedDraw& draw) const {
    return std::span<const Matrix4x4>(matrices_).subspan(draw.firstInstance, static_cast<std::size_t>(draw.instanceCount));
  }

  // Empties the list for `frame`, keeping its storage.
  void Reset(int frame);
  void Add(const std::shared_ptr<Mesh>& mesh, int submeshIndex, const std::shared_ptr<Material>& material,
           std::span<const Matrix4x4> matrices);

 private:
  int frame_ = -1;
  std::vector<InstancedDraw> draws_;
  std::vector<Matrix4x4> matrices_;
};

class Graphics {
 public:
  Graphics() = delete;

  // The most instances one draw takes.
  static constexpr int kMaxInstancesPerDraw = 1023;

  // Records one draw of `mesh`'s sub-mesh `submeshIndex` with `material` at each matrix.
  // No matrices draw nothing and record nothing. Throws std::invalid_argument for a null
  // mesh or material, and std::out_of_range for more than kMaxInstancesPerDraw matrices or
  // a sub-mesh the mesh does not have (a mesh here is one sub-mesh, index 0).
  static void DrawMeshInstanced(const std::shared_ptr<Mesh>& mesh, int submeshIndex,
                                const std::shared_ptr<Material>& material, std::span<const Matrix4x4> matrices);
  // The first `count` matrices of `matrices`; a negative count is refused (std::out_of_range).
  static void DrawMeshInstanced(const std::shared_ptr<Mesh>& mesh, int submeshIndex,
                                const std::shared_ptr<Material>& material, const Matrix4x4* matrices, int count);

  static const InstancedDrawList& LastFrameDraws();
  static const InstancedDrawList& CurrentFrameDraws();
};

}  // namespace engine
