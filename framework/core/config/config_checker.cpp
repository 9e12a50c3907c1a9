/*
 * Checks a configuration text against the type registry and returns findings with line, column and
 * key path. The JSON reader drives PositionSink, which builds a tree of Value objects that
 * remember their byte offsets, and Lines turns those offsets into positions. Checker then walks
 * that tree beside the registered classes: node levels lead to CheckObject, which calls CheckValue
 * for each known field, which in turn calls CheckObject for nested objects. Malformed JSON ends
 * the check with a single finding, while mistakes in well-formed JSON are collected side by side.
 */
#include "framework/core/config/config_checker.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "base/settings_declarations.h"
#include "base/text.h"
#include "framework/core/config/config_node.h"
#include "framework/core/json/custom_json_serialization.h"
#include "framework/core/json/invalid_json_format_exception.h"
#include "framework/core/json/json_deserializer.h"
#include "framework/core/json/json_serializer.h"
#include "framework/core/json/json_text_reader.h"
#include "framework/core/reflection_utility.h"

namespace Pellago {
namespace {

using base::TypeDesc;
using base::TypeKind;

// ---------------------------------------------------------------------------------------
// [SECTION] The document with positions
// ---------------------------------------------------------------------------------------

// The parsed document as the checker needs it: members in text order, each with the byte
// offset where it begins. (The property tree keeps leaves and child trees apart and knows no
// positions.)
struct Value {
  enum class Kind { Object, Array, Leaf };
  Kind kind = Kind::Leaf;
  std::string key;
  std::size_t offset = 0;
  JsonObjectType leafType = JsonObjectType::Null;
  std::string text;
  bool improper = false;  // an unquoted text that is no JSON value
  std::vector<std::unique_ptr<Value>> members;

  bool IsNull() const { return kind == Kind::Leaf && leafType == JsonObjectType::Null; }
  // Gives the first member of that name when a key was written twice. Elements of an array carry
  // their index as key, so "0" is the first one.
  const Value* Member(std::string_view name) const {
    for (const auto& m : members)
      if (m->key == name) return m.get();
    return nullptr;
  }
};

// Takes the reader's callbacks and builds the Value tree. Sink and reader need each other: the
// reader is constructed with the sink, and the sink asks the reader for offsets, so SetReader must
// be called before reading starts. A Node is a plain pointer into the tree; it stays valid while
// siblings are added, because members holds its values through unique_ptr.
class PositionSink {
 public:
  using Node = Value*;
  using Reader = detail::JsonTextReader<PositionSink>;

  void SetReader(const Reader* reader) { reader_ = reader; }

  Node Root(bool array) {
    root_ = std::make_unique<Value>();
    root_->kind = array ? Value::Kind::Array : Value::Kind::Object;
    // The opening bracket has just been read.
    root_->offset = reader_->Offset() == 0 ? 0 : reader_->Offset() - 1;
    return root_.get();
  }

  Node Child(Node parent, std::string_view key, bool array) {
    Value& child = Add(parent, key);
    child.kind = array ? Value::Kind::Array : Value::Kind::Object;
    return &child;
  }

  Node Child(Node parent, std::uint32_t index, bool array) { return Child(parent, std::to_string(index), array); }

  void Leaf(Node parent, std::string_view key, std::string_view text, JsonObjectType type) {
    Value& leaf = Add(parent, key);
    leaf.leafType = type;
    leaf.text = std::string(text);
    // The mark belongs to this one leaf, so it is cleared at once and cannot reach the next value.
    leaf.improper = improperPending_;
    improperPending_ = false;
  }
  void Leaf(Node parent, std::uint32_t index, std::string_view text, JsonObjectType type) {
    Leaf(parent, std::to_string(index), text, type);
  }

  // Nothing is left to do, since Add links a value to its parent as soon as it begins.
  void Close(Node /*node*/) {}

  // Comes right before the Leaf of the same value.
  void ImproperValue(std::string_view /*text*/) { improperPending_ = true; }

  // Hands the whole tree to the caller and leaves root_ null.
  std::unique_ptr<Value> TakeRoot() { return std::move(root_); }
  // Keys given twice in one object, by the offset of the second.
  const std::vector<std::pair<std::size_t, std::string>>& Duplicates() const { return duplicates_; }

