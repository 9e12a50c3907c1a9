/*
 * Reads settings objects out of the configuration tree and passes later patches on to them. A read
 * finds the subtree of the key, tries the weak cache kept by subtree address, then the JSON
 * reader, and ends in Default when none of them gives an object of the wanted type. Update goes
 * through the same cache after merging into the tree, reads the patch into the objects still alive
 * and then notifies them. Both caches hold weak references, so a caller must keep the returned
 * object for others to share it.
 */
#include "framework/core/config/config.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <vector>

#include "base/text.h"
#include "framework/core/exceptions.h"
#include "framework/core/json/json.h"
#include "framework/core/reflection_utility.h"
#include "framework/logging/log.h"

namespace Pellago {
namespace {

// The subtree at `path`, without the property tree's warning for a path that does not
// resolve: an absent node is an expected answer here.
PropertyTree::TreePtr FindSubtree(const PropertyTree::TreePtr& root, std::string_view path) {
  // Takes one segment per round: for "a/b", with '/' as separator, the first round steps into "a"
  // and leaves "b", and the second finds no separator and returns that node.
  PropertyTree::TreePtr node = root;
  while (node) {
    std::size_t separator = path.find(PropertyTree::ConfigTreeSeparatorChar);
    std::string_view segment = path.substr(0, separator);
    if (!node->ContainsPropertyTreeKey(segment)) return nullptr;
    node = node->GetPropertyTree(segment);  // one segment: nothing to report
    if (separator == std::string_view::npos) return node;
    path.remove_prefix(separator + 1);
  }
  return nullptr;
}

std::string Demangle(const char* name) {
  int status = 0;
  // The demangler allocates its result with malloc, hence the free below, which also accepts the
  // null of a failed call; the raw name is used then.
  char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && demangled != nullptr ? demangled : name;
  std::free(demangled);
  return out;
}

}  // namespace

// root_ is never null after this, and the other methods dereference it without a test.
Config::Config(PropertyTree::TreePtr root) : root_(root ? std::move(root) : PropertyTree::Create()) {}

base::SharedObject Config::FromCache(const CachedObject& entry, const base::ClassInfo& type) const {
  std::shared_ptr<void> object = entry.object.lock();
  if (!object || entry.type == nullptr) return {};
  std::shared_ptr<void> cast = entry.type->CastTo(object, type);
  if (!cast) return {};
  return {std::move(cast), &type};
}

base::SharedObject Config::GetDeserializedPropertyTree(const base::ClassInfo& type, std::string_view key) {
  PropertyTree::TreePtr subtree = FindSubtree(root_, key);
  if (subtree) {
    if (auto cached = deserialized_.find(subtree.get()); cached != deserialized_.end()) {
      // The map key is a bare address, which a new tree may get after an old one is freed.
      // Comparing the locked weak pointer with the subtree proves that the entry belongs to this
      // very tree.
      if (cached->second.tree.lock() == subtree && !cached->second.object.expired()) {
        if (base::SharedObject object = FromCache(cached->second, type); object.object) return object;
        // The mismatch does not end the call: the subtree is read again as the asked type, and a
        // successful read replaces the cache entry.
        Log::ErrorFormat(
            "Requested property tree as type '{0}' is incompatible with instance cache (type '{1}'). This error might be caused because an incorrect type or property tree key was selected for getting a deserialized property tree from Config.",
            type.FullName(), cached->second.type->FullName());
      }
    }
    try {
      base::SharedObject read = Json::DeserializeFromPropertyTree(&type, subtree);
      if (read.object) {
        std::shared_ptr<void> cast = read.classInfo->CastTo(read.object, type);
        if (cast) {
          // The entry keeps the object under the class the reader reports, not under the asked
          // type, so later reads can cast from there to other bases.
          deserialized_[subtree.get()] = CachedObject{subtree, read.object, read.classInfo, std::string(key)};
          return {std::move(cast), &type};
        }
      }
    } catch (const std::exception& error) {
      // C++ exceptions carry no stack trace; the place is the key and the type.
      std::string message = error.what();
      if (const auto* own = dynamic_cast<const Exception*>(&error)) message = own->Message();
      Log::Error(base::Format("Error while deserializing config for key {0}:\n{1}\n{2}\n{3}. Defaulting values", key,
                              Demangle(typeid(error).name()), message, std::string()));
    }
  }
  return Default(type, key);
}

base::SharedObject Config::Default(const base::ClassInfo& type, std::string_view key) {
  std::string keyText(key);
  Log::InfoFormat("Could not find property tree data under {0}. Defaulting values!", keyText);
  if (auto cached = defaults_.find(keyText); cached != defaults_.end()) {
    if (base::SharedObject object = FromCache(cached->second, type); object.object) return object;
  }
  if (!type.CanCreate()) return {};
  base::SharedObject created = Utility::ReflectionUtility::CreateInstance(type);
  defaults_[keyText] = CachedObject{{}, created.object, &type, keyText};
  return created;
}

void Config::LogMissingNodeKey(const std::string& typeName) const {
  Log::ErrorFormat(
      "Unable to retrieve config node key for config node of type '{0}'. Please provide config node explicitly for this type.",
      typeName);
}

void Config::Update(const PropertyTree& patch) {
  root_->Merge(patch);
  // This pointer owns nothing: it only gives FindSubtree the type it takes. The patch stays the
  // caller's and must live until Update returns.
  std::shared_ptr<PropertyTree> patchRoot(std::shared_ptr<PropertyTree>(), const_cast<PropertyTree*>(&patch));

  const base::TypeRegistry& registry = base::TypeRegistry::Instance();
  const base::ClassInfo* configNodeClass = registry.FindClass<ConfigNode>();
  const base::ClassInfo* jsonConfigNodeClass = registry.FindClass<JsonConfigNode>();

  // Collect first: reading into an object may make its holders read the configuration again.
  struct Live {
    // A strong reference, so the object survives until the notifications are done even if a
    // handler drops the last other holder.
    std::shared_ptr<void> object;
    const base::ClassInfo* type;
    PropertyTree::TreePtr patch;
  };
  std::vector<Live> live;
  for (auto it = deserialized_.begin(); it != deserialized_.end();) {
    std::shared_ptr<void> object = it->second.object.lock();
    // Entries whose object or subtree is gone are dropped here; erase returns the next entry, so
    // the loop must not advance again.
    if (!object || it->second.tree.expired()) {
      it = deserialized_.erase(it);
      continue;
    }
    if (PropertyTree::TreePtr part = FindSubtree(patchRoot, it->second.key)) {
      live.push_back({std::move(object), it->second.type, std::move(part)});
    }
    ++it;
  }

  DeserializationArgs args;
  for (const Live& entry : live) {
    JsonDeserializer::DeserializeInto(base::ObjectRef{entry.object.get(), entry.type}, entry.patch, args);
  }
  // A second pass, so that a handler which looks at other settings finds them patched already.
  for (const Live& entry : live) {
    if (configNodeClass != nullptr && entry.type->IsAssignableTo(*configNodeClass)) {
      static_cast<ConfigNode*>(entry.type->CastTo(entry.object.get(), *configNodeClass))->OnContentExternallyUpdated();
    } else if (jsonConfigNodeClass != nullptr && entry.type->IsAssignableTo(*jsonConfigNodeClass)) {
      static_cast<JsonConfigNode*>(entry.type->CastTo(entry.object.get(), *jsonConfigNodeClass))
          ->OnContentExternallyUpdated();
    }
    ObjectPatched.Raise(base::ObjectRef{entry.object.get(), entry.type});
  }
}

}  // namespace Pellago
