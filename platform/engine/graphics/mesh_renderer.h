// MeshRenderer, in a header named after it; renderer.h tells how it fits with the rest.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/graphics/material.h"
#include "platform/engine/graphics/mesh.h"
#include "platform/engine/graphics/renderer.h"

namespace base {
class TypeRegistry;
}

namespace engine {

class MeshRenderer : public Cloneable<MeshRenderer, Renderer> {
 public:
  MeshRenderer() = default;
  MeshRenderer(const MeshRenderer&) = default;

  // The mesh of the MeshFilter on the same object, or null.
  std::shared_ptr<Mesh> ShownMesh() const;
};

}  // namespace engine
