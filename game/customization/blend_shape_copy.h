// BlendShapeCopy: makes this object's mesh follow every blend-shape weight of another mesh,
// for example a garment that follows the torso's physique shapes.
//
// At start-up it finds the source's renderer on SourceObject, its own renderer, the source's
// shared mesh and that mesh's blend-shape count. Every frame, after the frame's updates (so
// a weight changed during Update shows in the same frame), it copies weight i of the source
// to shape i of its own mesh for every i below BlendCount. The destination mesh must have at
// least BlendCount shapes of matching meaning; a shorter one gets the shapes it has, with
// one warning at start-up instead of an error every frame.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/mesh.h"
#include "platform/engine/graphics/skinned_mesh_renderer.h"
#include "platform/engine/ref.h"

class BlendShapeCopy : public engine::Cloneable<BlendShapeCopy, engine::Behaviour> {
 public:
  engine::Ref<engine::GameObject> SourceObject;
  engine::Ref<engine::SkinnedMeshRenderer> SourceComponent;
  engine::Ref<engine::SkinnedMeshRenderer> DestComponent;
  std::shared_ptr<engine::Mesh> SourceMesh;
  float SourceValue = 0.0f;
  std::int32_t BlendCount = 0;

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  std::int32_t copyCount_ = 0;
};
