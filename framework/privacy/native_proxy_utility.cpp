// NativeProxyUtility.
#include "framework/privacy/native_proxy_utility.h"

#include <unordered_map>

#include "platform/engine/transform.h"

namespace Pellago {

namespace {

// Holds one process-wide table of receivers, keyed by component type and then by name, together
// with their shared parent object. A new receiver passes from CreateReceiverObject, which hangs it
// under the parent, to Register, after which Lookup finds it until Remove or Clear drops the
// entry. Entries and parent are engine refs, so their Get() is tested for null before use.
struct Registry {
  std::unordered_map<std::type_index, std::map<std::string, engine::Ref<engine::Component>>> receivers;
  engine::Ref<engine::GameObject> parent;
};

Registry& State() {
  static Registry registry;
  return registry;
}

}  // namespace

engine::GameObject& NativeProxyUtility::NativeProxyParent() {
  Registry& r = State();
  if (engine::GameObject* parent = r.parent.Get()) return *parent;
  engine::GameObject* parent = engine::GameObject::Create("NativeProxyParent");
  parent->transform()->SetPosition({0, 0, 0});
  parent->transform()->SetRotation(engine::Quaternion::identity());
  engine::Object::DontDestroyOnLoad(parent);
  r.parent = parent;
  return *parent;
}

engine::GameObject& NativeProxyUtility::CreateReceiverObject(const std::string& name) {
  engine::GameObject& parent = NativeProxyParent();
  engine::GameObject* go = engine::GameObject::Create(name, parent.transform());
  // Stays inactive while GetOrAddNativeProxy adds the components and runs the initializer; that
  // method activates it last.
  go->SetActive(false);
  go->transform()->SetLocalPosition({0, 0, 0});
  return *go;
}

engine::Component* NativeProxyUtility::Lookup(std::type_index type, const std::string& name) {
  Registry& r = State();
  auto byType = r.receivers.find(type);
  if (byType == r.receivers.end()) return nullptr;
  auto it = byType->second.find(name);
  if (it == byType->second.end()) return nullptr;
  engine::Component* c = it->second.Get();
  // The receiver counts only while its object is there.
  return (c != nullptr && c->gameObject() != nullptr && !c->gameObject()->IsDestroyed()) ? c : nullptr;
}

void NativeProxyUtility::Register(std::type_index type, const std::string& name, engine::Component* component) {
  // Overwrites the entry of a destroyed object, so a name whose lookup gave null can be registered
  // again.
  State().receivers[type][name] = component;
}

void NativeProxyUtility::Remove(std::type_index type, const std::string& name) {
  Registry& r = State();
  auto byType = r.receivers.find(type);
  if (byType == r.receivers.end()) return;
  auto it = byType->second.find(name);
  if (it == byType->second.end()) return;
  engine::Component* c = it->second.Get();
  // The entry is dropped even when the component is already gone; only the destruction needs a
  // live one.
  byType->second.erase(it);
  if (c != nullptr) engine::Object::Destroy(c->gameObject());
}

void NativeProxyUtility::Clear() {
  Registry& r = State();
  r.receivers.clear();
  r.parent.Reset();
}

}  // namespace Pellago