 private:
  // Appends a value to its parent and notes a repeated key. The lookup has to come before
  // push_back, or the new value would find itself. A repeated member is still added, so the
  // checker looks at both.
  Value& Add(Node parent, std::string_view key) {
    auto value = std::make_unique<Value>();
    value->key = std::string(key);
    value->offset = reader_->MemberOffset();
    if (parent->kind == Value::Kind::Object && parent->Member(key) != nullptr)
      duplicates_.emplace_back(value->offset, value->key);
    parent->members.push_back(std::move(value));
    return *parent->members.back();
  }

  const Reader* reader_ = nullptr;
  std::unique_ptr<Value> root_;
  bool improperPending_ = false;
  std::vector<std::pair<std::size_t, std::string>> duplicates_;
};

// Byte offsets to lines and columns (columns in characters, not bytes).
class Lines {
 public:
  // Keeps a view of the text, not a copy, so the text must outlive this object. starts_ is
  // ascending and begins with 0, which gives even an empty text one line.
  explicit Lines(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') starts_.push_back(i + 1);
  }

  // Both results count from 1. With line starts 0 and 2, offset 3 lies past both, so the line is
  // 2, and the one character between 2 and 3 makes the column 2. The first start is 0, so
  // upper_bound never returns begin() and it - 1 is valid.
  std::pair<std::size_t, std::size_t> At(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const std::size_t line = static_cast<std::size_t>(it - starts_.begin());
    std::size_t column = 1;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are passed over, so a two-byte
    // letter moves the column by one.
    for (std::size_t i = *(it - 1); i < offset; ++i)
      if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
    return {line, column};
  }

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;
};

// ---------------------------------------------------------------------------------------
// [SECTION] Checking against the registry
// ---------------------------------------------------------------------------------------

const char* KindText(const Value& value) {
  switch (value.kind) {
    case Value::Kind::Object: return "an object";
    case Value::Kind::Array: return "an array";
    case Value::Kind::Leaf: break;
  }
  switch (value.leafType) {
    case JsonObjectType::String: return "a text";
    case JsonObjectType::Number: return "a number";
    case JsonObjectType::Boolean: return "a boolean";
    case JsonObjectType::Null: return "null";
    default: return "a value";
  }
}

// Keeps long values from flooding a message: 80 bytes are shown whole, from 81 on the text is cut
// at 80 and gets "...".
std::string Quoted(std::string_view text) {
  constexpr std::size_t kLongest = 80;
  std::string shown(text.substr(0, kLongest));
  if (text.size() > kLongest) shown += "...";
  return "'" + shown + "'";
}

// Compares the Value tree with the registered classes. It refers to the caller's Lines and
// findings, which must outlive it. Some misfits show only when a value is set, so the walk carries
// a scratch object where it can and writes the values into it; a null scratch just leaves that
// test out.
class Checker {
 public:
  Checker(const Lines& lines, std::vector<ConfigFinding>& findings)
      : lines_(lines), findings_(findings), nodes_(ConfigChecker::NodeTypes()) {}

  // Every member of the document, in text order.
  void CheckMembers(const Value& root) {
    if (root.kind != Value::Kind::Object) {
      Add(root, "", "the configuration must be a JSON object with one member per node, not " +
                        std::string(KindText(root)));
      return;
    }
    CheckNodeLevel(root, "");
  }

  // The nodes whose services do not start without them.
  void CheckRequiredNodes(const Value& root) {
    // CheckMembers has already reported a root of another kind, so this stays silent.
    if (root.kind != Value::Kind::Object) return;
    for (const auto& [key, type] : nodes_) {
      // Only presence is tested: a node written as null is found by Find and does not count as
      // missing.
      const base::RequiredConfigNodeAttribute* required = type->GetDeclaration<base::RequiredConfigNodeAttribute>();
      if (required != nullptr && Find(root, key) == nullptr)
        Add(root, "", "the node '" + key + "' (" + type->FullName() + ") is missing; " + required->serviceName +
                          " does not start without it");
    }
  }

 private:
  // The members of `level`, whose keys continue `prefix` ("" or "a/").
  void CheckNodeLevel(const Value& level, const std::string& prefix) {
    // Keys of nodes may have several segments. For a node "a/b", the member "a" matches nothing
    // itself, but HasNodeBelow("a") holds, so the walk goes on inside with the prefix "a/" and
    // finds "a/b". An exact match is tried first, and its members are then taken as fields.
    for (const auto& member : level.members) {
      const std::string key = prefix + member->key;
      if (auto it = nodes_.find(key); it != nodes_.end()) {
        CheckObject(*member, *it->second, key, nullptr);
      } else if (HasNodeBelow(key) && member->kind == Value::Kind::Object) {
        CheckNodeLevel(*member, key + "/");
      } else {
        Add(*member, key, "no registered node type reads the key " + Quoted(key) + KnownNodes());
      }
    }
  }

