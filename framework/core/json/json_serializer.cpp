/*
 * Writes described values as compact JSON, appended to the caller's string by one recursive walk.
 * Serialize and SerializeClass each make a Writer, whose Value picks the form from the type's kind
 * and calls itself for nullables, lists and dictionary entries, while Class walks an object's
 * fields and returns to Value for each. Property trees leave the walk for the tree writer. A key
 * goes out before its value, so a branch that cannot write the value logs and writes null, which
 * keeps the document well formed. The depth passed along counts the containers already open.
 */
#include "framework/core/json/json_serializer.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "base/text.h"
#include "framework/core/json/custom_json_serialization.h"
#include "framework/core/json/json_limits.h"
#include "framework/logging/log.h"
#include "framework/core/json/json_text.h"
#include "framework/core/json/json_tree_writer.h"
#include "framework/core/json/json_utility.h"
#include "framework/core/property_tree.h"

namespace Pellago {
namespace {

using base::TypeKind;

bool IsPrimitiveKey(TypeKind kind) {
  return kind == TypeKind::String || kind == TypeKind::Bool || kind == TypeKind::Char || base::IsNumberKind(kind);
}

// Whether the declared type of the place a value is written from is abstract or an
// interface, so that only the encoded type tells a reader what to create.
bool IsAbstractPosition(const base::TypeDesc& type) {
  if (type.kind != TypeKind::SharedPtr && type.kind != TypeKind::Object) return false;
  if (type.isAbstract) return true;
  // A type without a class entry counts as concrete, so it does not force the encoded type.
  const base::ClassInfo* declared = type.Class();
  return declared != nullptr && declared->IsAbstract();
}

bool IsFiniteNumber(const void* value, const base::TypeDesc& type) {
  if (type.kind == TypeKind::Float) return std::isfinite(*static_cast<const float*>(value));
  if (type.kind == TypeKind::Double) return std::isfinite(*static_cast<const double*>(value));
  return true;
}

// A character is written as its decimal code, which the reader takes as a code only when it
// is not a single character: the codes 0 to 9 would read back as the digits '0' to '9'. Those
// are written as the character itself, JSON-escaped and quoted ("\u0005"), which reads back
// as that one character.
bool IsOneDigitCharCode(const void* value, const base::TypeDesc& type) {
  return type.kind == TypeKind::Char && *static_cast<const char16_t*>(value) < 10;
}

std::string ScalarText(const void* value, const base::TypeDesc& type) {
  switch (type.kind) {
    case TypeKind::Bool:
      return *static_cast<const bool*>(value) ? "true" : "false";
    case TypeKind::Char:
      if (IsOneDigitCharCode(value, type))
        return std::string("\\u000") + static_cast<char>('0' + *static_cast<const char16_t*>(value));
      // Widened to an integer so that the code is written as a number rather than as a character.
      return base::ToText(static_cast<std::uint64_t>(*static_cast<const char16_t*>(value)));
    case TypeKind::DateTime:
      return static_cast<const base::DateTime*>(value)->ToSortableString();
    case TypeKind::Enum: {
      // The number is taken through get, because toText is what Value uses when the field asks for
      // an enumeration as a string.
      const base::Value v = type.scalar->get(value);
      return base::ToText(std::get<std::int64_t>(v));
    }
    default:
      return type.scalar->toText(value);  // numbers: the invariant number text
  }
}

std::string Escape(std::string_view text) {
  std::string out;
  detail::AppendEscaped(out, text);
  return out;
}

// Holds the state of one write: the output, the custom serialization class and the field lists met
// so far. The output is a reference, so the caller's string must outlive the writer.
class Writer {
 public:
  explicit Writer(std::string& out)
      : out_(out), customClass_(base::TypeRegistry::Instance().FindClass<ICustomJsonSerialization>()) {}

