#include "framework/core/json/json_deserializer.h"

#include <charconv>
#include <string>
#include <vector>

#include "base/text.h"
#include "framework/core/exceptions.h"
#include "framework/core/json/custom_json_serialization.h"
#include "framework/core/json/deserialization_callback.h"
#include "framework/core/json/invalid_json_format_exception.h"
#include "framework/core/json/json_limits.h"
#include "framework/logging/log.h"
#include "framework/core/json/json_serializer.h"
#include "framework/core/json/json_tree_writer.h"
#include "framework/core/json/json_utility.h"
#include "framework/core/reflection_utility.h"

namespace Pellago {
namespace {

using base::TypeKind;

void LogParseFailure(std::string_view fieldName, std::string_view text) {
  Log::Error(base::Format("Can't parse and match type for field: {0} with value '{1}'", fieldName, text));
}

bool IsDecimalInteger(std::string_view text) {
  std::size_t i = text.starts_with('-') ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Whether a leaf sets a value of `type` empty: a parsed null, or the text "null". Only a
// parsed *string* "null" read into a text stays the text, so that a string holding "null"
// reads back as written.
bool IsNullLeaf(const PropertyTree::LeafView& leaf, const base::TypeDesc& type) {
  const bool parsed = !leaf.IsPlain();
  if (parsed && leaf.ObjectType() == JsonObjectType::Null) return true;
  if (leaf.Value() != "null") return false;
  const bool text = type.kind == TypeKind::String ||
                    (type.kind == TypeKind::Nullable && type.element->kind == TypeKind::String);
  return !(text && parsed && leaf.ObjectType() == JsonObjectType::String);
}

// Sets a value to its empty state: zero, false, empty text, no object, no elements.
void SetEmpty(void* value, const base::TypeDesc& type) {
  if (type.scalar != nullptr) {
    type.scalar->set(value, base::Value{});
    return;
  }
  switch (type.kind) {
    case TypeKind::Nullable: type.nullable->reset(value); break;
    case TypeKind::SharedPtr: type.sharedPtr->reset(value); break;
    case TypeKind::List:
    case TypeKind::Array: type.list->clear(value); break;
    case TypeKind::Dictionary: type.dictionary->clear(value); break;
    case TypeKind::Delegate: type.delegate->reset(value); break;
    default: break;  // an object held by value keeps its fields
  }
}

// The class an encoded type names. The writer writes "Full.Name, Module"; the registry knows
// classes by full name, so the module part (the first ", " outside generic brackets) is
// dropped when the whole name is not found.
const base::ClassInfo* FindEncodedType(std::string_view encoded) {
  const std::string name = Utility::ReflectionUtility::StripAssemblyFullyQualifiedTypeName(encoded);
  if (const base::ClassInfo* found = Utility::ReflectionUtility::GetTypeIncludingFormerNames(name)) return found;
  int depth = 0;
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '[') ++depth;
    if (name[i] == ']') --depth;
    if (depth == 0 && name[i] == ',' && name[i + 1] == ' ') {
      return Utility::ReflectionUtility::GetTypeIncludingFormerNames(std::string_view(name).substr(0, i));
    }
  }
  return nullptr;
}

// Where each member of `tree` (leaves first, then child trees) goes in a list of `count`
// elements: its index key when every key is a distinct index below `count`, else its place in
// that order.
std::vector<std::size_t> ElementSlots(const PropertyTree& tree, std::size_t count) {
  std::vector<std::size_t> slots;
  slots.reserve(count);
  std::vector<bool> taken(count, false);
  auto place = [&](std::optional<std::uint32_t> index, std::string_view key) {
    std::size_t slot = 0;
    if (index) {
      slot = *index;
    } else {
      const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), slot);
      if (ec != std::errc() || end != key.data() + key.size() || key.empty()) return false;
    }
    if (slot >= count || taken[slot]) return false;
    taken[slot] = true;
    slots.push_back(slot);
    return true;
  };
  bool byIndex = tree.HasSequentialLayout();
  for (const PropertyTree::LeafView leaf : tree.Properties()) byIndex = byIndex && place(leaf.Index(), leaf.Key());
  for (const PropertyTree::ChildView child : tree.PropertyTrees()) byIndex = byIndex && place(child.Index(), child.Key());
  if (!byIndex) {
    slots.clear();
    for (std::size_t i = 0; i < count; ++i) slots.push_back(i);
  }
  return slots;
}

