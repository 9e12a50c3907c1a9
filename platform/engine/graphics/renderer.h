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

class MeshFilter : public Cloneable<MeshFilter, Component> {
 public:
  MeshFilter() = default;
  MeshFilter(const MeshFilter&) = default;

  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

 private:
  friend void RegisterGraphicsTypes(base::TypeRegistry& registry);
  std::shared_ptr<Mesh> mesh_;
};

class MeshRenderer : public Cloneable<MeshRenderer, Renderer> {
 public:
  MeshRenderer() = default;
  MeshRenderer(const MeshRenderer&) = default;

  // The mesh of the MeshFilter on the same object, or null.
  std::shared_ptr<Mesh> ShownMesh() const;
};

}  // namespace engine