  // Writes the key, if there is one, and then exactly one value. The field is null at the root and
  // is otherwise the field being written; lists, dictionaries and nullables hand it on, so a field
  // marked serializeToJsonAsString also has the enumerations inside its list written as text.
  void Value(const void* value, const base::TypeDesc& type, std::string_view key, const base::FieldInfo* field,
             int depth) {
    if (!key.empty()) Key(key);
    const bool asString = field != nullptr && field->serializeToJsonAsString;
    switch (type.kind) {
      case TypeKind::String:
        detail::AppendQuotedEscaped(out_, *static_cast<const std::string*>(value));
        return;
      case TypeKind::Enum:
        if (asString) {
          detail::AppendQuotedEscaped(out_, type.scalar->toText(value));
        } else {
          out_ += ScalarText(value, type);
        }
        return;
      case TypeKind::DateTime:
        Quoted(ScalarText(value, type));
        return;
      case TypeKind::Nullable: {
        const void* held = type.nullable->constValue(value);
        if (held == nullptr) {
          out_ += "null";
        } else {
          // The key is left empty because it has already been written above, and the depth stays
          // the same because a nullable opens no bracket.
          Value(held, *type.element, {}, field, depth);
        }
        return;
      }
      case TypeKind::SharedPtr: {
        // Tested before the general object path, so that a tree is written as the JSON it stands
        // for and not as an object with fields.
        if (type.valueType == typeid(PropertyTree)) {
          const auto& tree = *static_cast<const std::shared_ptr<PropertyTree>*>(value);
          Tree(tree.get(), depth);
          return;
        }
        const base::SharedObject object = type.sharedPtr->get(value);
        if (!object.object) {
          out_ += "null";
        } else if (object.classInfo == nullptr) {
          Unsupported(type, key);
        } else {
          // The fields come from the class reported with the object, while the declared type is
          // used only to decide whether the class name must be written.
          Class({object.object.get(), object.classInfo}, Encode(*object.classInfo, type, field), key, depth);
        }
        return;
      }
      case TypeKind::Object: {
        if (type.valueType == typeid(PropertyTree)) {
          Tree(static_cast<const PropertyTree*>(value), depth);
          return;
        }
        const base::ClassInfo* classInfo = type.Class();
        if (classInfo == nullptr) {
          Unsupported(type, key);
        } else {
          // ObjectRef takes a mutable pointer, hence the cast; Class itself reads the object only
          // through const pointers.
          Class({const_cast<void*>(value), classInfo}, Encode(*classInfo, type, field), key, depth);
        }
        return;
      }
      case TypeKind::Dictionary:
        Dictionary(value, type, key, field, depth);
        return;
      case TypeKind::List:
      case TypeKind::Array: {
        if (TooDeep(type, key, depth)) return;
        out_.push_back('[');
        const std::size_t size = type.list->size(value);
        for (std::size_t i = 0; i < size; ++i) {
          if (i != 0) out_.push_back(',');
          // Elements get no key and sit one level deeper than the list. An empty list skips the
          // loop and gives [].
          Value(type.list->constElement(value, i), *type.element, {}, field, depth + 1);
        }
        out_.push_back(']');
        return;
      }
      case TypeKind::Delegate:
      case TypeKind::Opaque:
        Unsupported(type, key);
        return;
      default:  // booleans, characters, numbers
        // NaN and the infinities have no JSON number form; bare, their text would make the
        // whole document unreadable to any other reader, so they are written as strings
        // (which read back into the number as they are).
        if (asString || !IsFiniteNumber(value, type) || IsOneDigitCharCode(value, type)) {
          Quoted(ScalarText(value, type));
        } else {
          out_ += ScalarText(value, type);
        }
        return;
    }
  }