class Reader {
 public:
  explicit Reader(DeserializationArgs& args)
      : args_(args),
        customClass_(base::TypeRegistry::Instance().FindClass<ICustomJsonSerialization>()),
        callbackClass_(base::TypeRegistry::Instance().FindClass<IDeserializationCallback>()) {}

  // A new object of `type`, or of the class the tree names when that is a `type`. A named
  // class that is not one is the document's fault: at the top it fails the read, below it
  // the member is skipped with the parse error, and nothing is made of it either way.
  base::SharedObject ReadNew(const base::ClassInfo& type, const PropertyTree::TreePtr& tree, int depth,
                             std::string_view name, bool topLevel) {
    const base::ClassInfo* actual = InstanceType(*tree);
    if (actual != nullptr && actual != &type && !actual->IsAssignableTo(type)) {
      if (!topLevel) {
        LogParseFailure(name, actual->FullName());
        return {};
      }
      const std::string message =
          base::Format("The encoded type {0} is not a {1}", actual->FullName(), type.FullName());
      Log::Error(message);
      throw InvalidJsonFormatException(message);
    }
    if (actual == nullptr) actual = &type;
    std::shared_ptr<void> object = actual->CanCreate() ? actual->Create() : nullptr;
    if (!object) {
      Log::Error(base::Format("Can't create an instance of type {0} when deserializing object", actual->FullName()));
      return {};
    }
    Fill({object.get(), actual}, tree, depth);
    return {std::move(object), actual};
  }

  // Reads a child tree into the value at `value`.
  void ReadTree(void* value, const base::TypeDesc& type, const PropertyTree::TreePtr& tree, std::string_view name,
                int depth) {
    if (depth >= kJsonMaxNestingDepth) {
      throw InvalidJsonFormatException(base::Format(
          "The property tree is nested deeper than {0} levels and can't be deserialized", kJsonMaxNestingDepth));
    }
    switch (type.kind) {
      case TypeKind::SharedPtr: {
        if (type.valueType == typeid(PropertyTree)) {
          *static_cast<PropertyTree::TreePtr*>(value) = tree;
          return;
        }
        const base::ClassInfo* declared = type.Class();
        if (declared == nullptr) {
          LogParseFailure(name, TreeText(*tree));
          return;
        }
        base::SharedObject object = ReadNew(*declared, tree, depth, name, false);
        if (object.object && !type.sharedPtr->set(value, object.object, *object.classInfo)) {
          LogParseFailure(name, object.classInfo->FullName());
        }
        return;
      }
      case TypeKind::Object: {
        const base::ClassInfo* classInfo = type.Class();
        if (classInfo == nullptr) {
          LogParseFailure(name, TreeText(*tree));
          return;
        }
        Fill({value, classInfo}, tree, depth);
        return;
      }
      case TypeKind::Nullable:
        ReadTree(type.nullable->emplace(value), *type.element, tree, name, depth);
        return;
      case TypeKind::List:
      case TypeKind::Array: {
        if (type.element == nullptr) {
          Log::Error(base::Format("Could not fetch array element type from array of type {0}", type.Name()));
          return;
        }
        type.list->clear(value);
        const std::size_t count = tree->PropertyCount() + tree->PropertyTreeCount();
        type.list->resize(value, count);
        // A parsed array keeps each element's position in its key, so elements go back to
        // where they stood in the text even though the tree holds scalars and nested values
        // apart. A tree built by code with other keys is read leaves first, then child trees.
        const std::vector<std::size_t> slots = ElementSlots(*tree, count);
        std::size_t index = 0;
        for (const PropertyTree::LeafView leaf : tree->Properties()) {
          const std::size_t slot = slots[index++];
          SetFromLeaf(type.list->element(value, slot), *type.element, leaf, base::Format("array[{0}]", slot));
        }
        for (const PropertyTree::ChildView child : tree->PropertyTrees()) {
          void* target = type.list->element(value, slots[index++]);
          ReadTree(target, *type.element, child.Tree(), name, depth + 1);
        }
        return;
      }
      case TypeKind::Dictionary: {
        type.dictionary->clear(value);
        for (const PropertyTree::LeafView leaf : tree->Properties()) {
          void* entry = Entry(value, type, leaf.Key());
          if (entry != nullptr) SetFromLeaf(entry, *type.element, leaf, leaf.Key());
        }
        for (const PropertyTree::ChildView child : tree->PropertyTrees()) {
          void* entry = Entry(value, type, child.Key());
          if (entry != nullptr) ReadTree(entry, *type.element, child.Tree(), child.Key(), depth + 1);
        }
        return;
      }
      default:
        LogParseFailure(name, TreeText(*tree));
        return;
    }
  }

