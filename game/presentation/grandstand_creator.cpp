/*
 * Replaces a grandstand's child objects with matrices recorded once and drawn in groups every
 * frame. Start lists the children, lets the two recorders sort them by name into fixed arrays, and
 * then destroys them, so recording has to be complete before the removal. Index i ties together
 * the mesh, material, matrices and count of one group, and a count of zero marks a group as
 * unused. Update only reads these arrays and depends on nothing else from the removed children.
 */
#include "game/presentation/grandstand_creator.h"

#include <algorithm>
#include <string_view>

#include "base/text.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/graphics.h"
#include "platform/engine/graphics/renderer.h"
#include "platform/engine/transform.h"

namespace {

// The prefix only separates spectators from pieces. The full name then tells variations apart, so
// two different endings after the prefix make two groups.
bool IsSpectator(std::string_view name) { return name.starts_with(GrandstandCreator::kSpectatorPrefix); }

// The distinct names among `children` that pass `keep`, in first-occurrence order.
template <class Keep>
std::vector<std::string> DistinctNames(const std::vector<engine::Transform*>& children, Keep keep) {
  std::vector<std::string> names;
  for (engine::Transform* child : children) {
    const std::string& name = child->gameObject()->name();
    // The position in this list becomes the group index: children named seat, beam, seat give seat
    // index 0 and beam index 1.
    if (keep(name) && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// Records the matrix of every child named `name` into `matrices`; returns how many there
// were, kept to the batch size.
int RecordMatrices(const std::vector<engine::Transform*>& children, const std::string& name,
                   std::vector<engine::Matrix4x4>& matrices, int& dropped) {
  int count = 0;
  for (engine::Transform* child : children) {
    if (child->gameObject()->name() != name) continue;
    // With 1030 children of one name, the first 1023 are recorded and dropped grows by 7. The
    // caller's total is added to, not reset, so it can span several groups.
    if (count == GrandstandCreator::kMaxInstances) {
      ++dropped;
      continue;
    }
    // Written by index, so the caller must have sized matrices to kMaxInstances beforehand.
    matrices[static_cast<std::size_t>(count++)] =
        engine::Matrix4x4::TRS(child->position(), child->rotation(), child->localScale());
  }
  return count;
}

// A missing object or mesh filter gives nullptr, which Update takes as a group not to draw.
std::shared_ptr<engine::Mesh> MeshOf(const engine::GameObject* object) {
  const auto* filter = object != nullptr ? object->GetComponent<engine::MeshFilter>() : nullptr;
  return filter != nullptr ? filter->sharedMesh() : nullptr;
}

std::shared_ptr<engine::Material> MaterialOf(const engine::GameObject* object) {
  const auto* renderer = object != nullptr ? object->GetComponent<engine::Renderer>() : nullptr;
  return renderer != nullptr ? renderer->sharedMaterial() : nullptr;
}

}  // namespace

void GrandstandCreator::Start() {
  if (!optimization.GPUInstancedMeshes) return;
  engine::Transform* self = transform();
  std::vector<engine::Transform*> children;
  children.reserve(static_cast<std::size_t>(self->childCount()));
  // Both recorders and the removal below work from this one list, whose pointers stay usable only
  // until the children are destroyed.
  for (int i = 0; i < self->childCount(); ++i) children.push_back(self->GetChild(i));

  RecordPieces(children);
  RecordSpectators(children);

  // Every child goes now, not at the end of the frame: from here on the grandstand is its
  // recorded matrices. Last first, so that each removal leaves its siblings where they are.
  for (auto it = children.rbegin(); it != children.rend(); ++it) engine::Object::DestroyImmediate((*it)->gameObject());
}

void GrandstandCreator::RecordPieces(std::vector<engine::Transform*>& children) {
  // Keeps every kind found, even past kMaxGroups, so that the warning can give the full number.
  // Only the first kinds entries have a matching slot in the arrays.
  distinct = DistinctNames(children, [](std::string_view name) { return !IsSpectator(name); });
  int dropped = 0;
  if (distinct.size() > static_cast<std::size_t>(kMaxGroups)) {
    engine::Debug::LogWarning("GrandstandCreator '" + gameObject()->name() + "': " + base::ToText(distinct.size()) +
                                  " piece kinds; only the first " + base::ToText(kMaxGroups) + " are drawn",
                              this);
  }
  const std::size_t kinds = std::min(distinct.size(), static_cast<std::size_t>(kMaxGroups));
  for (std::size_t i = 0; i < kinds; ++i) {
    // The search cannot fail, because distinct[i] was taken from these same children; first is
    // therefore used without a check against the end.
    const auto first = std::find_if(children.begin(), children.end(),
                                    [&](engine::Transform* c) { return c->gameObject()->name() == distinct[i]; });
    // The shared pointers keep hold of the mesh and material after Start has destroyed the child
    // they were read from.
    geometryMeshes[i] = MeshOf((*first)->gameObject());
    geometryMaterial[i] = MaterialOf((*first)->gameObject());
    // Sized to the limit up front, as RecordMatrices fills by index; geometryCounts holds how many
    // entries are real.
    geometryMatrices[i].assign(static_cast<std::size_t>(kMaxInstances), engine::Matrix4x4{});
    geometryCounts[i] = RecordMatrices(children, distinct[i], geometryMatrices[i], dropped);
  }
  if (dropped > 0)
    engine::Debug::LogWarning("GrandstandCreator '" + gameObject()->name() + "': " + base::ToText(dropped) +
                                  " pieces past " + base::ToText(kMaxInstances) + " of one kind are not drawn",
                              this);
}

void GrandstandCreator::RecordSpectators(std::vector<engine::Transform*>& children) {
  spectatorID = DistinctNames(children, IsSpectator);
  int dropped = 0;
  // Bounded by both the template list and the array size: 12 templates give 10, and 3 templates
  // give 3.
  const std::size_t templates = std::min(geometry.spectator.size(), static_cast<std::size_t>(kMaxGroups));
  if (spectatorID.size() > templates)
    engine::Debug::LogWarning("GrandstandCreator '" + gameObject()->name() + "': " + base::ToText(spectatorID.size()) +
                                  " spectator variations for " + base::ToText(templates) +
                                  " templates; the others are not drawn",
                              this);
  for (std::size_t j = 0; j < templates; ++j) {
    const engine::GameObject* model = geometry.spectator[j].Get();
    spectatorMesh[j] = MeshOf(model);
    spectatorMat[j] = MaterialOf(model);
    spectatorMatrices[j].assign(static_cast<std::size_t>(kMaxInstances), engine::Matrix4x4{});
    // With 3 templates and 2 variation names, index 2 gets a mesh and material but its count stays
    // 0, so it is not drawn.
    if (j < spectatorID.size()) spectatorCount[j] = RecordMatrices(children, spectatorID[j], spectatorMatrices[j], dropped);
  }
  if (dropped > 0)
    engine::Debug::LogWarning("GrandstandCreator '" + gameObject()->name() + "': " + base::ToText(dropped) +
                                  " spectators past " + base::ToText(kMaxInstances) + " of one variation are not drawn",
                              this);
}

void GrandstandCreator::Update() {
  // Read every frame. Switching it off after Start stops the drawing without bringing the children
  // back, and switching it on after Start draws nothing, as no counts were recorded.
  if (!optimization.GPUInstancedMeshes) return;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kMaxGroups); ++i) {
    if (geometryCounts[i] > 0 && geometryMeshes[i] != nullptr && geometryMaterial[i] != nullptr)
      engine::Graphics::DrawMeshInstanced(geometryMeshes[i], 0, geometryMaterial[i], geometryMatrices[i].data(),
                                          geometryCounts[i]);
  }
  for (std::size_t j = 0; j < static_cast<std::size_t>(kMaxGroups); ++j) {
    // Slots past the last template keep their initial zero count and are passed over here.
    if (spectatorCount[j] > 0 && spectatorMesh[j] != nullptr && spectatorMat[j] != nullptr)
      engine::Graphics::DrawMeshInstanced(spectatorMesh[j], 0, spectatorMat[j], spectatorMatrices[j].data(),
                                          spectatorCount[j]);
  }
}
