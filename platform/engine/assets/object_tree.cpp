/*
 * Builds game objects from JSON nodes in two passes. CreateNode recurses through a node and its
 * children, making objects and components, and notes each top object in roots_ and each
 * component's unread fields in pending_. FillFields then reads those fields through ReadFields,
 * which calls back into Resolve when a value refers to another object of the file. Call CreateNode
 * for all the top nodes before FillFields, or references to later roots will not be found.
 */
#include "platform/engine/assets/object_tree.h"

#include <utility>

#include "platform/engine/assets/assets.h"
#include "platform/engine/assets/object_fields.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/quaternion.h"
#include "platform/engine/transform.h"
#include "platform/engine/vector3.h"

namespace engine::detail {
namespace {

using nlohmann::json;

// False means that out was not touched, either because the key is absent, which is silent, or
// because the value is malformed, which is warned about. Callers can therefore skip the setter and
// keep the present value.
bool ReadVector(const json& node, const char* key, Vector3& out, ReadContext& context) {
  const auto it = node.find(key);
  if (it == node.end()) return false;
  // The size is tested before the elements, since indexing a const JSON array past its end is
  // undefined.
  if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number()) {
    ContentWarning(context, std::string("\"") + key + "\" must be an array of three numbers");
    return false;
  }
  out = Vector3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
  return true;
}

// A value of another type is treated like a missing key, without a warning.
std::string TextOr(const json& node, const char* key, std::string fallback) {
  const auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::move(fallback);
}

}  // namespace

// The context points back at this builder, so a copied or moved builder would still resolve
// references against the first one.
ObjectTreeBuilder::ObjectTreeBuilder(std::string source) { context_.source = std::move(source); context_.resolver = this; }

GameObject* ObjectTreeBuilder::CreateNode(const json& node, Transform* parent, bool asTemplate) {
  if (!node.is_object()) {
    ContentWarning(context_, "an object node must be a JSON object");
    return nullptr;
  }
  GameObject* object = nullptr;
  if (const auto templatePath = node.find("template"); templatePath != node.end()) {
    if (!templatePath->is_string()) {
      ContentWarning(context_, "\"template\" must be a resource path");
      return nullptr;
    }
    GameObject* original = Assets::LoadTemplate(templatePath->get<std::string>());
    if (original == nullptr) {
      ContentWarning(context_, "no template at \"" + templatePath->get<std::string>() + "\"");
      return nullptr;
    }
    object = Object::Instantiate(original, parent);
    if (object == nullptr) return nullptr;
    // The name is set in either case, so an instance without its own "name" carries the template's
    // name, whatever Instantiate gave it.
    object->SetName(TextOr(node, "name", original->name()));
  } else {
    std::string name = TextOr(node, "name", "New Game Object");
    // A parent takes precedence over asTemplate: only the top object is created as a template, and
    // the nodes below it simply join its tree.
    if (parent != nullptr) {
      object = GameObject::Create(std::move(name), parent);
    } else if (asTemplate) {
      object = GameObject::CreateTemplate(std::move(name));
    } else {
      object = GameObject::Create(std::move(name));
    }
  }
  // Only top nodes are recorded, because Resolve starts from a root's name and walks down from
  // there.
  if (parent == nullptr) roots_.emplace_back(object);

  ApplyNodeSettings(node, *object);
  AddComponents(node, *object, asTemplate);
  if (const auto children = node.find("children"); children != node.end()) {
    if (!children->is_array()) {
      ContentWarning(context_, "\"children\" of \"" + object->name() + "\" must be an array");
    } else {
      // A child that cannot be made has already been warned about, so the result is ignored and
      // its siblings are still built.
      for (const json& child : *children) CreateNode(child, object->transform(), asTemplate);
    }
  }
  // Last, so that a node authored inactive is complete when something activates it.
  if (const auto active = node.find("active"); active != node.end()) {
    if (active->is_boolean()) {
      object->SetActive(active->get<bool>());
    } else {
      ContentWarning(context_, "\"active\" of \"" + object->name() + "\" must be true or false");
    }
  }
  return object;
}

// Keys that are absent leave the object alone, so a template instance keeps the tag and transform
// of its template except where the node overrides them.
void ObjectTreeBuilder::ApplyNodeSettings(const json& node, GameObject& object) {
  if (const auto tag = node.find("tag"); tag != node.end() && tag->is_string()) object.SetTag(tag->get<std::string>());
  Transform& transform = *object.transform();
  Vector3 value;
  if (ReadVector(node, "position", value, context_)) transform.SetLocalPosition(value);
  if (ReadVector(node, "rotation", value, context_)) transform.SetLocalRotation(Quaternion::Euler(value));
  if (ReadVector(node, "scale", value, context_)) transform.SetLocalScale(value);
}