  // The map is sorted, so lower_bound lands on the first key that starts with the prefix if there
  // is one. The added slash keeps a node "ab" from counting as below "a".
  bool HasNodeBelow(const std::string& key) const {
    const std::string below = key + "/";
    auto it = nodes_.lower_bound(below);
    return it != nodes_.end() && it->first.compare(0, below.size(), below) == 0;
  }

  // The value at the '/'-separated `key`.
  static const Value* Find(const Value& root, std::string_view key) {
    // Follows one segment per round; an empty key gives the root itself, and a missing member or a
    // value that is no object on the way gives null.
    const Value* at = &root;
    while (at != nullptr && !key.empty()) {
      const std::size_t slash = key.find('/');
      at = at->kind == Value::Kind::Object ? at->Member(key.substr(0, slash)) : nullptr;
      key = slash == std::string_view::npos ? std::string_view() : key.substr(slash + 1);
    }
    return at;
  }

  std::string KnownNodes() const {
    std::string text = " (nodes: ";
    bool first = true;
    for (const auto& [key, type] : nodes_) {
      // Keys with several segments are left out, so the hint lists top-level nodes only.
      if (key.find('/') != std::string::npos) continue;
      text += (first ? "" : ", ") + key;
      first = false;
    }
    return text + ")";
  }

  // An object of `type`; `scratch` is an object of that class to try values on, or null.
  void CheckObject(const Value& value, const base::ClassInfo& type, const std::string& path, void* scratch) {
    // Null is accepted for an object and ends the check here, before the required fields are
    // looked at.
    if (value.IsNull()) return;
    if (value.kind != Value::Kind::Object) {
      Add(value, path, "expects an object (" + type.FullName() + "), not " + KindText(value));
      return;
    }
    const base::ClassInfo* actual = &type;
    // An object may name its own class, which then replaces the declared one for the rest of the
    // check. An unknown or unrelated name ends it, since there is no suitable class to compare the
    // members with. An empty name counts as none.
    if (const Value* named = value.Member(JsonSerializer::EncodedTypeKey);
        named != nullptr && named->kind == Value::Kind::Leaf && !named->text.empty()) {
      const base::ClassInfo* found = FindClass(named->text);
      if (found == nullptr) {
        Add(*named, Join(path, named->key), "unknown type name " + Quoted(named->text));
        return;
      }
      if (!found->IsAssignableTo(type)) {
        Add(*named, Join(path, named->key), Quoted(named->text) + " is not a " + type.FullName());
        return;
      }
      // The scratch object is of the declared class and may lack the fields of the named one, so
      // it is given up; a new one is created below if the class allows it.
      if (found != &type) scratch = nullptr;
      actual = found;
    }
    const base::ClassInfo* custom = base::TypeRegistry::Instance().FindClass<ICustomJsonSerialization>();
    if (custom != nullptr && actual->IsAssignableTo(*custom)) return;  // it reads itself

    // Owns the scratch object until the method returns. It stays null when the caller passed one
    // in, and the required-field test below relies on that difference.
    std::shared_ptr<void> own;
    if (scratch == nullptr && actual->CanCreate() && !actual->IsEngineObject()) {
      own = actual->Create();
      scratch = own.get();
    }
    for (const auto& member : value.members) {
      if (member->key == JsonSerializer::EncodedTypeKey) continue;
      // The lookup is the deserializer's own, so both agree on which key means which field.
      const base::FieldInfo* field = JsonDeserializer::GetFieldForKey(*actual, member->key, args_);
      const std::string memberPath = Join(path, member->key);
      if (field == nullptr) {
        Add(*member, memberPath, "unknown key " + Quoted(member->key) + " for " + actual->FullName() + KnownKeys(*actual));
        continue;
      }
      CheckValue(*member, *field->type, memberPath, scratch != nullptr ? field->Address(scratch) : nullptr,
                 field->GetDeclaration<base::TypeNameFieldAttribute>());
    }
    // A separate pass over the fields, because a missing key has no member that the loop above
    // could visit.
    for (const base::FieldInfo* field : args_.FieldsOf(*actual).fields) {
      if (!field->HasDeclaration<base::RequiredConfigValueAttribute>()) continue;
      // A value counts under the field's own name or under its JSON name, tried in that order.
      const Value* given = value.Member(field->name);
      if (given == nullptr && !field->serializeToJsonAs.empty()) given = value.Member(field->serializeToJsonAs);
      const bool empty = given == nullptr || given->IsNull() || (given->kind == Value::Kind::Leaf && given->text.empty());
      // A default can stand in for a missing key only. If a new object already holds the text "x"
      // in the field, leaving the key out is fine, but writing an empty text or null is still
      // reported.
      const bool defaulted = given == nullptr && own != nullptr && field->type->scalar != nullptr &&
                             !field->type->scalar->toText(field->Address(own.get())).empty();
      if (empty && !defaulted)
        Add(given != nullptr ? *given : value, Join(path, field->name),
            "needs a value: " + actual->FullName() + " does nothing useful without " + Quoted(field->name));
    }
  }

