// Json: the framework's JSON facade.
//
// Text and trees: GetPropertyTreeFromJson parses (JsonParser), GetJsonFromPropertyTree writes
// (leaves before child trees). Objects: SerializeToString writes a value by its registered
// fields (JsonSerializer), DeserializeFromPropertyTree / DeserializeFromString read one
// (JsonDeserializer). The typed forms take any type TypeOf describes: registered classes,
// lists, arrays, dictionaries, optionals, shared pointers and scalars; a class is written by
// its most derived registered class.
//
// Nesting: text nested deeper than MaxNestingDepth objects and arrays is rejected with
// InvalidJsonFormatException; the object writer writes values below that depth as null (and
// logs), which also stops cycles of shared objects; trees are written with an explicit stack.
//
// The older "container" forms are the tree forms under another name, except that parsing
// text into a container is no longer supported.
//
// Safe from any thread once type registration is done.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/type_registry.h"
#include "framework/core/exceptions.h"
#include "framework/core/json/json_deserializer.h"
#include "framework/core/json/json_limits.h"
#include "framework/core/json/json_serializer.h"
#include "framework/core/property_tree.h"

namespace Pellago {

class Json {
 public:
  static constexpr int MaxNestingDepth = kJsonMaxNestingDepth;

  // ---- Objects to text ----

  // Compact text of `value`, or laid out for reading (JsonUtility::PrettyPrintJson).
  template <class T>
  static std::string SerializeToString(const T& value, bool prettyPrint = false);
  // The same for a value known by its description.
  static std::string SerializeToString(const void* value, const base::TypeDesc& type, bool prettyPrint = false);
  // The same for an object of a registered class (`value.object` points at it as that class).
  static std::string SerializeToString(base::ObjectRef value, bool prettyPrint = false);

  // `value` written and parsed again; null when it is written as a scalar.
  template <class T>
  static PropertyTree::TreePtr SerializeToPropertyTree(const T& value) {
    return GetPropertyTreeFromJson(SerializeToString(value));
  }

  // ---- Text and trees ----

  // See JsonParser::ParseJsonToPropertyTree: an empty tree for empty text, null for a text
  // holding a single scalar; InvalidJsonFormatException for malformed text.
  static PropertyTree::TreePtr GetPropertyTreeFromJson(std::string_view input);

  static std::string GetJsonFromPropertyTree(const PropertyTree& propertyTree, bool prettyPrint = false);
  // "null" for an absent tree.
  static std::string GetJsonFromPropertyTree(const PropertyTree::TreePtr& propertyTree, bool prettyPrint = false);

  // ---- Trees and text to objects ----

  // A new object of `type` (or of the class named by the tree's "core_InstanceType").
  static base::SharedObject DeserializeFromPropertyTree(const base::ClassInfo* type,
                                                        const PropertyTree::TreePtr& propertyTree);
  // Parses `input` first; logs "Can't deserialize as object" and gives nothing when the text
  // holds no object or array.
  static base::SharedObject DeserializeFromString(const base::ClassInfo* type, std::string_view input);

  template <class T>
  static std::shared_ptr<T> DeserializeFromPropertyTree(const PropertyTree::TreePtr& propertyTree);
  template <class T>
  static std::shared_ptr<T> DeserializeFromString(std::string_view input);

  // ---- Text helpers ----

  // `val` inside double quotes, unchanged otherwise.
  static std::string Enquote(std::string_view val);
  // `stringToEscape` with JSON escapes (see json_text.h).
  static std::string Escape(std::string_view stringToEscape);

  // ---- Container forms ----

  template <class T>
  static PropertyTree::TreePtr SerializeToContainer(const T& value) {
    return SerializeToPropertyTree(value);
  }
  static std::string GetJsonFromContainer(const PropertyTree::TreePtr& container, bool prettyPrint = false) {
    return GetJsonFromPropertyTree(container, prettyPrint);
  }
  static base::SharedObject DeserializeFromContainer(const base::ClassInfo* type, const PropertyTree::TreePtr& container) {
    return DeserializeFromPropertyTree(type, container);
  }
  template <class T>
  static std::shared_ptr<T> DeserializeFromContainer(const PropertyTree::TreePtr& container) {
    return DeserializeFromPropertyTree<T>(container);
  }
  // Not supported any more: throws NotSupportedException.
  [[noreturn]] static PropertyTree::TreePtr GetContainerFromJson(std::string_view input);

 private:
  static std::string Finish(std::string text, bool prettyPrint);
  static void LogCantDeserialize();
};

// =======================================================================================
// Template definitions
// =======================================================================================

template <class T>
std::string Json::SerializeToString(const T& value, bool prettyPrint) {
  if constexpr (std::is_same_v<T, PropertyTree>) {
    return GetJsonFromPropertyTree(value, prettyPrint);
  } else if constexpr (std::is_class_v<T> && std::is_polymorphic_v<T>) {
    // A polymorphic object is written as its most derived registered class.
    const base::ObjectRef object = base::TypeRegistry::Instance().DynamicClassOf(&value);
    if (object) {
      std::string text;
      // Written from an abstract type, the concrete type goes with it.
      JsonSerializer::SerializeClass(text, object, std::is_abstract_v<T>);
      return Finish(std::move(text), prettyPrint);
    }
    return SerializeToString(static_cast<const void*>(&value), base::TypeOf<T>(), prettyPrint);
  } else {
    return SerializeToString(static_cast<const void*>(&value), base::TypeOf<T>(), prettyPrint);
  }
}

template <class T>
std::shared_ptr<T> Json::DeserializeFromPropertyTree(const PropertyTree::TreePtr& propertyTree) {
  // A class is created by the reader (possibly as the class the tree names); any other value
  // is made here and filled in place.
  auto readClass = [&]() -> std::shared_ptr<T> {
    const base::ClassInfo* classInfo = base::TypeRegistry::Instance().FindClass<T>();
    base::SharedObject object = DeserializeFromPropertyTree(classInfo, propertyTree);
    if (!object.object || classInfo == nullptr) return nullptr;
    void* cast = object.classInfo->CastTo(object.object.get(), *classInfo);
    if (cast == nullptr) return nullptr;
    return std::shared_ptr<T>(object.object, static_cast<T*>(cast));
  };
  if constexpr (std::is_same_v<T, PropertyTree>) {
    return propertyTree;
  } else if constexpr (std::is_abstract_v<T>) {
    return readClass();
  } else {
    const base::TypeDesc& type = base::TypeOf<T>();
    if (type.kind == base::TypeKind::Object) return readClass();
    if (!propertyTree) {
      Exceptions::Throw(ArgumentNullException("propertyTree", "Property tree cannot be null"));
      return nullptr;
    }
    auto result = std::make_shared<T>();
    DeserializationArgs args;
    JsonDeserializer::DeserializeInto(result.get(), type, propertyTree, args);
    return result;
  }
}

template <class T>
std::shared_ptr<T> Json::DeserializeFromString(std::string_view input) {
  PropertyTree::TreePtr tree = GetPropertyTreeFromJson(input);
  if (!tree) {
    LogCantDeserialize();
    return nullptr;
  }
  return DeserializeFromPropertyTree<T>(tree);
}

}  // namespace Pellago
