// GameObject: a named node of the scene tree that carries components.
//
// Every game object has a Transform (its first component) that places it in the tree. A
// root game object belongs to a scene; a template is a root that belongs to none: it never
// becomes active in the hierarchy, so its components never run, and Object::Instantiate
// clones it into a scene (templates are how prefabs are authored). activeSelf is the
// object's own flag; activeInHierarchy adds "every ancestor is active and the tree is in a
// loaded scene that has finished building".
//
// The engine owns game objects; create them with Create / CreateTemplate and end them with
// Object::Destroy. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/object.h"

namespace engine {

class Component;
class Scene;

namespace detail {
using ComponentMatch = bool (*)(const Component*);
Object* InstantiateObject(const Object* original, Transform* parent);
void CollectLoadedComponents(ComponentMatch match, bool includeInactive, bool firstOnly, std::vector<Component*>& out);
}  // namespace detail

class GameObject final : public Object {
 public:
  ~GameObject() override;

  // A new root of the active scene, or a new last child of `parent`.
  static GameObject* Create(std::string name = "New Game Object");
  static GameObject* Create(std::string name, Transform* parent);
  // A new template: a root outside every scene.
  static GameObject* CreateTemplate(std::string name);
  // The first active game object of the loaded scenes with this name, or nullptr.
  static GameObject* Find(std::string_view name);

  Transform* transform() const { return transform_; }
  // The scene of the tree's root; nullptr for templates and destroyed objects.
  Scene* scene() const;
  bool isTemplate() const { return scene() == nullptr; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_ && !IsDestroyed(); }
  // Activation delivers Awake (first time) and OnEnable; deactivation delivers OnDisable
  // and stops the routines of the tree's behaviours.
  void SetActive(bool value);

  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  // Constructs T(args...) on this object; when the object is active in the hierarchy the
  // component gets Awake and (if enabled) OnEnable before this returns. Refused
  // (std::logic_error) on a destroyed object.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    static_assert(!std::is_same_v<T, Transform>, "every game object already has its Transform");
    return static_cast<T*>(AttachComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }

  // Live components only, in the order they were added. T may be any class a component
  // derives from, including an interface.
  template <class T>
  T* GetComponent() const {
    return dynamic_cast<T*>(FindComponent(&Matches<T>));
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<Component*> found;
    CollectComponents(&Matches<T>, found);
    return Cast<T>(found);
  }
  // This object first, then its descendants depth first; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    std::vector<Component*> found;
    CollectInChildren(&Matches<T>, includeInactive, true, found);
    return found.empty() ? nullptr : dynamic_cast<T*>(found.front());
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<Component*> found;
    CollectInChildren(&Matches<T>, includeInactive, false, found);
    return Cast<T>(found);
  }
  // This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    return dynamic_cast<T*>(FindInParent(&Matches<T>));
  }

 private:
  friend struct detail::EngineImpl;
  friend class Component;

  explicit GameObject(std::string name);

  template <class T>
  static bool Matches(const Component* c) {
    return dynamic_cast<const T*>(c) != nullptr;
  }
  template <class T>
  static std::vector<T*> Cast(const std::vector<Component*>& found) {
    std::vector<T*> out;
    out.reserve(found.size());
    for (Component* c : found) out.push_back(dynamic_cast<T*>(c));
    return out;
  }

  Component* AttachComponent(std::unique_ptr<Component> component);
  Component* FindComponent(detail::ComponentMatch match) const;
  void CollectComponents(detail::ComponentMatch match, std::vector<Component*>& out) const;
  void CollectInChildren(detail::ComponentMatch match, bool includeInactive, bool firstOnly,
                         std::vector<Component*>& out) const;
  Component* FindInParent(detail::ComponentMatch match) const;

  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;  // [0] is the Transform
  std::string tag_ = "Untagged";
  Scene* scene_ = nullptr;  // set on roots only
  std::size_t storeIndex_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
};

// Object's template members; they live here because they need GameObject.

template <class T>
T* Object::Instantiate(const T* original, Transform* parent) {
  return dynamic_cast<T*>(detail::InstantiateObject(original, parent));
}

template <class T>
T* Object::FindObjectOfType(bool includeInactive) {
  std::vector<Component*> found;
  detail::CollectLoadedComponents(
      [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; }, includeInactive, true, found);
  return found.empty() ? nullptr : dynamic_cast<T*>(found.front());
}

template <class T>
std::vector<T*> Object::FindObjectsOfType(bool includeInactive) {
  std::vector<Component*> found;
  detail::CollectLoadedComponents(
      [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; }, includeInactive, false, found);
  std::vector<T*> out;
  out.reserve(found.size());
  for (Component* c : found) out.push_back(dynamic_cast<T*>(c));
  return out;
}

}  // namespace engine