  // A value of `type` at `path`; `scratch` is a value of that type to try sets on, or null.
  void CheckValue(const Value& value, const TypeDesc& type, const std::string& path, void* scratch,
                  const base::TypeNameFieldAttribute* typeName) {
    if (type.kind == TypeKind::Opaque || type.kind == TypeKind::Delegate) return;
    if (type.kind == TypeKind::SharedPtr && type.valueType == typeid(PropertyTree)) return;  // any tree
    // Comes before the tests by type, so an unquoted word gets the advice to quote it instead of a
    // complaint about its kind.
    if (value.kind == Value::Kind::Leaf && value.improper) {
      Add(value, path, Quoted(value.text) + " is no JSON value; quote a text");
      return;
    }
    if (value.IsNull()) return;  // sets the field empty
    switch (type.kind) {
      case TypeKind::Nullable:
        // Null was handled above, so the value must suit the element type. The scratch address is
        // that of the nullable, not of its element, and cannot be passed on.
        CheckValue(value, *type.element, path, nullptr, typeName);
        return;
      case TypeKind::Object:
      case TypeKind::SharedPtr: {
        const base::ClassInfo* classInfo = type.Class();
        if (classInfo == nullptr) return;  // a class the registry does not describe
        // For a shared pointer the scratch address is that of the pointer, not of an object, so
        // CheckObject has to create its own. A plain object field lies inside the scratch object
        // and is used in place.
        if (type.kind == TypeKind::SharedPtr) scratch = nullptr;
        CheckObject(value, *classInfo, path, scratch);
        return;
      }
      case TypeKind::List:
      case TypeKind::Array: {
        if (value.kind != Value::Kind::Array) {
          Add(value, path, "expects a list (" + type.Name() + "), not " + KindText(value));
          return;
        }
        // Each element is tried in a fresh slot of the scratch list, which is cleared before the
        // next one, so an element address must not be kept beyond its round. The path gets the
        // index: the second element of "a/list" is "a/list[1]".
        for (std::size_t i = 0; i < value.members.size(); ++i) {
          void* element = scratch != nullptr ? type.list->append(scratch) : nullptr;
          CheckValue(*value.members[i], *type.element, path + "[" + std::to_string(i) + "]", element, typeName);
          if (scratch != nullptr) type.list->clear(scratch);
        }
        return;
      }
      case TypeKind::Dictionary: {
        if (value.kind != Value::Kind::Object) {
          Add(value, path, "expects an object of entries (" + type.Name() + "), not " + KindText(value));
          return;
        }
        for (const auto& member : value.members) {
          const std::string memberPath = Join(path, member->key);
          // JSON keys are texts, so each must parse as the dictionary's key type: "x" is reported
          // where the keys are whole numbers, and its value is not checked further.
          if (!JsonDeserializer::TryParseValueType(*type.key, member->key)) {
            Add(*member, memberPath, "the key " + Quoted(member->key) + " is not a " + type.key->Name());
            continue;
          }
          // The scratch dictionary has no slot for this entry, so the value is checked without
          // one.
          CheckValue(*member, *type.element, memberPath, nullptr, typeName);
        }
        return;
      }
      default:
        break;
    }
    if (type.scalar == nullptr) return;
    if (value.kind != Value::Kind::Leaf) {
      Add(value, path, "expects " + ScalarName(type) + ", not " + KindText(value));
      return;
    }
    // The parser is given the text alone, not the kind of leaf, so whether a number was quoted
    // plays no part here.
    const std::optional<base::Value> parsed = JsonDeserializer::TryParseValueType(type, value.text);
    if (!parsed) {
      Add(value, path, Quoted(value.text) + " is not " + ScalarName(type));
      return;
    }
    // A text can parse and still be refused by the field, which only setting it shows. Without a
    // scratch value this question stays open and nothing is reported.
    if (scratch != nullptr && !type.scalar->set(scratch, *parsed)) {
      Add(value, path, Quoted(value.text) + " does not fit " + ScalarName(type));
      return;
    }
    // The declaration is handed down through lists, dictionaries and nullables, so it also applies
    // to the texts inside them. An empty text names no class and is left alone.
    if (typeName != nullptr && type.kind == TypeKind::String && !value.text.empty()) CheckTypeName(value, path, *typeName);
  }

