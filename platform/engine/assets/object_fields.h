// How authored content names engine objects: the glue between the type registry's field
// descriptions and the engine's object model.
//
// Content files (data assets, templates, scenes) fill fields through the type registry
// (base/type_registry.h). Two kinds of member need the engine's help:
//
//  - Ref<T> handles. TypeOf<Ref<T>> describes them as Opaque; DeclareRefType<T>() records
//    how to point such a handle at an object (a game object, or one of its components),
//    so the loaders can fill Ref fields from references in the file. RegisterComponent<T>
//    declares Ref<T> for the component class itself; declare handles to other classes
//    (abstract bases, GameObject is built in) yourself.
//  - Components. A component class is registered as an engine object with a
//    ComponentFactory declaration, through which a scene or template file adds it to a game
//    object by class name.
//
//   void RegisterCustomizationTypes() {
//     auto& reg = base::TypeRegistry::Instance();
//     engine::RegisterComponent<FolderLoader>(reg, "FolderLoader", "Assembly-CSharp")
//         .Field("folderPath", &FolderLoader::folderPath)
//         .Field("filePaths", &FolderLoader::filePaths);
//   }
//
// Registration runs at start-up on the main thread, before content is loaded; lookups are
// main-thread only.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <typeindex>

#include "base/type_desc.h"
#include "base/type_registry.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

template <class T>
struct base::IsOpaqueType<engine::Ref<T>> : std::true_type {};

namespace engine {

// Adds a new component of the declaring class to a game object (ClassInfo declaration).
struct ComponentFactory {
  std::function<Component*(GameObject&)> create;
  // Whether Object::Instantiate can copy the component (it derives from Cloneable). A
  // template holding one that cannot be copied could never be instantiated.
  bool cloneable = false;
};

// How to read and write one Ref<T> member without knowing T.
struct RefType {
  std::type_index handle = typeid(void);  // Ref<T>
  std::type_index target = typeid(void);  // T
  // Points the member at `object` when it is a T; for a game object and a component class
  // T, at the object's first T component. False (member unchanged) when nothing fits.
  bool (*assign)(void* member, Object* object) = nullptr;
  void (*reset)(void* member) = nullptr;
  Object* (*get)(const void* member) = nullptr;
};

namespace detail {
void AddRefType(const RefType& type);

// True when T itself is copied by Cloneable (not merely derived from a Cloneable class).
template <class T>
constexpr bool IsCloneable() {
  if constexpr (requires { typename T::CloneableType; })
    return std::is_same_v<typename T::CloneableType, T>;
  else
    return false;
}

template <class T>
bool AssignRef(void* member, Object* object) {
  auto& ref = *static_cast<Ref<T>*>(member);
  if (object == nullptr) return false;
  if (T* direct = dynamic_cast<T*>(object)) {
    ref = Ref<T>(direct);
    return true;
  }
  if constexpr (std::is_base_of_v<Component, T>) {
    if (auto* gameObject = dynamic_cast<GameObject*>(object)) {
      if (T* component = gameObject->GetComponent<T>()) {
        ref = Ref<T>(component);
        return true;
      }
    }
  }
  if constexpr (std::is_same_v<T, GameObject>) {
    if (auto* component = dynamic_cast<Component*>(object)) {
      ref = Ref<T>(component->gameObject());
      return true;
    }
  }
  return false;
}
}  // namespace detail

// The RefType of a Ref<T> member, or nullptr when Ref<T> was never declared.
const RefType* FindRefType(std::type_index handle);

// Declares Ref<T> to the content loaders. Declaring twice is harmless.
template <class T>
void DeclareRefType() {
  static_assert(std::is_base_of_v<Object, T>, "Ref<T> refers to engine objects");
  detail::AddRefType(RefType{
      typeid(Ref<T>),
      typeid(T),
      &detail::AssignRef<T>,
      [](void* member) { static_cast<Ref<T>*>(member)->Reset(); },
      [](const void* member) -> Object* { return static_cast<const Ref<T>*>(member)->Get(); },
  });
}

// Registers component class T as an engine object that content files can add by name, and
// declares Ref<T>. Abstract classes are registered without a factory (they can be named as
// bases and in references, not added).
template <class T>
base::ClassBuilder<T> RegisterComponent(base::TypeRegistry& registry, std::string fullName, std::string moduleName) {
  static_assert(std::is_base_of_v<Component, T>, "RegisterComponent needs a Component class");
  DeclareRefType<T>();
  auto builder = registry.Class<T>(std::move(fullName), std::move(moduleName));
  builder.EngineObject();
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    builder.Declare(ComponentFactory{[](GameObject& target) -> Component* { return target.AddComponent<T>(); },
                                     detail::IsCloneable<T>()});
  }
  return builder;
}

}  // namespace engine
