/*
 * Reports nodes that are not set up, derives the key of nodes known by their type name, and
 * carries free-form node data between a property tree and the JSON text that is stored for it.
 */
#include "framework/core/config/config_node.h"

#include <typeinfo>

#include "base/type_registry.h"
#include "framework/core/json/json.h"
#include "framework/core/reflection_utility.h"
#include "framework/logging/log.h"

namespace Pellago {

void ConfigNode::LogNotSetUp(std::string_view nodeName, std::string_view serviceName) {
  Log::ErrorFormat(NotSetUpFormat, std::string(nodeName), std::string(serviceName));
}

std::string JsonConfigNode::Key() const {
  base::ObjectRef self = base::TypeRegistry::Instance().DynamicClassOf(this);
  // A class that is not exactly the object's dynamic type is turned down, so an unregistered
  // subclass does not take its registered base's key.
  if (!self || self.classInfo->Type() != std::type_index(typeid(*this))) return typeid(*this).name();
  return Utility::ReflectionUtility::StripAssemblyFullyQualifiedTypeName(self.classInfo->QualifiedName());
}

SerializedConfigNode::SerializedConfigNode() : genericData(PropertyTree::Create()) {}

void SerializedConfigNode::OnWillSerialize() {
  serializedGenericData = genericData ? Json::GetJsonFromPropertyTree(*genericData) : std::string();
  isDirty = false;
}

void SerializedConfigNode::OnDeserialization(const void* /*sender*/) {
  // Starting from a fresh tree drops earlier data and keeps genericData non-null when the text is
  // empty, fails to parse or yields no tree.
  genericData = PropertyTree::Create();
  if (serializedGenericData.empty()) return;
  try {
    if (PropertyTree::TreePtr tree = Json::GetPropertyTreeFromJson(serializedGenericData)) genericData = tree;
  } catch (const std::exception& error) {
    // Stored data that no longer parses leaves the node empty rather than failing the read
    // of everything around it.
    Log::Error(std::string("Could not read the generic data of a serialized config node: ") + error.what());
  }
}

}  // namespace Pellago
