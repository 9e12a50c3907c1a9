/*
 * Copies blend-shape weights from one skinned mesh to another by index. Start finds both renderers
 * and fixes how many shapes to copy; LateUpdate relies on that count and rechecks only the
 * renderers, so a mesh exchanged later does not change the count.
 */
#include "game/customization/blend_shape_copy.h"

#include <algorithm>

#include "game/customization/logger.h"

void BlendShapeCopy::Start() {
  engine::GameObject* source = SourceObject.Get();
  SourceComponent = source != nullptr ? source->GetComponent<engine::SkinnedMeshRenderer>() : nullptr;
  DestComponent = GetComponent<engine::SkinnedMeshRenderer>();
  SourceMesh = SourceComponent ? SourceComponent->sharedMesh() : nullptr;
  BlendCount = SourceMesh != nullptr ? SourceMesh->blendShapeCount() : 0;
  if (!SourceComponent || !DestComponent) {
    Logger::ShowWarning("BlendShapeCopy on {0}: no source or own skinned mesh to copy between", {name()});
    copyCount_ = 0;
    return;
  }
  const auto& ownMesh = DestComponent->sharedMesh();
  // A renderer without a mesh counts as zero shapes, which gives the warning below if the source
  // has some.
  const std::int32_t own = ownMesh != nullptr ? ownMesh->blendShapeCount() : 0;
  if (own < BlendCount)
    Logger::ShowWarning("BlendShapeCopy on {0}: the source has {1} blend shapes, this mesh only {2}",
                        {name(), BlendCount, own});
  // The smaller count fits both meshes as found here: 5 source shapes and 3 own give 3.
  copyCount_ = std::min(BlendCount, own);
}

void BlendShapeCopy::LateUpdate() {
  engine::SkinnedMeshRenderer* source = SourceComponent.Get();
  engine::SkinnedMeshRenderer* destination = DestComponent.Get();
  if (source == nullptr || destination == nullptr) return;
  for (std::int32_t i = 0; i < copyCount_; ++i) {
    SourceValue = source->GetBlendShapeWeight(i);
    destination->SetBlendShapeWeight(i, SourceValue);
  }
}
