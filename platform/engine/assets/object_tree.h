// ObjectTreeBuilder: builds game object trees from the node form that scene and template
// files share. Internal to the content loaders.
//
// A node:
//   {"name": "Fighter", "active": true, "tag": "Player",
//    "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//    "components": [{"type": "<registered component>", "enabled": true, "fields": {...}}],
//    "children": [node, ...]}
// or an instance of a template, with the same optional keys applied to the clone:
//   {"template": "Templates/Hair/CrewCut", "name": "Hair", ...}
//
// Building is two-phased so that references may point forwards: CreateNode makes every
// object and component of the file, FillFields then reads the component fields, resolving
// {"object": "Root/Child", "component": "<class>"} against the file's own roots (the first
// root with the first name, then Transform::Find for the rest). A component class that is
// not registered, or not addable (in a template: not copyable), is warned about and skipped;
// its object is still made.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/type_registry.h"
#include "platform/engine/assets/object_reader.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace engine::detail {

class ObjectTreeBuilder final : public ReferenceResolver {
 public:
  // `source` names the file in messages. The JSON given to CreateNode must outlive
  // FillFields.
  explicit ObjectTreeBuilder(std::string source);

  // Makes the node's object tree: under `parent`, else as a template root when
  // `asTemplate`, else as a root of the active scene. nullptr (warned) for a malformed
  // node or a template instance whose template cannot be loaded.
  GameObject* CreateNode(const nlohmann::json& node, Transform* parent, bool asTemplate);

  // Reads the fields of every component made so far, in creation order.
  void FillFields();

  Object* Resolve(const nlohmann::json& reference, std::string& error) override;

  ReadContext& context() { return context_; }

 private:
  struct Pending {
    Ref<Component> component;
    const base::ClassInfo* classInfo;
    const nlohmann::json* fields;
  };

  void ApplyNodeSettings(const nlohmann::json& node, GameObject& object);
  // In a template, components that cannot be copied are refused: no instance could be made.
  void AddComponents(const nlohmann::json& node, GameObject& object, bool asTemplate);

  ReadContext context_;
  std::vector<Ref<GameObject>> roots_;
  std::vector<Pending> pending_;
};

}  // namespace engine::detail