  // Sets the value at `value` from a leaf's text.
  void SetFromLeaf(void* value, const base::TypeDesc& type, const PropertyTree::LeafView& leaf, std::string_view name) {
    if (IsNullLeaf(leaf, type)) {
      SetEmpty(value, type);
      return;
    }
    const std::string_view text = leaf.Value();
    if (type.kind == TypeKind::String) {
      // A string field takes the text itself: assigned directly rather than through a parsed
      // value, which would copy each text twice (documents are mostly strings).
      static_cast<std::string*>(value)->assign(text);
      return;
    }
    if (type.scalar != nullptr) {
      const std::optional<base::Value> parsed = JsonDeserializer::TryParseValueType(type, text, name);
      if (parsed && !type.scalar->set(value, *parsed)) LogParseFailure(name, text);
      return;
    }
    if (type.kind == TypeKind::Nullable && type.element->scalar != nullptr) {
      const std::optional<base::Value> parsed = JsonDeserializer::TryParseValueType(*type.element, text, name);
      if (!parsed) return;
      if (!type.element->scalar->set(type.nullable->emplace(value), *parsed)) {
        type.nullable->reset(value);
        LogParseFailure(name, text);
      }
      return;
    }
    LogParseFailure(name, text);
  }

  // Fills an existing object from a tree.
  void Fill(base::ObjectRef object, const PropertyTree::TreePtr& tree, int depth) {
    const base::ClassInfo& classInfo = *object.classInfo;
    if (customClass_ != nullptr && classInfo.IsAssignableTo(*customClass_)) {
      static_cast<ICustomJsonSerialization*>(classInfo.CastTo(object.object, *customClass_))->Deserialize(tree);
    } else {
      const DeserializationArgs::ClassFields& fields = args_.FieldsOf(classInfo);
      for (const PropertyTree::LeafView leaf : tree->Properties()) {
        const base::FieldInfo* field = Lookup(fields, leaf.Key());
        if (field != nullptr) SetFromLeaf(field->Address(object.object), *field->type, leaf, field->name);
      }
      for (const PropertyTree::ChildView child : tree->PropertyTrees()) {
        const base::FieldInfo* field = Lookup(fields, child.Key());
        if (field != nullptr) ReadTree(field->Address(object.object), *field->type, child.Tree(), field->name, depth + 1);
      }
    }
    if (callbackClass_ != nullptr && classInfo.IsAssignableTo(*callbackClass_)) {
      static_cast<IDeserializationCallback*>(classInfo.CastTo(object.object, *callbackClass_))->OnDeserialization(tree.get());
    }
  }

