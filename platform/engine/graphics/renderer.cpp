/*
 * Replaces a renderer's first material and finds a MeshRenderer's mesh, asking for the filter on
 * each call so that a changed filter shows at once.
 */
#include "platform/engine/graphics/renderer.h"

namespace engine {

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (materials_.empty())
    materials_.push_back(std::move(material));
  else
    materials_.front() = std::move(material);
}

std::shared_ptr<Mesh> MeshRenderer::ShownMesh() const {
  const MeshFilter* filter = GetComponent<MeshFilter>();
  return filter != nullptr ? filter->sharedMesh() : nullptr;
}

}  // namespace engine
