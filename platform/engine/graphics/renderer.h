// Renderer, MeshFilter, MeshRenderer: the components that show meshes.
//
// Renderers hold what is drawn, so that code and tests can inspect it; the renderer in
// platform/engine/render draws it, when there is one. A Renderer shows its materials (shared assets, see material.h); its
// `enabled` flag says whether it would be drawn. A MeshFilter names the mesh a MeshRenderer
// on the same object shows. A skinned mesh renderer keeps its own mesh and blend-shape
// weights (skinned_mesh_renderer.h).
//
// All three are cloned by Object::Instantiate with their settings. Main thread only.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/graphics/material.h"
#include "platform/engine/graphics/mesh.h"
#include "platform/engine/graphics/mesh_filter.h"

namespace base {
class TypeRegistry;
}

namespace engine {

// Content files fill the private settings (register_graphics_types.cpp).
void RegisterGraphicsTypes(base::TypeRegistry& registry);

class Renderer : public Component {
 public:
  bool enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }

  // The first material, or null.
  std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_.front(); }
  // Replaces the first material (adding it when there is none).
  void SetSharedMaterial(std::shared_ptr<Material> material);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) { materials_ = std::move(materials); }

 protected:
  Renderer() = default;
  Renderer(const Renderer&) = default;

 private:
  friend void RegisterGraphicsTypes(base::TypeRegistry& registry);
  bool enabled_ = true;
  std::vector<std::shared_ptr<Material>> materials_;
};

}  // namespace engine

// Declared in headers of their own, after what they build on here.
#include "platform/engine/graphics/mesh_renderer.h"
