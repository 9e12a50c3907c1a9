// Transform: a game object's place in the tree and in space.
//
// Children keep their order (the sibling index); roots are ordered within their scene.
// Local position, rotation and scale are relative to the parent; the world values combine
// them through every ancestor (translation, then rotation, then scale). Sibling indexes of
// a template root are always 0. Main thread only.
#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/quaternion.h"
#include "platform/engine/vector3.h"

namespace engine {

class Transform final : public Component {
 public:
  Transform* parent() const { return parent_; }
  // Moves the object under `parent` (nullptr: to the roots of its scene), as the last
  // sibling. With worldPositionStays the world position, rotation and scale are kept,
  // otherwise the local ones. A parent that is destroyed, the object itself or one of its
  // descendants is refused (std::invalid_argument).
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  bool IsChildOf(const Transform* ancestor) const;  // true for itself too

  int childCount() const { return static_cast<int>(children_.size()); }
  // Throws std::out_of_range for a bad index.
  Transform* GetChild(int index) const;
  // A direct child by name, or a path of names separated by '/'; nullptr when absent.
  Transform* Find(std::string_view path) const;

  int GetSiblingIndex() const;
  // Clamped to the sibling range.
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 value) { localPosition_ = value; }
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion value) { localRotation_ = value; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 value) { localScale_ = value; }

  Vector3 position() const;
  void SetPosition(Vector3 world);
  Quaternion rotation() const;
  void SetRotation(Quaternion world);
  // The product of the scales down the tree (exact while rotations keep axes aligned).
  Vector3 lossyScale() const;

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

 private:
  friend struct detail::EngineImpl;
  friend class GameObject;
  Transform() = default;
  Transform(const Transform&) = delete;

  std::vector<Transform*>* Siblings() const;

  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
};

}  // namespace engine