  // The name must belong to a registered class and, if the declaration names a base, to one
  // derived from it. A base that the registry does not know cannot be tested and gives no finding.
  void CheckTypeName(const Value& value, const std::string& path, const base::TypeNameFieldAttribute& typeName) {
    const base::ClassInfo* found = FindClass(value.text);
    if (found == nullptr) {
      Add(value, path, "unknown type name " + Quoted(value.text) + ": no registered class has it");
      return;
    }
    if (typeName.baseTypeName.empty()) return;
    const base::ClassInfo* base = base::TypeRegistry::Instance().FindClass(typeName.baseTypeName);
    if (base != nullptr && !found->IsAssignableTo(*base))
      Add(value, path, Quoted(value.text) + " is not a " + typeName.baseTypeName);
  }

  // Former names of a class are accepted too, so a configuration that still uses one gets no
  // finding for it.
  static const base::ClassInfo* FindClass(const std::string& name) {
    try {
      return Utility::ReflectionUtility::GetTypeIncludingFormerNames(name);
    } catch (const std::exception&) {
      return nullptr;  // a malformed generic name finds nothing
    }
  }

  // Words for the expected type, to follow "expects" or "is not". An enum lists its members when
  // the registry describes it, as in "a member of Color (Red, Green)", and otherwise gives just
  // its name.
  static std::string ScalarName(const TypeDesc& type) {
    if (type.kind == TypeKind::Enum) {
      std::string name = "a member of " + type.Name();
      if (const base::EnumInfo* info = type.Enum()) {
        std::string members;
        for (const auto& member : info->Members()) members += (members.empty() ? "" : ", ") + member.name;
        name += " (" + members + ")";
      }
      return name;
    }
    switch (type.kind) {
      case TypeKind::Bool: return "a boolean (true or false)";
      case TypeKind::String: return "a text";
      case TypeKind::Float:
      case TypeKind::Double: return "a number (" + type.Name() + ")";
      default: break;
    }
    switch (type.kind) {
      case TypeKind::Int8: return "a whole number from -128 to 127";
      case TypeKind::Int16: return "a whole number from -32768 to 32767";
      case TypeKind::Int32: return "a whole number from -2147483648 to 2147483647";
      case TypeKind::Int64: return "a whole number from -9223372036854775808 to 9223372036854775807";
      case TypeKind::UInt8: return "a whole number from 0 to 255";
      case TypeKind::UInt16: return "a whole number from 0 to 65535";
      case TypeKind::UInt32: return "a whole number from 0 to 4294967295";
      case TypeKind::UInt64: return "a whole number from 0 to 18446744073709551615";
      default: break;
    }
    return "a " + type.Name();
  }

  std::string KnownKeys(const base::ClassInfo& type) {
    const auto& fields = args_.FieldsOf(type).fields;
    if (fields.empty()) return " (it has no keys)";
    std::string text = " (its keys: ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const base::FieldInfo& field = *fields[i];
      // Shows the name the JSON should use, which is serializeToJsonAs where the field has one.
      text += (i == 0 ? "" : ", ") + (field.serializeToJsonAs.empty() ? field.name : field.serializeToJsonAs);
    }
    return text + ")";
  }

  static std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "/" + key;
  }

  // The position is the start of the given value. For something that is missing, callers pass the
  // enclosing value, so the finding points at the object that lacks it.
  void Add(const Value& at, std::string path, std::string message) {
    const auto [line, column] = lines_.At(at.offset);
    findings_.push_back({line, column, std::move(path), std::move(message)});
  }