 private:
  static const base::FieldInfo* Lookup(const DeserializationArgs::ClassFields& fields, std::string_view key) {
    if (auto it = fields.byName.find(key); it != fields.byName.end()) return it->second;
    if (auto it = fields.byAlias.find(key); it != fields.byAlias.end()) return it->second;
    return nullptr;
  }

  void* Entry(void* dictionary, const base::TypeDesc& type, std::string_view keyText) {
    const std::optional<base::Value> key = JsonDeserializer::TryParseValueType(*type.key, keyText);
    void* entry = key ? type.dictionary->insert(dictionary, *key) : nullptr;
    if (entry == nullptr) LogParseFailure(keyText, keyText);
    return entry;
  }

  // The class named by the tree's "core_InstanceType" leaf, when it names a known one. A name
  // no class could have, or one the type lookup refuses, is a bad document.
  static const base::ClassInfo* InstanceType(const PropertyTree& tree) {
    if (!tree.ContainsPropertyKey(JsonSerializer::EncodedTypeKey)) return nullptr;
    const std::optional<std::string_view> name = tree.GetPropertyText(JsonSerializer::EncodedTypeKey);
    if (!name || name->empty()) return nullptr;
    if (name->size() > Utility::ReflectionUtility::MaxTypeNameLength) {
      const std::string message = base::Format("The encoded type name is {0} characters long; more than {1} are refused",
                                               name->size(), Utility::ReflectionUtility::MaxTypeNameLength);
      Log::Error(message);
      throw InvalidJsonFormatException(message);
    }
    try {
      return FindEncodedType(*name);
    } catch (const ArgumentException& e) {
      throw InvalidJsonFormatException(e.Message(), std::current_exception());
    }
  }

  static std::string TreeText(const PropertyTree& tree) {
    std::string text;
    detail::AppendPropertyTree(text, tree);
    return text;
  }

  DeserializationArgs& args_;
  const base::ClassInfo* customClass_;
  const base::ClassInfo* callbackClass_;
};

}  // namespace

const DeserializationArgs::ClassFields& DeserializationArgs::FieldsOf(const base::ClassInfo& type) {
  auto it = fieldCache.find(&type);
  if (it != fieldCache.end()) return it->second;
  ClassFields entry;
  entry.fields = Utility::JsonUtility::GetSerializableFields(type);
  for (const base::FieldInfo* field : entry.fields) {
    entry.byName.emplace(field->name, field);  // the most derived field of a name wins
    if (!field->serializeToJsonAs.empty()) entry.byAlias.emplace(field->serializeToJsonAs, field);
  }
  return fieldCache.emplace(&type, std::move(entry)).first->second;
}

base::SharedObject JsonDeserializer::DeserializeFromPropertyTree(const base::ClassInfo* type,
                                                                 const PropertyTree::TreePtr& propertyTree) {
  DeserializationArgs args;
  return DeserializeFromPropertyTree(type, propertyTree, args);
}

base::SharedObject JsonDeserializer::DeserializeFromPropertyTree(const base::ClassInfo* type,
                                                                 const PropertyTree::TreePtr& propertyTree,
                                                                 DeserializationArgs& args) {
  if (!propertyTree) {
    Exceptions::Throw(ArgumentNullException("propertyTree", "Property tree cannot be null"));
    return {};
  }
  if (type == nullptr) {
    Exceptions::Throw(ArgumentNullException("type", "Type cannot be null when deserializing object"));
    return {};
  }
  return Reader(args).ReadNew(*type, propertyTree, 0, {}, true);
}

void JsonDeserializer::DeserializeInto(void* value, const base::TypeDesc& type, const PropertyTree::TreePtr& propertyTree,
                                       DeserializationArgs& args) {
  if (!propertyTree) {
    Exceptions::Throw(ArgumentNullException("propertyTree", "Property tree cannot be null"));
    return;
  }
  Reader(args).ReadTree(value, type, propertyTree, {}, 0);
}

