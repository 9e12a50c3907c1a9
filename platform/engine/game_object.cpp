// GameObject: creation, activation and component look-up.
#include "platform/engine/game_object.h"

#include <stdexcept>

#include "platform/engine/engine_internal.h"

namespace engine {

GameObject::GameObject(std::string name) : Object(std::move(name)) {
  std::unique_ptr<Transform> t(new Transform());
  t->gameObject_ = this;
  t->hasLifecycle_ = false;
  // Read the pointer before the move below empties t: components_ owns the Transform, and
  // transform_ only borrows it.
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
  detail::EngineImpl& m = detail::RequireImpl();
  return m.NewGameObject(std::move(name), m.activeScene, nullptr);
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  detail::EngineImpl& m = detail::RequireImpl();
  return m.NewGameObject(std::move(name), m.activeScene, parent);
}

GameObject* GameObject::CreateTemplate(std::string name) {
  // A null scene with no parent is what marks a template, since isTemplate() only asks whether
  // scene() is null.
  return detail::RequireImpl().NewGameObject(std::move(name), nullptr, nullptr);
}

GameObject* GameObject::Find(std::string_view name) {
  detail::EngineImpl& m = detail::RequireImpl();
  for (Scene* scene : m.LoadedScenes()) {
    std::vector<GameObject*> pending;
    // The stack pops from its back, so roots and children are pushed in reverse. With roots A and
    // B and a child C of A, the visit order is A, C, B.
    for (auto it = scene->roots_.rbegin(); it != scene->roots_.rend(); ++it) pending.push_back((*it)->gameObject_);
    while (!pending.empty()) {  // depth first, in sibling order
      GameObject* go = pending.back();
      pending.pop_back();
      // Skipping here drops the whole subtree, which loses no match, because an object with an
      // inactive ancestor is not active in the hierarchy either.
      if (!go->activeInHierarchy()) continue;
      if (go->name() == name) return go;
      const auto& children = go->transform_->children_;
      for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back((*it)->gameObject_);
    }
  }
  return nullptr;
}

Scene* GameObject::scene() const {
  if (IsDestroyed()) return nullptr;
  // scene_ is set on roots only, so the answer comes from the top of the parent chain.
  const Transform* t = transform_;
  while (t->parent_ != nullptr) t = t->parent_;
  return t->gameObject_->scene_;
}

void GameObject::SetActive(bool value) { detail::RequireImpl().SetActive(*this, value); }

Component* GameObject::AttachComponent(std::unique_ptr<Component> component) {
  return detail::RequireImpl().Attach(*this, std::move(component));
}

Component* GameObject::FindComponent(detail::ComponentMatch match) const {
  for (const auto& c : components_)
    if (!c->IsDestroyed() && match(c.get())) return c.get();
  return nullptr;
}

void GameObject::CollectComponents(detail::ComponentMatch match, std::vector<Component*>& out) const {
  for (const auto& c : components_)
    if (!c->IsDestroyed() && match(c.get())) out.push_back(c.get());
}

void GameObject::CollectInChildren(detail::ComponentMatch match, bool includeInactive, bool firstOnly,
                                   std::vector<Component*>& out) const {
  if (IsDestroyed() || (!includeInactive && !activeInHierarchy_)) return;
  for (const auto& c : components_)
    if (!c->IsDestroyed() && match(c.get())) {
      out.push_back(c.get());
      if (firstOnly) return;
    }
  for (Transform* child : transform_->children_) {
    child->gameObject_->CollectInChildren(match, includeInactive, firstOnly, out);
    // With firstOnly, a non-empty out is taken to mean a match was found, so the caller must pass
    // out empty; an earlier entry would stop the search after the first child.
    if (firstOnly && !out.empty()) return;
  }
}

// Starts at this object's own Transform and asks FindComponent at each level, so the nearest match
// wins. Unlike CollectInChildren, it does not test whether the objects are active.
Component* GameObject::FindInParent(detail::ComponentMatch match) const {
  for (const Transform* t = transform_; t != nullptr; t = t->parent_)
    if (Component* c = t->gameObject_->FindComponent(match)) return c;
  return nullptr;
}

}  // namespace engine