  const Lines& lines_;
  std::vector<ConfigFinding>& findings_;
  std::map<std::string, const base::ClassInfo*> nodes_;
  DeserializationArgs args_;
};

}  // namespace

// Maps each node key to the class that reads it. A declared key is taken first and needs no
// instance, so an abstract class can have one. Other node classes are created once just to ask for
// their Key(), so their constructors run during the check. Classes that yield no key are left out.
std::map<std::string, const base::ClassInfo*> ConfigChecker::NodeTypes() {
  std::map<std::string, const base::ClassInfo*> nodes;
  const base::TypeRegistry& registry = base::TypeRegistry::Instance();
  const base::ClassInfo* configNode = registry.FindClass<ConfigNode>();
  const base::ClassInfo* jsonConfigNode = registry.FindClass<JsonConfigNode>();
  for (const base::ClassInfo* type : registry.AllClasses()) {
    std::string key;
    if (const auto* declared = type->GetDeclaration<base::ConfigNodeKeyAttribute>()) {
      key = declared->key;
    } else if (type->IsAbstract() || !type->CanCreate() || type->IsEngineObject()) {
      continue;
    } else if (configNode != nullptr && type->IsAssignableTo(*configNode)) {
      std::shared_ptr<void> instance = type->Create();
      // instance points at the object as its own class; the cast finds its ConfigNode part, which
      // may lie at another address.
      if (const void* node = instance ? type->CastTo(static_cast<const void*>(instance.get()), *configNode) : nullptr)
        key = static_cast<const ConfigNode*>(node)->Key();
    } else if (jsonConfigNode != nullptr && type->IsAssignableTo(*jsonConfigNode)) {
      std::shared_ptr<void> instance = type->Create();
      if (const void* node = instance ? type->CastTo(static_cast<const void*>(instance.get()), *jsonConfigNode) : nullptr)
        key = static_cast<const JsonConfigNode*>(node)->Key();
    }
    if (!key.empty()) nodes.emplace(std::move(key), type);  // the first class of a key reads it
  }
  return nodes;
}

std::vector<ConfigFinding> ConfigChecker::Check(std::string_view text) {
  std::vector<ConfigFinding> findings;
  const Lines lines(text);
  PositionSink sink;
  // The reader gets the sink here and the sink gets the reader on the next line; both must be in
  // place before Read.
  PositionSink::Reader reader(text, sink);
  sink.SetReader(&reader);
  std::unique_ptr<Value> root;
  try {
    if (!reader.Read()) {
      findings.push_back({1, 1, "", "the configuration must be a JSON object with one member per node, not a single value"});
      return findings;
    }
    root = sink.TakeRoot();
  } catch (const InvalidJsonFormatException& e) {
    // The tree is incomplete at this point, so only the place where the reader stopped is reported
    // and nothing is checked against the registry.
    const auto [line, column] = lines.At(reader.Offset());
    findings.push_back({line, column, "", "malformed JSON: " + e.Message()});
    return findings;
  }
  // The sink knows the key but not the way to it, so the path of these findings is the bare key.
  for (const auto& [offset, key] : sink.Duplicates()) {
    const auto [line, column] = lines.At(offset);
    findings.push_back({line, column, key, "the key " + Quoted(key) + " is given twice in one object; the loader refuses it"});
  }
  Checker checker(lines, findings);
  checker.CheckMembers(*root);
  // Duplicates were added before the walk, and missing values after an object's members, so the
  // list is not yet in text order. A stable sort keeps findings at the same place in the order
  // they were made.
  std::stable_sort(findings.begin(), findings.end(), [](const ConfigFinding& a, const ConfigFinding& b) {
    return std::tie(a.line, a.column) < std::tie(b.line, b.column);
  });
  // Runs after the sort on purpose of order: missing nodes carry the position of the root and
  // would otherwise move to the front instead of closing the list.
  checker.CheckRequiredNodes(*root);
  return findings;
}

// Gives the form "file:3:5: a/b: message"; a finding without a path leaves that part out, as in
// "file:1:1: message".
std::string ConfigChecker::Format(const ConfigFinding& finding, std::string_view fileName) {
  std::string text = std::string(fileName) + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": ";
  if (!finding.path.empty()) text += finding.path + ": ";
  return text + finding.message;
}

}  // namespace Pellago
