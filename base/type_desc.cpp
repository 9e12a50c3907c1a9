/*
 * Answers run-time questions about a described type: its kind group, its registered class or
 * enumeration, its display name and the text of a scalar. Composite types are resolved by
 * recursing through `element` and `key` until a leaf kind is reached. CreateShared lets the class
 * information build an object, then stores it through the description's `sharedPtr` operations.
 */
#include "base/type_desc.h"

#include "base/text.h"
#include "base/type_registry.h"

namespace base {

// These range tests depend on the declaration order of TypeKind, so a new kind must go inside the
// right range. Char precedes Int8 and so is not an integer here.
bool IsScalarKind(TypeKind kind) { return kind <= TypeKind::DateTime; }
bool IsIntegerKind(TypeKind kind) { return kind >= TypeKind::Int8 && kind <= TypeKind::UInt64; }
bool IsNumberKind(TypeKind kind) { return kind >= TypeKind::Int8 && kind <= TypeKind::Double; }

const ClassInfo* TypeDesc::Class() const {
  switch (kind) {
    case TypeKind::Object:
    case TypeKind::SharedPtr:
      return TypeRegistry::Instance().FindClass(valueType);
    case TypeKind::List:
    case TypeKind::Array:
    case TypeKind::Nullable:
      // An optional list of shared pointers recurses twice, then looks up the pointee; a list of
      // int ends at nullptr.
      return element->Class();
    default:
      return nullptr;
  }
}

const EnumInfo* TypeDesc::Enum() const {
  return kind == TypeKind::Enum ? TypeRegistry::Instance().FindEnum(valueType) : nullptr;
}

std::string TypeDesc::Name() const {
  switch (kind) {
    case TypeKind::Bool: return "bool";
    case TypeKind::Char: return "char";
    case TypeKind::Int8: return "sbyte";
    case TypeKind::Int16: return "short";
    case TypeKind::Int32: return "int";
    case TypeKind::Int64: return "long";
    case TypeKind::UInt8: return "byte";
    case TypeKind::UInt16: return "ushort";
    case TypeKind::UInt32: return "uint";
    case TypeKind::UInt64: return "ulong";
    case TypeKind::Float: return "float";
    case TypeKind::Double: return "double";
    case TypeKind::String: return "string";
    case TypeKind::DateTime: return "DateTime";
    case TypeKind::Enum:
      if (const EnumInfo* info = Enum()) return info->FullName();
      return type.name();
    case TypeKind::Object:
    case TypeKind::SharedPtr:
      if (const ClassInfo* info = TypeRegistry::Instance().FindClass(valueType)) return info->FullName();
      return valueType.name();
    case TypeKind::Nullable: return element->Name() + "?";
    case TypeKind::List: return "List<" + element->Name() + ">";
    case TypeKind::Array: return element->Name() + "[]";
    case TypeKind::Dictionary: return "Dictionary<" + key->Name() + ", " + element->Name() + ">";
    case TypeKind::Delegate: return "Delegate";
    case TypeKind::Opaque: return type.name();
  }
  return type.name();
}

bool TypeDesc::CreateShared(void* pointer, const ClassInfo& classInfo) const {
  if (kind != TypeKind::SharedPtr) return false;
  std::shared_ptr<void> object = classInfo.Create();
  // On either failure the member keeps its old object, and the local reference to a new one is
  // dropped on return.
  if (!object) return false;
  return sharedPtr->set(pointer, object, classInfo);
}

namespace detail {

std::string ScalarToText(TypeKind kind, const Value& value) {
  switch (kind) {
    case TypeKind::Char:
      // Without the cast, 'A' would print as the number 65. std::get throws if the value holds
      // another alternative.
      return ToText(static_cast<char16_t>(std::get<std::uint64_t>(value)));
    case TypeKind::Float:
      return ToText(static_cast<float>(std::get<double>(value)));
    default:
      break;
  }
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          return {};
        } else {
          return ToText(v);
        }
      },
      value);
}

}  // namespace detail

}  // namespace base
