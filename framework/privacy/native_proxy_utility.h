// NativeProxyUtility: engine objects that receive messages from native code by name.
//
// Native plugins reach the engine only by an object's name and a method's name (see
// engine::SendMessageToObject). A receiver is a component of class T on an engine object of
// that name; the utility keeps them per class and name, as children of one parent object,
// "NativeProxyParent", which survives scene loads and sits at the origin.
//
// GetOrAddNativeProxy<T>(name, ...) returns the registered receiver when its object still
// exists; otherwise it creates the object (inactive), adds T and then the additional
// components in order, places it under the parent at local position zero, registers T's
// component, calls the initializer (with T's component and all components of the object)
// and activates the object.
//
// Threads: main thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace Pellago {

class NativeProxyUtility {
 public:
  NativeProxyUtility() = delete;

  // Adds one further component class to an object.
  using ComponentFactory = std::function<engine::Component*(engine::GameObject&)>;
  template <class C>
  static ComponentFactory Component() {
    return [](engine::GameObject& go) -> engine::Component* { return go.AddComponent<C>(); };
  }
  template <class T>
  using Initializer = std::function<void(T&, const std::vector<engine::Component*>&)>;

  // The parent of every receiver, created on first use.
  static engine::GameObject& NativeProxyParent();

  template <class T>
  static T& GetOrAddNativeProxy(const std::string& name, const std::vector<ComponentFactory>& additionalComponents = {}) {
    return GetOrAddNativeProxy<T>(name, Initializer<T>{}, additionalComponents);
  }
  template <class T>
  static T& GetOrAddNativeProxy(const std::string& name, Initializer<T> initializer,
                                const std::vector<ComponentFactory>& additionalComponents = {});
  // The registered receiver, or null.
  template <class T>
  static T* GetNativeProxy(const std::string& name) {
    return dynamic_cast<T*>(Lookup(typeid(T), name));
  }
  // Forgets the receiver and destroys its object.
  template <class T>
  static void RemoveNativeProxy(const std::string& name) {
    Remove(typeid(T), name);
  }
  // Forgets every receiver (tests; the objects go with their engine).
  static void Clear();

 private:
  static engine::Component* Lookup(std::type_index type, const std::string& name);
  static void Register(std::type_index type, const std::string& name, engine::Component* component);
  static void Remove(std::type_index type, const std::string& name);
  // A new inactive object under the parent, at local position zero.
  static engine::GameObject& CreateReceiverObject(const std::string& name);
};

template <class T>
T& NativeProxyUtility::GetOrAddNativeProxy(const std::string& name, Initializer<T> initializer,
                                            const std::vector<ComponentFactory>& additionalComponents) {
  if (T* existing = GetNativeProxy<T>(name)) return *existing;
  engine::GameObject& go = CreateReceiverObject(name);
  T* proxy = go.AddComponent<T>();
  engine::Ref<T> proxyRef(proxy);
  for (const ComponentFactory& add : additionalComponents) add(go);
  Register(typeid(T), name, proxy);
  if (initializer) initializer(*proxy, go.GetComponents<engine::Component>());
  go.SetActive(true);
  return *proxyRef;
}

}  // namespace Pellago
