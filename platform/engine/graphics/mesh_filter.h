// MeshFilter, in a header named after it; renderer.h tells how it fits with the rest.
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

}  // namespace engine