  // Writes an object either through its own Serialize or as its fields in braces. The key was
  // written by Value already and serves only the error message here.
  void Class(base::ObjectRef object, bool encode, std::string_view key, int depth) {
    const base::ClassInfo& classInfo = *object.classInfo;
    if (TooDeep(classInfo.FullName(), key, depth)) return;
    // Custom objects return before the encode flag is looked at, so no type name is added to what
    // they produce. When the interface is not registered, customClass_ is null and every object is
    // written by its fields.
    if (customClass_ != nullptr && classInfo.IsAssignableTo(*customClass_)) {
      // CastTo must supply the interface's address, since a static_cast from a void pointer cannot
      // adjust it.
      const auto* custom = static_cast<const ICustomJsonSerialization*>(classInfo.CastTo(object.object, *customClass_));
      const PropertyTree::TreePtr tree = custom->Serialize();
      Tree(tree.get(), depth);
      return;
    }
    out_.push_back('{');
    bool first = true;
    if (encode) {
      out_.push_back('"');
      out_ += JsonSerializer::EncodedTypeKey;
      out_ += "\":";
      detail::AppendQuotedEscaped(out_, classInfo.QualifiedName());
      // The type entry counts as the first member, so the first field after it gets its comma.
      first = false;
    }
    // The list is held by reference while nested objects may add other classes to the cache. That
    // works because unordered_map keeps references to its elements valid when it grows; a
    // container that moves its elements would break this loop.
    for (const base::FieldInfo* field : Fields(classInfo)) {
      if (!first) out_.push_back(',');
      first = false;
      const std::string& name = field->serializeToJsonAs.empty() ? field->name : field->serializeToJsonAs;
      Value(field->Address(static_cast<const void*>(object.object)), *field->type, name, field, depth + 1);
    }
    out_.push_back('}');
  }

 private:
  // An empty dictionary key arrives as two quote characters, so it is not empty to Value and is
  // still written.
  void Key(std::string_view key) {
    // Dictionary keys arrive quoted already.
    if (key.find('"') != std::string_view::npos) {
      out_ += key;
    } else {
      out_.push_back('"');
      out_ += key;
      out_.push_back('"');
    }
    out_.push_back(':');
  }

  // Adds quotes but does no escaping, so it suits only text that needs none. Escaping the
  // one-digit character form again would double its backslash.
  void Quoted(const std::string& text) {
    out_.push_back('"');
    out_ += text;
    out_.push_back('"');
  }

  void Tree(const PropertyTree* tree, int depth) {
    (void)depth;  // the tree writer keeps its own stack
    if (tree == nullptr) {
      out_ += "null";
    } else {
      detail::AppendPropertyTree(out_, *tree);
    }
  }

  // Any one of three reasons is enough: the class asks for it, the field asks for it, or the
  // declared type could not be created by a reader.
  static bool Encode(const base::ClassInfo& classInfo, const base::TypeDesc& declared, const base::FieldInfo* field) {
    return classInfo.EncodeInstanceTypeToJson() || (field != nullptr && field->encodeInstanceTypeToJson) ||
           IsAbstractPosition(declared);
  }

  // Writes the entries as members of one object, in the order forEach visits them. Each refusal
  // below writes null and returns before the opening brace, so the document never holds a
  // half-written object.
  void Dictionary(const void* value, const base::TypeDesc& type, std::string_view key, const base::FieldInfo* field,
                  int depth) {
    if (type.dictionary == nullptr) {
      Log::Error("Can't serialize non-generic dictionary");
      out_ += "null";
      return;
    }
    if (type.key == nullptr || type.element == nullptr) {
      Log::Error("Can't serialize dictionary of different number of args than 2!");
      out_ += "null";
      return;
    }
    if (!IsPrimitiveKey(type.key->kind)) {
      Log::Error(base::Format("Type {0} can't be used as a key in serialized dictionary!", type.key->Name()));
      out_ += "null";
      return;
    }
    if (TooDeep(type, key, depth)) return;
    out_.push_back('{');
    bool first = true;
    std::string entryKey;
    type.dictionary->forEach(value, [&](const void* k, const void* v) {
      if (!first) out_.push_back(',');
      first = false;
      // The buffer is reused from entry to entry. A nested dictionary has its own, so the key
      // passed to Value stays intact until that call returns.
      entryKey.assign(1, '"');
      entryKey += JsonSerializer::ObjectValueToString(k, *type.key);
      entryKey.push_back('"');
      Value(v, *type.element, entryKey, field, depth + 1);
    });
    out_.push_back('}');
  }

