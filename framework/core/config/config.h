// Config: the framework's configuration document and the settings objects read from it.
//
// A Config wraps the root PropertyTree of the configuration (ConfigTools loads it). Services
// read their settings node by key: GetDeserializedPropertyTree<T>(key) gives the object of
// type T that the JSON reader made from the subtree at `key`, or, when the key is absent or
// the subtree cannot be read, a default-constructed T (with a log line saying so, never a
// failure). GetConfigNode<T>() does the same with T's own key.
//
// Caches: an object read from a subtree is handed out again for as long as someone holds
// it (the cache keeps weak references only), so every reader of a key shares one object;
// default objects are remembered by key the same way. Update(patch) merges a patch into the
// tree and into every live object read from it, so holders see patched values in place;
// nodes among them are told through UpdatedExternally.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "base/type_registry.h"
#include "framework/core/config/config_node.h"
#include "framework/core/property_tree.h"

namespace Pellago {

class Config {
 public:
  // An empty configuration when `root` is null.
  explicit Config(PropertyTree::TreePtr root = nullptr);
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;

  // The root of the configuration.
  const PropertyTree::TreePtr& GetPropertyTree() const { return root_; }
  // Whether a child node exists under `key` at the root (services check this to learn
  // whether their node was configured at all).
  bool ContainsPropertyTreeKey(std::string_view key) const { return root_->ContainsPropertyTreeKey(key); }

  // The settings object of `type` for `key` (see above); empty only when `type` cannot be
  // created at all (abstract, no argumentless constructor). `object` points at the object
  // as `type`.
  base::SharedObject GetDeserializedPropertyTree(const base::ClassInfo& type, std::string_view key);
  template <class T>
  std::shared_ptr<T> GetDeserializedPropertyTree(std::string_view key);
  // The older name of the same read.
  template <class T>
  std::shared_ptr<T> GetDeserializedContainer(std::string_view key) {
    return GetDeserializedPropertyTree<T>(key);
  }

  // The node of type T under T's key: the static ConfigKey when T has one, else the Key()
  // of a default-constructed T. When T has neither, logs "Unable to retrieve config node key
  // for config node of type '{0}'. ..." and gives nothing.
  template <class T>
  std::shared_ptr<T> GetConfigNode();

  // Merges `patch` into the tree (PropertyTree::Merge) and then into every live object
  // read from it: the patch's subtree at the object's key is read into the object, so
  // fields the patch does not name keep their values. A ConfigNode (or JsonConfigNode)
  // among them then raises UpdatedExternally.
  void Update(const PropertyTree& patch);
  // Raised by Update for every live object it patched (after any UpdatedExternally), so
  // that owners of settings objects of other kinds can pass the news on.
  base::Event<base::ObjectRef> ObjectPatched;

  // The registered name of T, for messages.
  template <class T>
  static std::string TypeNameOf();

 private:
  struct CachedObject {
    std::weak_ptr<PropertyTree> tree;
    std::weak_ptr<void> object;  // as `type`
    const base::ClassInfo* type = nullptr;
    std::string key;
  };

  base::SharedObject FromCache(const CachedObject& entry, const base::ClassInfo& type) const;
  base::SharedObject Default(const base::ClassInfo& type, std::string_view key);
  void LogMissingNodeKey(const std::string& typeName) const;

  PropertyTree::TreePtr root_;
  std::unordered_map<const PropertyTree*, CachedObject> deserialized_;
  std::unordered_map<std::string, CachedObject> defaults_;
};

// =======================================================================================
// Template definitions
// =======================================================================================

template <class T>
std::string Config::TypeNameOf() {
  if (const base::ClassInfo* info = base::TypeRegistry::Instance().FindClass<T>()) return info->FullName();
  return typeid(T).name();
}

template <class T>
std::shared_ptr<T> Config::GetDeserializedPropertyTree(std::string_view key) {
  const base::ClassInfo* type = base::TypeRegistry::Instance().FindClass<T>();
  if (type == nullptr) return nullptr;
  base::SharedObject object = GetDeserializedPropertyTree(*type, key);
  if (!object.object) return nullptr;
  return std::shared_ptr<T>(object.object, static_cast<T*>(object.object.get()));
}

template <class T>
std::shared_ptr<T> Config::GetConfigNode() {
  std::string key;
  if constexpr (requires { T::ConfigKey; }) {
    key = std::string(T::ConfigKey);
  } else if constexpr (std::is_base_of_v<ConfigNode, T> && !std::is_abstract_v<T> &&
                       std::is_default_constructible_v<T>) {
    key = T().Key();
  } else if constexpr (std::is_base_of_v<JsonConfigNode, T> && !std::is_abstract_v<T> &&
                       std::is_default_constructible_v<T>) {
    key = T().Key();
  }
  if (key.empty()) {
    LogMissingNodeKey(TypeNameOf<T>());
    return nullptr;
  }
  return GetDeserializedPropertyTree<T>(key);
}

}  // namespace Pellago
