/*
 * Keeps a renderer's blend-shape weights in step with its mesh and bakes the deformed positions
 * through Mesh::Deform. The mesh is shared and can gain or lose shapes on its own, so indices are
 * checked against its current shape count and not against the stored weights. The weight list may
 * thus be shorter than the shape list, and the missing entries read as 0.
 */
#include "platform/engine/graphics/skinned_mesh_renderer.h"

#include <string>

#include "platform/engine/debug.h"

namespace engine {

void SkinnedMeshRenderer::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
  mesh_ = std::move(mesh);
  // Going from 3 shapes to 2 drops the third weight for good. Setting null drops them all, so a
  // mesh set after that starts at 0.
  weights_.resize(mesh_ != nullptr ? static_cast<std::size_t>(mesh_->blendShapeCount()) : 0, 0.0f);
}

bool SkinnedMeshRenderer::CheckIndex(int index, const char* operation) const {
  // The mesh's shapes may have changed since it was set; the weights follow them.
  const int count = mesh_ != nullptr ? mesh_->blendShapeCount() : 0;
  if (index >= 0 && index < count) return true;
  Debug::LogError(std::string(operation) + ": blend shape index " + std::to_string(index) +
                      " is out of bounds (" + std::to_string(count) + " shapes) on '" + name() + "'",
                  this);
  return false;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  if (!CheckIndex(index, "GetBlendShapeWeight")) return 0.0f;
  const auto i = static_cast<std::size_t>(index);
  return i < weights_.size() ? weights_[i] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float value) {
  if (!CheckIndex(index, "SetBlendShapeWeight")) return;
  const auto i = static_cast<std::size_t>(index);
  // Grows the list just far enough for a shape added after the mesh was set; the gap is filled
  // with 0.
  if (i >= weights_.size()) weights_.resize(i + 1, 0.0f);
  weights_[i] = value;
}

std::vector<Vector3> SkinnedMeshRenderer::BakeMesh() const {
  return mesh_ != nullptr ? mesh_->Deform(weights_) : std::vector<Vector3>{};
}

}  // namespace engine