void ObjectTreeBuilder::AddComponents(const json& node, GameObject& object, bool asTemplate) {
  const auto components = node.find("components");
  if (components == node.end()) return;
  if (!components->is_array()) {
    ContentWarning(context_, "\"components\" of \"" + object.name() + "\" must be an array");
    return;
  }
  const base::TypeRegistry& registry = base::TypeRegistry::Instance();
  for (const json& entry : *components) {
    const std::string typeName = entry.is_object() ? TextOr(entry, "type", "") : "";
    const base::ClassInfo* classInfo = registry.FindClassIncludingFormerNames(typeName);
    // The factory is attached to the class as a declaration. A class that is registered without
    // one is refused in the same way as an unknown name.
    const ComponentFactory* factory = classInfo != nullptr ? classInfo->GetDeclaration<ComponentFactory>() : nullptr;
    if (factory == nullptr) {
      ContentWarning(context_, "\"" + object.name() + "\": \"" + typeName + "\" is not a component class that content can add");
      continue;
    }
    if (asTemplate && !factory->cloneable) {
      ContentWarning(context_, "\"" + object.name() + "\": \"" + typeName +
                                   "\" cannot be copied, so it cannot be part of a template");
      continue;
    }
    Component* component = factory->create(object);
    if (component == nullptr) continue;
    if (const auto enabled = entry.find("enabled"); enabled != entry.end() && enabled->is_boolean()) {
      // The switch exists on Behaviour only; on other components "enabled" is ignored. It is set
      // before the fields are read, as those wait for FillFields.
      if (auto* behaviour = dynamic_cast<Behaviour*>(component)) behaviour->SetEnabled(enabled->get<bool>());
    }
    if (const auto fields = entry.find("fields"); fields != entry.end()) {
      // This stores a pointer into the caller's JSON, not a copy. The component is held by Ref so
      // that FillFields can tell if it has gone in the meantime.
      pending_.push_back(Pending{Ref<Component>(component), classInfo, &*fields});
    }
  }
}

void ObjectTreeBuilder::FillFields() {
  const base::TypeRegistry& registry = base::TypeRegistry::Instance();
  // Nothing reached from this loop may add nodes to the same builder, since growing pending_ would
  // invalidate the iteration.
  for (const Pending& pending : pending_) {
    Component* component = pending.component.Get();
    if (component == nullptr) continue;
    // The object pointer must be the component as its registered class.
    base::ObjectRef self = registry.DynamicClassOf(component);
    // Field addresses are computed from a pointer to the registered class, and a base part may lie
    // at another address than the whole object. The component is therefore first taken as its
    // dynamic class and then cast to the class named in the content.
    void* object = self ? self.classInfo->CastTo(self.object, *pending.classInfo) : nullptr;
    if (object == nullptr) continue;
    ReadFields(*pending.fields, object, *pending.classInfo, context_);
  }
  // Drops the pointers into the JSON and keeps a second call from reading the same fields again.
  pending_.clear();
}

Object* ObjectTreeBuilder::Resolve(const json& reference, std::string& error) {
  const auto path = reference.find("object");
  if (path == reference.end() || !path->is_string() || path->get<std::string>().empty()) {
    error = "an object reference needs an \"object\" path";
    return nullptr;
  }
  const std::string text = path->get<std::string>();
  const std::size_t slash = text.find('/');
  // For "Root/Arm/Hand" the slash is at 4, giving the root "Root" and "Arm/Hand" for Find. Without
  // a slash the whole text is the root name.
  const std::string rootName = text.substr(0, slash);
  GameObject* found = nullptr;
  for (const Ref<GameObject>& root : roots_) {
    GameObject* candidate = root.Get();
    // The first root of that name wins, so a later root with the same name cannot be reached by
    // path.
    if (candidate != nullptr && candidate->name() == rootName) {
      found = candidate;
      break;
    }
  }
  if (found != nullptr && slash != std::string::npos) {
    Transform* child = found->transform()->Find(text.substr(slash + 1));
    found = child != nullptr ? child->gameObject() : nullptr;
  }
  if (found == nullptr) {
    error = "no object \"" + text + "\" in this file";
    return nullptr;
  }
  const auto component = reference.find("component");
  // Without "component" the game object itself is returned, and the handle's assign looks for what
  // fits it.
  if (component == reference.end()) return found;
  if (!component->is_string()) {
    error = "\"component\" must be a class name";
    return nullptr;
  }
  const base::TypeRegistry& registry = base::TypeRegistry::Instance();
  const base::ClassInfo* wanted = registry.FindClassIncludingFormerNames(component->get<std::string>());
  if (wanted == nullptr) {
    error = "unknown class \"" + component->get<std::string>() + "\"";
    return nullptr;
  }
  for (Component* candidate : found->GetComponents<Component>()) {
    base::ObjectRef self = registry.DynamicClassOf(candidate);
    // A base class name also matches, and the first fitting component in GetComponents order is
    // taken.
    if (self && self.classInfo->IsAssignableTo(*wanted)) return candidate;
  }
  error = "\"" + text + "\" has no " + wanted->FullName() + " component";
  return nullptr;
}

}  // namespace engine::detail