void JsonDeserializer::DeserializeInto(base::ObjectRef object, const PropertyTree::TreePtr& propertyTree,
                                       DeserializationArgs& args) {
  if (!propertyTree) {
    Exceptions::Throw(ArgumentNullException("propertyTree", "Property tree cannot be null"));
    return;
  }
  if (!object) return;
  Reader(args).Fill(object, propertyTree, 0);
}

const base::FieldInfo* JsonDeserializer::GetFieldForKey(const base::ClassInfo& type, std::string_view key,
                                                        DeserializationArgs& args) {
  const DeserializationArgs::ClassFields& fields = args.FieldsOf(type);
  if (auto it = fields.byName.find(key); it != fields.byName.end()) return it->second;
  if (auto it = fields.byAlias.find(key); it != fields.byAlias.end()) return it->second;
  return nullptr;
}

std::optional<base::Value> JsonDeserializer::TryParseValueType(const base::TypeDesc& type, std::string_view text) {
  auto wrap = [](const auto& parsed) -> std::optional<base::Value> {
    if (!parsed) return std::nullopt;
    using V = std::decay_t<decltype(*parsed)>;
    if constexpr (std::is_floating_point_v<V>) {
      return base::Value(static_cast<double>(*parsed));
    } else if constexpr (std::is_signed_v<V>) {
      return base::Value(static_cast<std::int64_t>(*parsed));
    } else {
      return base::Value(static_cast<std::uint64_t>(*parsed));
    }
  };
  switch (type.kind) {
    case TypeKind::String: return base::Value(std::string(text));
    case TypeKind::Bool:
      if (base::EqualsIgnoreCase(text, "true")) return base::Value(true);
      if (base::EqualsIgnoreCase(text, "false")) return base::Value(false);
      return std::nullopt;
    case TypeKind::Int8: return wrap(base::ParseInt8(text));
    case TypeKind::Int16: return wrap(base::ParseInt16(text));
    case TypeKind::Int32: return wrap(base::ParseInt32(text));
    case TypeKind::Int64: return wrap(base::ParseInt64(text));
    case TypeKind::UInt8: return wrap(base::ParseUInt8(text));
    case TypeKind::UInt16: return wrap(base::ParseUInt16(text));
    case TypeKind::UInt32: return wrap(base::ParseUInt32(text));
    case TypeKind::UInt64: return wrap(base::ParseUInt64(text));
    case TypeKind::Float: return wrap(base::ParseFloat(text));
    case TypeKind::Double: return wrap(base::ParseDouble(text));
    case TypeKind::Char: {
      // One UTF-16 unit given as itself (one to three UTF-8 bytes), else a decimal code.
      const std::u16string units = base::Utf8ToUtf16(text);
      if (units.size() == 1 && units[0] != u'\uFFFD') return base::Value(std::string(text));
      if (!IsDecimalInteger(text) || text.starts_with('-')) return std::nullopt;
      return wrap(base::ParseUInt16(text));
    }
    case TypeKind::Enum: {
      if (IsDecimalInteger(text)) return wrap(base::ParseInt64(text));
      const base::EnumInfo* info = type.Enum();
      if (info == nullptr) return std::nullopt;
      if (const base::EnumMember* member = info->FindByName(text)) return base::Value(member->value);
      // A flag combination is written as "A, B"; read it back the same way.
      if (info->IsFlags() && text.find(',') != std::string_view::npos) {
        if (auto combined = info->TryParse(text)) return base::Value(*combined);
      }
      return std::nullopt;
    }
    case TypeKind::DateTime: {
      const std::optional<base::DateTime> parsed = base::DateTime::Parse(text);
      if (!parsed) return std::nullopt;
      return base::Value(*parsed);
    }
    default: return std::nullopt;
  }
}

std::optional<base::Value> JsonDeserializer::TryParseValueType(const base::TypeDesc& type, std::string_view text,
                                                               std::string_view fieldName) {
  std::optional<base::Value> parsed = TryParseValueType(type, text);
  if (!parsed) LogParseFailure(fieldName, text);
  return parsed;
}

}  // namespace Pellago
