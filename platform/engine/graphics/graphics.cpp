// The per-frame draw lists live in the engine (EngineImpl::draws): one for the frame that is
// running, one for the frame before it. They are rotated lazily, on the first call of a frame,
// so the frame loop itself needs no step for them.
#include "platform/engine/graphics/graphics.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/engine/engine_internal.h"

namespace engine {

void InstancedDrawList::Reset(int frame) {
  frame_ = frame;
  draws_.clear();
  matrices_.clear();
}

void InstancedDrawList::Add(const std::shared_ptr<Mesh>& mesh, int submeshIndex,
                            const std::shared_ptr<Material>& material, std::span<const Matrix4x4> matrices) {
  draws_.push_back({mesh, submeshIndex, material, matrices_.size(), static_cast<int>(matrices.size())});
  matrices_.insert(matrices_.end(), matrices.begin(), matrices.end());
}

namespace detail {

// Brings the two lists to the frame that is running: the running frame's list becomes the
// last frame's when the frame counter has moved on by one; lists older than that are stale.
static void RotateDraws(FrameDraws& d, int frame) {
  if (d.current.frame() == frame) return;
  if (d.current.frame() == frame - 1) {
    std::swap(d.current, d.last);
  } else {
    d.last.Reset(frame - 1);
  }
  d.current.Reset(frame);
}

static FrameDraws& Draws() {
  EngineImpl& impl = RequireImpl();
  RotateDraws(impl.draws, impl.frameCount);
  return impl.draws;
}

}  // namespace detail

void Graphics::DrawMeshInstanced(const std::shared_ptr<Mesh>& mesh, int submeshIndex,
                                 const std::shared_ptr<Material>& material, std::span<const Matrix4x4> matrices) {
  if (mesh == nullptr) throw std::invalid_argument("Graphics::DrawMeshInstanced: the mesh is null");
  if (material == nullptr) throw std::invalid_argument("Graphics::DrawMeshInstanced: the material is null");
  if (submeshIndex != 0)
    throw std::out_of_range("Graphics::DrawMeshInstanced: mesh '" + mesh->name() + "' has no sub-mesh " +
                            std::to_string(submeshIndex));
  if (matrices.size() > static_cast<std::size_t>(kMaxInstancesPerDraw))
    throw std::out_of_range("Graphics::DrawMeshInstanced: " + std::to_string(matrices.size()) +
                            " instances are more than one draw takes (" + std::to_string(kMaxInstancesPerDraw) + ")");
  detail::FrameDraws& draws = detail::Draws();
  if (matrices.empty()) return;
  draws.current.Add(mesh, submeshIndex, material, matrices);
}

void Graphics::DrawMeshInstanced(const std::shared_ptr<Mesh>& mesh, int submeshIndex,
                                 const std::shared_ptr<Material>& material, const Matrix4x4* matrices, int count) {
  if (count < 0) throw std::out_of_range("Graphics::DrawMeshInstanced: the instance count is negative");
  if (count > 0 && matrices == nullptr) throw std::invalid_argument("Graphics::DrawMeshInstanced: the matrices are null");
  DrawMeshInstanced(mesh, submeshIndex, material, std::span<const Matrix4x4>(matrices, static_cast<std::size_t>(count)));
}

const InstancedDrawList& Graphics::LastFrameDraws() { return detail::Draws().last; }
const InstancedDrawList& Graphics::CurrentFrameDraws() { return detail::Draws().current; }

}  // namespace engine
