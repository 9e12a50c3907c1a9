// MeshSO: a data asset holding one mesh. Kept for the authored content that refers to it;
// nothing in the game reads it.
#pragma once

#include <memory>

#include "game/customization/base_scriptable_object.h"
#include "platform/engine/graphics/mesh.h"

class MeshSO : public BaseScriptableObject {
 public:
  std::shared_ptr<engine::Mesh> meshObject;
};
