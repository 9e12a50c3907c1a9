// Transform: tree structure, sibling order and placement.
#include "platform/engine/transform.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/engine/engine_internal.h"

namespace engine {

namespace detail {

// Returns the live list that holds t: its parent's children, or its scene's roots when it has no
// parent. An object with neither is in no list and gives nullptr, which callers must handle.
std::vector<Transform*>* EngineImpl::SiblingsOf(Transform& t) {
  if (t.parent_ != nullptr) return &t.parent_->children_;
  Scene* scene = t.gameObject_->scene_;
  return scene != nullptr ? &scene->roots_ : nullptr;
}

void EngineImpl::Detach(Transform& t) {
  // Searched from the back: code that empties a large parent removes the last child first,
  // and then each removal costs nothing.
  if (std::vector<Transform*>* siblings = SiblingsOf(t)) {
    const auto found = std::find(siblings->rbegin(), siblings->rend(), &t);
    // The base() of a reverse iterator points one past its element, hence the step. In [A, B, C]
    // with B found, found.base() is at C and next(found).base() is at B.
    if (found != siblings->rend()) siblings->erase(std::next(found).base());
  }
  // Cleared only now, because SiblingsOf needs both links to find the list.
  t.parent_ = nullptr;
  t.gameObject_->scene_ = nullptr;
}

// Expects t to be detached already, or it would stay in its old list as well. The scene link is
// cleared because only a root carries it.
void EngineImpl::AttachUnder(Transform& t, Transform& parent) {
  parent.children_.push_back(&t);
  t.parent_ = &parent;
  t.gameObject_->scene_ = nullptr;
}

void EngineImpl::AttachRoot(Transform& t, Scene* scene) {
  t.parent_ = nullptr;
  t.gameObject_->scene_ = scene;
  if (scene != nullptr) scene->roots_.push_back(&t);
}

void EngineImpl::SetParent(Transform& child, Transform* parent, bool worldPositionStays) {
  if (child.IsDestroyed()) throw std::logic_error("a destroyed object cannot be moved");
  // Returning early keeps the sibling index; going on would move the child to the end of the same
  // list.
  if (parent == child.parent_) return;
  if (parent != nullptr) {
    if (parent->IsDestroyed()) throw std::invalid_argument("an object cannot be moved under a destroyed parent");
    // IsChildOf is also true for the object itself, so this covers both cases. A cycle would make
    // the upward walks, such as root(), run forever.
    if (parent->IsChildOf(&child)) throw std::invalid_argument("an object cannot be moved under itself");
  }
  // The world values are read while the old parent is still linked, since they are computed
  // through it.
  Vector3 position = child.position();
  Quaternion rotation = child.rotation();
  Vector3 scale = child.lossyScale();
  Scene* scene = child.gameObject_->scene();  // an unparented object stays in its scene
  Detach(child);
  if (parent != nullptr)
    AttachUnder(child, *parent);
  else
    AttachRoot(child, scene);
  // Runs after attaching, because the setters convert world values through the new parent.
  if (worldPositionStays) {
    child.SetPosition(position);
    child.SetRotation(rotation);
    Vector3 parentScale = parent != nullptr ? parent->lossyScale() : Vector3::one();
    // A world scale of 6 under a parent scale of 2 becomes a local 3. A parent scale of 0 cannot
    // be divided out, so the world value is stored as it is.
    auto divide = [](float a, float b) { return b != 0.0f ? a / b : a; };
    child.localScale_ = {divide(scale.x, parentScale.x), divide(scale.y, parentScale.y), divide(scale.z, parentScale.z)};
  }
  UpdateActivation(*child.gameObject_);
}

}  // namespace detail

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  detail::RequireImpl().SetParent(*this, parent, worldPositionStays);
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_ != nullptr) t = t->parent_;
  return const_cast<Transform*>(t);
}

// Walks upwards from this object and stops before comparing with nullptr, so a null ancestor gives
// false.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount())
    throw std::out_of_range("child index " + std::to_string(index) + " is out of range");
  return children_[static_cast<std::size_t>(index)];
}

// Takes one name per round: "a/b" finds child a, then b among the children of a. Among equal names
// the first sibling is taken and the others are not tried, even if the rest of the path fails
// below it.
Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* child : at->children_)
      if (child->gameObject_->name() == name) {
        next = child;
        break;
      }
    if (next == nullptr) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  // Still at the start only if the path was empty, which counts as not found.
  return at == this ? nullptr : const_cast<Transform*>(at);
}

std::vector<Transform*>* Transform::Siblings() const {
  return detail::EngineImpl::SiblingsOf(const_cast<Transform&>(*this));
}

int Transform::GetSiblingIndex() const {
  std::vector<Transform*>* siblings = Siblings();
  if (siblings == nullptr) return 0;
  auto it = std::find(siblings->begin(), siblings->end(), this);
  return it == siblings->end() ? 0 : static_cast<int>(it - siblings->begin());
}

// The index counts positions after the object has been taken out: in [A, B, C], moving A to 1
// gives [B, A, C].
void Transform::SetSiblingIndex(int index) {
  std::vector<Transform*>* siblings = Siblings();
  if (siblings == nullptr) return;
  auto it = std::find(siblings->begin(), siblings->end(), this);
  if (it == siblings->end()) return;
  siblings->erase(it);
  std::size_t at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(siblings->size())));
  siblings->insert(siblings->begin() + static_cast<std::ptrdiff_t>(at), this);
}

void Transform::SetAsLastSibling() {
  // The size is one too high once the object is removed, and the clamp corrects it: with three
  // siblings, 3 becomes 2, the end.
  if (std::vector<Transform*>* siblings = Siblings()) SetSiblingIndex(static_cast<int>(siblings->size()));
}

// Scales, rotates, then moves into the parent's space, and repeats up to the root. With position x
// 10, scale 2 and no rotation or parent, a local x of 1 becomes 12.
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
  return parent_ != nullptr ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint in the opposite order, so the ancestors' steps come off first, starting at
// the root.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = parent_ != nullptr ? parent_->InverseTransformPoint(world) : world;
  Vector3 unrotated = Quaternion::Inverse(localRotation_) * (p - localPosition_);
  // A scale of 0 flattens the axis and the original coordinate cannot be recovered, so 0 is
  // returned for it.
  auto divide = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  return {divide(unrotated.x, localScale_.x), divide(unrotated.y, localScale_.y), divide(unrotated.z, localScale_.z)};
}

// The local position is already in the parent's space, so the object's own rotation and scale play
// no part.
Vector3 Transform::position() const {
  return parent_ != nullptr ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
  localPosition_ = parent_ != nullptr ? parent_->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const {
  return parent_ != nullptr ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
  // Multiplying by the parent's inverse on the left cancels the parent's rotation that rotation()
  // puts there.
  localRotation_ = parent_ != nullptr ? Quaternion::Inverse(parent_->rotation()) * world : world;
}

Vector3 Transform::lossyScale() const {
  return parent_ != nullptr ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

}  // namespace engine
