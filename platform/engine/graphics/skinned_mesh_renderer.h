// SkinnedMeshRenderer: shows a mesh deformed by its blend shapes at per-renderer weights.
//
// The renderer keeps one weight per blend shape of its shared mesh, 0 to start with. Weights
// are not clamped: the content's frame weights give them meaning (see mesh.h). Setting
// another mesh keeps the weights of the shapes both meshes have by index and starts the
// rest at 0, so a garment swapped in under a physique control keeps the physique.
//
// A weight index outside the mesh's shapes (or any index without a mesh) is a content
// error: SetBlendShapeWeight ignores it and GetBlendShapeWeight reads 0, each with an error
// in the engine log naming the object, the way the engine reports such mistakes without
// stopping the game. Main thread only.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/engine/graphics/mesh.h"
#include "platform/engine/graphics/renderer.h"

namespace base {
class TypeRegistry;
}

namespace engine {

// Content files fill the private settings (register_graphics_types.cpp).
void RegisterGraphicsTypes(base::TypeRegistry& registry);

class SkinnedMeshRenderer : public Cloneable<SkinnedMeshRenderer, Renderer> {
 public:
  SkinnedMeshRenderer() = default;
  SkinnedMeshRenderer(const SkinnedMeshRenderer&) = default;

  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh);

  float GetBlendShapeWeight(int index) const;
  // Every weight, by shape index (what a renderer deforms the mesh with).
  std::span<const float> blendShapeWeights() const { return weights_; }
  void SetBlendShapeWeight(int index, float value);

  // The mesh's positions at the current weights (empty without a mesh).
  std::vector<Vector3> BakeMesh() const;

 private:
  friend void RegisterGraphicsTypes(base::TypeRegistry& registry);
  bool CheckIndex(int index, const char* operation) const;

  std::shared_ptr<Mesh> mesh_;
  std::vector<float> weights_;
};

}  // namespace engine