  // Compares the depth first, so the type's name is built only when the limit has been reached.
  bool TooDeep(const base::TypeDesc& type, std::string_view key, int depth) {
    return depth >= kJsonMaxNestingDepth && TooDeep(type.Name(), key, depth);
  }
  bool TooDeep(const std::string& typeName, std::string_view key, int depth) {
    // The root has depth 0, so a container at depth 511 is the 512th and is still written, while
    // one at depth 512 becomes null. Scalars are not checked, because they open nothing.
    if (depth < kJsonMaxNestingDepth) return false;
    Log::Error(base::Format("Can't serialize value of type {0} with key {1}: it is nested deeper than {2} levels",
                                      typeName, key, kJsonMaxNestingDepth));
    out_ += "null";
    return true;
  }

  void Unsupported(const base::TypeDesc& type, std::string_view key) {
    const std::string name = type.Name();
    Log::Error(base::Format("Unable to parse object {0} of type {1} with key {2}", name, name, key));
    // Written as null so that the document stays valid.
    out_ += "null";
  }

  // Finds a class's serialisable fields once per writer and then reuses them, which pays off for
  // lists of many objects of one class.
  const std::vector<const base::FieldInfo*>& Fields(const base::ClassInfo& classInfo) {
    auto it = fields_.find(&classInfo);
    if (it == fields_.end()) {
      it = fields_.emplace(&classInfo, Utility::JsonUtility::GetSerializableFields(classInfo)).first;
    }
    return it->second;
  }

  std::string& out_;
  const base::ClassInfo* customClass_;
  std::unordered_map<const base::ClassInfo*, std::vector<const base::FieldInfo*>> fields_;
};

}  // namespace

void JsonSerializer::Serialize(std::string& out, const void* value, const base::TypeDesc& type, std::string_view key,
                               const base::FieldInfo* field) {
  // A new Writer for each call means that no field list is kept between calls. The text is
  // appended, so whatever the string already holds stays in front.
  Writer(out).Value(value, type, key, field, 0);
}

void JsonSerializer::SerializeClass(std::string& out, base::ObjectRef object, bool encodeInstanceType) {
  if (!object) {
    out += "null";
    return;
  }
  // There is no declared type here to show that the position is abstract, so a caller who needs
  // the class name for that reason must pass encodeInstanceType.
  Writer(out).Class(object, encodeInstanceType || object.classInfo->EncodeInstanceTypeToJson(), {}, 0);
}

// Gives a value as text without surrounding quotes; Dictionary adds them to make a member name.
// Strings, enumeration texts and type names are escaped here, while the scalar forms go through
// ScalarText.
std::string JsonSerializer::ObjectValueToString(const void* value, const base::TypeDesc& type) {
  switch (type.kind) {
    case TypeKind::Bool:
    case TypeKind::Char:
    case TypeKind::Int8:
    case TypeKind::Int16:
    case TypeKind::Int32:
    case TypeKind::Int64:
    case TypeKind::UInt8:
    case TypeKind::UInt16:
    case TypeKind::UInt32:
    case TypeKind::UInt64:
    case TypeKind::Float:
    case TypeKind::Double:
    case TypeKind::DateTime:
      return ScalarText(value, type);
    case TypeKind::Nullable: {
      const void* held = type.nullable->constValue(value);
      // Unwraps the nullable and formats what it holds by the element's own kind, so a nullable 5
      // gives 5.
      return held == nullptr ? "null" : ObjectValueToString(held, *type.element);
    }
    case TypeKind::SharedPtr:
      // A held object gives only its declared type's name, not its contents.
      if (!type.sharedPtr->get(value).object) return "null";
      return Escape(type.Name());
    case TypeKind::String:
      return Escape(*static_cast<const std::string*>(value));
    case TypeKind::Enum:
      return Escape(type.scalar->toText(value));
    default:
      return Escape(type.Name());
  }
}

}  // namespace Pellago
