// TypeDesc: a run-time description of a C++ member type, so that generic code (the JSON
// reader and writer, the asset loader, settings tooling) can read and write a field
// without knowing its type.
//
// TypeOf<T>() gives the one description of T. Scalars (bool, characters, integers,
// floating point, std::string, enumerations, DateTime) are read and written through a
// small Value variant; lists (std::vector), arrays (base::Array), dictionaries (std::map /
// std::unordered_map with a scalar key), optional values (std::optional), shared objects
// (std::shared_ptr of a registered class) and nested objects (a registered class held by
// value) have operations of their own; callbacks (std::function) are Delegate; types that
// upper layers handle themselves are Opaque (specialise base::IsOpaqueType).
//
// All operations take untyped pointers to the member itself (not to the object holding it)
// and must be given a pointer to an object of exactly the described type. Descriptions are
// immutable statics, safe to use from any thread; class and enumeration information is
// looked up in the current TypeRegistry when asked for (so a description never holds a
// stale registry entry). Pointers returned by list and dictionary operations are valid
// until the container is next changed.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/date_time.h"

namespace base {

class ClassInfo;
class EnumInfo;

// A fixed-size sequence as the serialised forms see it: written like a list, but read by
// sizing it to the number of elements first, and recognised as an array wherever element
// types matter. Behaves exactly as std::vector.
template <class T>
class Array : public std::vector<T> {
 public:
  using std::vector<T>::vector;
  Array() = default;
};

// Specialise as std::true_type for a type that upper layers read and write themselves (a
// parsed property tree, an engine object handle). TypeOf gives it the kind Opaque.
template <class T>
struct IsOpaqueType : std::false_type {};

enum class TypeKind : std::uint8_t {
  Bool,
  Char,  // char16_t, one UTF-16 unit
  Int8,
  Int16,
  Int32,
  Int64,
  UInt8,
  UInt16,
  UInt32,
  UInt64,
  Float,
  Double,
  String,
  Enum,
  DateTime,
  Object,      // a class held by value (looked up in the registry by its type)
  SharedPtr,   // std::shared_ptr<T> of a class
  Nullable,    // std::optional<T>
  List,        // std::vector<T>
  Array,       // base::Array<T>
  Dictionary,  // std::map / std::unordered_map with a scalar key
  Delegate,    // std::function<...>
  Opaque,      // handled by upper layers; identified by its std::type_index
};

// Bool .. DateTime, including Enum.
bool IsScalarKind(TypeKind kind);
// Int8 .. UInt64.
bool IsIntegerKind(TypeKind kind);
// Int8 .. Double.
bool IsNumberKind(TypeKind kind);

// A scalar value in transit: null, a boolean, a signed or unsigned integer, a floating
// point number, a text or a date and time. Characters travel as their unsigned code,
// enumerations as their (signed) underlying value, float as double.
using Value = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, DateTime>;

// A shared object together with its class: `object` points at the object as `classInfo`'s
// type (for a polymorphic object, its most derived registered class).
struct SharedObject {
  std::shared_ptr<void> object;
  const ClassInfo* classInfo = nullptr;
};

struct ScalarOps {
  Value (*get)(const void* member);
  // Stores `value` converted to the member's type; false (member unchanged) when it does
  // not convert: a different kind, out of range, a fraction for an integer, an unknown
  // enumeration name. Null stores the type's default (zero, false, empty).
  // Conversions: integers and floating point interconvert when the value fits; a
  // character takes a code or a one-unit text; an enumeration takes an integer or a name
  // (flag combinations "A, B" included).
  bool (*set)(void* member, const Value& value);
  // The member's text form (base/text.h ToText).
  std::string (*toText)(const void* member);
};

struct ListOps {
  std::size_t (*size)(const void* list);
  void* (*element)(void* list, std::size_t index);
  const void* (*constElement)(const void* list, std::size_t index);
  void (*resize)(void* list, std::size_t size);
  void (*clear)(void* list);
  // Appends a default element and returns it.
  void* (*append)(void* list);
};

struct DictionaryOps {
  std::size_t (*size)(const void* dictionary);
  void (*clear)(void* dictionary);
  // Calls `visit` for every entry in the container's order (sorted for std::map).
  void (*forEach)(const void* dictionary, const std::function<void(const void* key, const void* value)>& visit);
  // The entry for `key` (converted like ScalarOps::set), inserting a default value when
  // absent; nullptr when the key does not convert.
  void* (*insert)(void* dictionary, const Value& key);
  // The entry's value or nullptr.
  const void* (*find)(const void* dictionary, const Value& key);
};

struct NullableOps {
  bool (*hasValue)(const void* optional);
  // The held value, or nullptr when empty.
  void* (*value)(void* optional);
  const void* (*constValue)(const void* optional);
  // Stores a default value (replacing any) and returns it.
  void* (*emplace)(void* optional);
  void (*reset)(void* optional);
};

struct SharedPtrOps {
  // The object and its most derived registered class; empty for a null pointer. For a
  // polymorphic pointee whose dynamic class is not registered, the pointer's own class.
  SharedObject (*get)(const void* pointer);
  // Points the member at `object` (an object of class `classInfo`); false (member
  // unchanged) when that class does not derive from or implement the pointer's class.
  bool (*set)(void* pointer, const std::shared_ptr<void>& object, const ClassInfo& classInfo);
  void (*reset)(void* pointer);
};

struct DelegateOps {
  bool (*isSet)(const void* callback);
  void (*reset)(void* callback);
};

class TypeDesc {
 public:
  TypeKind kind = TypeKind::Opaque;
  std::type_index type = typeid(void);  // the described C++ type
  // Enum: the enumeration; Object: the class; SharedPtr: the pointee class; else `type`.
  std::type_index valueType = typeid(void);
  bool isPolymorphic = false;  // Object / SharedPtr: the class has virtual functions
  bool isAbstract = false;     // Object / SharedPtr: the class cannot be instantiated

  const TypeDesc* element = nullptr;  // List, Array, Nullable and SharedPtr elements; Dictionary values
  const TypeDesc* key = nullptr;      // Dictionary keys

  const ScalarOps* scalar = nullptr;          // scalar kinds
  const ListOps* list = nullptr;              // List, Array
  const DictionaryOps* dictionary = nullptr;  // Dictionary
  const NullableOps* nullable = nullptr;      // Nullable
  const SharedPtrOps* sharedPtr = nullptr;    // SharedPtr
  const DelegateOps* delegate = nullptr;      // Delegate

  bool IsScalar() const { return IsScalarKind(kind); }
  bool IsListOrArray() const { return kind == TypeKind::List || kind == TypeKind::Array; }

  // The registered class of an Object / SharedPtr (of the element class for lists, arrays
  // and optionals of them); nullptr when not registered or not a class.
  const ClassInfo* Class() const;
  // The registered enumeration of an Enum; nullptr otherwise.
  const EnumInfo* Enum() const;

  // A readable name for messages: "int", "string", "List<float>", "Dictionary<string, int>",
  // "Pellago.CrossPromo.AdUnit" (registered full names), "int[]", "int?".
  std::string Name() const;

  // SharedPtr: creates an instance of `classInfo` and stores it; false when the class
  // cannot be created or does not fit the pointer.
  bool CreateShared(void* pointer, const ClassInfo& classInfo) const;
};

template <class T>
const TypeDesc& TypeOf();

// =======================================================================================
// Implementation
// =======================================================================================

namespace detail {

template <class T, template <class...> class Template>
struct IsSpecialization : std::false_type {};
template <template <class...> class Template, class... A>
struct IsSpecialization<Template<A...>, Template> : std::true_type {};

template <class T>
struct IsStdFunction : std::false_type {};
template <class R, class... A>
struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

// Implemented in type_registry.cpp.
const ClassInfo* FindClassForTypeDesc(std::type_index type);
const EnumInfo* FindEnumForTypeDesc(std::type_index type);
// Casts `object` (of class `from`) to the class registered for `to`; nullptr when not
// assignable or `to` is not registered.
void* CastForTypeDesc(void* object, const ClassInfo& from, std::type_index to);
std::optional<std::int64_t> ParseEnumForTypeDesc(std::type_index type, std::string_view text);
std::string EnumTextForTypeDesc(std::type_index type, std::int64_t value, bool isUnsigned);
std::string ScalarToText(TypeKind kind, const Value& value);

// Converts a Value into an integer of type I; false when out of range or not integral.
template <class I>
bool ValueToInteger(const Value& value, I& out) {
  if (const auto* s = std::get_if<std::int64_t>(&value)) {
    if constexpr (std::is_signed_v<I>) {
      if (*s < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
          *s > static_cast<std::int64_t>(std::numeric_limits<I>::max())) {
        return false;
      }
    } else {
      if (*s < 0 || static_cast<std::uint64_t>(*s) > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
        return false;
      }
    }
    out = static_cast<I>(*s);
    return true;
  }
  if (const auto* u = std::get_if<std::uint64_t>(&value)) {
    if (*u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return false;
    out = static_cast<I>(*u);
    return true;
  }
  if (const auto* d = std::get_if<double>(&value)) {
    // Integral values only. The bounds -2^(n-1), 2^(n-1) and 2^n are exact in double.
    const double v = *d;
    if (!std::isfinite(v) || v != std::trunc(v)) return false;
    if constexpr (std::is_signed_v<I>) {
      if (v < static_cast<double>(std::numeric_limits<I>::min()) ||
          v >= -static_cast<double>(std::numeric_limits<I>::min())) {
        return false;
      }
    } else {
      if (v < 0 || v >= 2.0 * (static_cast<double>(std::numeric_limits<I>::max() / 2 + 1))) return false;
    }
    out = static_cast<I>(v);
    return true;
  }
  if (std::holds_alternative<std::monostate>(value)) {
    out = I{};
    return true;
  }
  return false;
}

template <class T>
constexpr TypeKind ScalarKindOf() {
  if constexpr (std::is_same_v<T, bool>) {
    return TypeKind::Bool;
  } else if constexpr (std::is_same_v<T, char16_t>) {
    return TypeKind::Char;
  } else if constexpr (std::is_enum_v<T>) {
    return TypeKind::Enum;
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return sizeof(T) == 1 ? TypeKind::Int8 : sizeof(T) == 2 ? TypeKind::Int16 : sizeof(T) == 4 ? TypeKind::Int32 : TypeKind::Int64;
  } else if constexpr (std::is_integral_v<T>) {
    return sizeof(T) == 1 ? TypeKind::UInt8 : sizeof(T) == 2 ? TypeKind::UInt16 : sizeof(T) == 4 ? TypeKind::UInt32 : TypeKind::UInt64;
  } else if constexpr (std::is_same_v<T, float>) {
    return TypeKind::Float;
  } else if constexpr (std::is_same_v<T, double>) {
    return TypeKind::Double;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return TypeKind::String;
  } else {
    static_assert(std::is_same_v<T, DateTime>);
    return TypeKind::DateTime;
  }
}

template <class T>
inline constexpr bool kIsScalar =
    std::is_same_v<T, bool> || std::is_same_v<T, char16_t> || std::is_enum_v<T> ||
    (std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t> &&
     !std::is_same_v<T, char8_t> && !std::is_same_v<T, char32_t>) ||
    std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, DateTime>;

template <class T>
Value GetScalar(const void* member) {
  const T& v = *static_cast<const T*>(member);
  if constexpr (std::is_same_v<T, bool>) {
    return Value(v);
  } else if constexpr (std::is_same_v<T, char16_t>) {
    return Value(static_cast<std::uint64_t>(v));
  } else if constexpr (std::is_enum_v<T>) {
    return Value(static_cast<std::int64_t>(static_cast<std::underlying_type_t<T>>(v)));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return Value(static_cast<std::int64_t>(v));
  } else if constexpr (std::is_integral_v<T>) {
    return Value(static_cast<std::uint64_t>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    return Value(static_cast<double>(v));
  } else {
    return Value(v);  // std::string, DateTime
  }
}

template <class T>
bool SetScalar(void* member, const Value& value) {
  T& out = *static_cast<T*>(member);
  if (std::holds_alternative<std::monostate>(value)) {
    out = T{};
    return true;
  }
  if constexpr (std::is_same_v<T, bool>) {
    if (const auto* b = std::get_if<bool>(&value)) {
      out = *b;
      return true;
    }
    return false;
  } else if constexpr (std::is_same_v<T, char16_t>) {
    if (const auto* s = std::get_if<std::string>(&value)) {
      // One UTF-16 unit: a character of the Basic Multilingual Plane.
      const unsigned char* p = reinterpret_cast<const unsigned char*>(s->data());
      const std::size_t n = s->size();
      if (n == 1 && p[0] < 0x80) {
        out = p[0];
        return true;
      }
      if (n == 2 && (p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80 && p[0] >= 0xC2) {
        out = static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
        return true;
      }
      if (n == 3 && (p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        const char32_t c = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return false;
        out = static_cast<char16_t>(c);
        return true;
      }
      return false;
    }
    std::uint16_t code = 0;
    if (std::holds_alternative<bool>(value) || !ValueToInteger(value, code)) return false;
    out = static_cast<char16_t>(code);
    return true;
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    if (const auto* s = std::get_if<std::string>(&value)) {
      const auto parsed = ParseEnumForTypeDesc(typeid(T), *s);
      if (!parsed) return false;
      out = static_cast<T>(static_cast<U>(*parsed));
      return true;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value); i != nullptr && std::is_unsigned_v<U> && sizeof(U) == 8) {
      // Enumeration values travel as signed bits.
      out = static_cast<T>(static_cast<U>(*i));
      return true;
    }
    U u{};
    if (std::holds_alternative<double>(value) || !ValueToInteger(value, u)) return false;
    out = static_cast<T>(u);
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    return ValueToInteger(value, out);
  } else if constexpr (std::is_floating_point_v<T>) {
    double d = 0;
    if (const auto* f = std::get_if<double>(&value)) {
      d = *f;
    } else if (const auto* s = std::get_if<std::int64_t>(&value)) {
      d = static_cast<double>(*s);
    } else if (const auto* u = std::get_if<std::uint64_t>(&value)) {
      d = static_cast<double>(*u);
    } else {
      return false;
    }
    if constexpr (std::is_same_v<T, float>) {
      if (d == d && (d > std::numeric_limits<float>::max() || d < -std::numeric_limits<float>::max()) &&
          d != std::numeric_limits<double>::infinity() && d != -std::numeric_limits<double>::infinity()) {
        return false;
      }
    }
    out = static_cast<T>(d);
    return true;
  } else {
    if (const auto* v = std::get_if<T>(&value)) {
      out = *v;
      return true;
    }
    return false;
  }
}

template <class T>
std::string ScalarText(const void* member) {
  if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    return EnumTextForTypeDesc(typeid(T), static_cast<std::int64_t>(static_cast<U>(*static_cast<const T*>(member))),
                               std::is_unsigned_v<U>);
  } else if constexpr (std::is_same_v<T, float>) {
    // Through float, so that 0.58f reads "0.58" and not its double expansion.
    return ScalarToText(TypeKind::Float, Value(static_cast<double>(*static_cast<const float*>(member))));
  } else {
    return ScalarToText(ScalarKindOf<T>(), GetScalar<T>(member));
  }
}

template <class T>
inline constexpr ScalarOps kScalarOps{&GetScalar<T>, &SetScalar<T>, &ScalarText<T>};

template <class L>
inline constexpr ListOps kListOps{
    [](const void* l) -> std::size_t { return static_cast<const L*>(l)->size(); },
    [](void* l, std::size_t i) -> void* { return &(*static_cast<L*>(l))[i]; },
    [](const void* l, std::size_t i) -> const void* { return &(*static_cast<const L*>(l))[i]; },
    [](void* l, std::size_t n) { static_cast<L*>(l)->resize(n); },
    [](void* l) { static_cast<L*>(l)->clear(); },
    [](void* l) -> void* { return &static_cast<L*>(l)->emplace_back(); },
};

template <class M>
inline constexpr DictionaryOps kDictionaryOps{
    [](const void* d) -> std::size_t { return static_cast<const M*>(d)->size(); },
    [](void* d) { static_cast<M*>(d)->clear(); },
    [](const void* d, const std::function<void(const void*, const void*)>& visit) {
      for (const auto& [k, v] : *static_cast<const M*>(d)) visit(&k, &v);
    },
    [](void* d, const Value& key) -> void* {
      typename M::key_type k{};
      if (!SetScalar<typename M::key_type>(&k, key)) return nullptr;
      return &(*static_cast<M*>(d))[k];
    },
    [](const void* d, const Value& key) -> const void* {
      typename M::key_type k{};
      if (!SetScalar<typename M::key_type>(&k, key)) return nullptr;
      const M& m = *static_cast<const M*>(d);
      auto it = m.find(k);
      return it == m.end() ? nullptr : &it->second;
    },
};

template <class O>
inline constexpr NullableOps kNullableOps{
    [](const void* o) { return static_cast<const O*>(o)->has_value(); },
    [](void* o) -> void* {
      auto& opt = *static_cast<O*>(o);
      return opt.has_value() ? &*opt : nullptr;
    },
    [](const void* o) -> const void* {
      const auto& opt = *static_cast<const O*>(o);
      return opt.has_value() ? &*opt : nullptr;
    },
    [](void* o) -> void* { return &static_cast<O*>(o)->emplace(); },
    [](void* o) { static_cast<O*>(o)->reset(); },
};

template <class T>
SharedObject GetShared(const void* pointer) {
  const auto& p = *static_cast<const std::shared_ptr<T>*>(pointer);
  if (!p) return {};
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_polymorphic_v<U>) {
    if (const ClassInfo* dynamicClass = FindClassForTypeDesc(typeid(*p))) {
      void* mostDerived = const_cast<void*>(dynamic_cast<const void*>(p.get()));
      return {std::shared_ptr<void>(p, mostDerived), dynamicClass};
    }
  }
  return {std::shared_ptr<void>(p, const_cast<U*>(p.get())), FindClassForTypeDesc(typeid(U))};
}

template <class T>
bool SetShared(void* pointer, const std::shared_ptr<void>& object, const ClassInfo& classInfo) {
  auto& p = *static_cast<std::shared_ptr<T>*>(pointer);
  if (!object) {
    p.reset();
    return true;
  }
  void* cast = CastForTypeDesc(object.get(), classInfo, typeid(std::remove_cv_t<T>));
  if (cast == nullptr) return false;
  p = std::shared_ptr<T>(object, static_cast<T*>(cast));
  return true;
}

template <class T>
inline constexpr SharedPtrOps kSharedPtrOps{
    &GetShared<T>,
    &SetShared<T>,
    [](void* p) { static_cast<std::shared_ptr<T>*>(p)->reset(); },
};

template <class F>
inline constexpr DelegateOps kDelegateOps{
    [](const void* f) { return static_cast<bool>(*static_cast<const F*>(f)); },
    [](void* f) { *static_cast<F*>(f) = nullptr; },
};

template <class T>
TypeDesc MakeTypeDesc() {
  static_assert(!std::is_const_v<T> && !std::is_reference_v<T>, "TypeOf: describe the plain member type");
  TypeDesc d;
  d.type = typeid(T);
  d.valueType = typeid(T);
  if constexpr (IsOpaqueType<T>::value) {
    d.kind = TypeKind::Opaque;
  } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
                       std::is_same_v<T, char32_t>) {
    static_assert(!std::is_same_v<T, T>,
                  "TypeOf: use char16_t for a character and int8_t / uint8_t for a small number");
  } else if constexpr (kIsScalar<T>) {
    d.kind = ScalarKindOf<T>();
    d.scalar = &kScalarOps<T>;
  } else if constexpr (IsSpecialization<T, Array>::value) {
    static_assert(!std::is_same_v<typename T::value_type, bool>, "TypeOf: Array<bool> has no element addresses");
    d.kind = TypeKind::Array;
    d.element = &TypeOf<typename T::value_type>();
    d.list = &kListOps<T>;
  } else if constexpr (IsSpecialization<T, std::vector>::value) {
    static_assert(!std::is_same_v<typename T::value_type, bool>,
                  "TypeOf: std::vector<bool> has no element addresses; use std::vector<std::uint8_t>");
    d.kind = TypeKind::List;
    d.element = &TypeOf<typename T::value_type>();
    d.list = &kListOps<T>;
  } else if constexpr (IsSpecialization<T, std::map>::value || IsSpecialization<T, std::unordered_map>::value) {
    static_assert(kIsScalar<typename T::key_type>, "TypeOf: dictionary keys must be scalars");
    d.kind = TypeKind::Dictionary;
    d.key = &TypeOf<typename T::key_type>();
    d.element = &TypeOf<typename T::mapped_type>();
    d.dictionary = &kDictionaryOps<T>;
  } else if constexpr (IsSpecialization<T, std::optional>::value) {
    d.kind = TypeKind::Nullable;
    d.element = &TypeOf<typename T::value_type>();
    d.nullable = &kNullableOps<T>;
  } else if constexpr (IsSpecialization<T, std::shared_ptr>::value) {
    using E = std::remove_cv_t<typename T::element_type>;
    static_assert(std::is_class_v<E>, "TypeOf: shared pointers must point at classes");
    d.kind = TypeKind::SharedPtr;
    d.valueType = typeid(E);
    d.isPolymorphic = std::is_polymorphic_v<E>;
    d.isAbstract = std::is_abstract_v<E>;
    d.element = &TypeOf<E>();
    d.sharedPtr = &kSharedPtrOps<typename T::element_type>;
  } else if constexpr (IsStdFunction<T>::value) {
    d.kind = TypeKind::Delegate;
    d.delegate = &kDelegateOps<T>;
  } else if constexpr (std::is_class_v<T>) {
    d.kind = TypeKind::Object;
    d.isPolymorphic = std::is_polymorphic_v<T>;
    d.isAbstract = std::is_abstract_v<T>;
  } else {
    static_assert(std::is_class_v<T>, "TypeOf: unsupported member type");
  }
  return d;
}

}  // namespace detail

template <class T>
const TypeDesc& TypeOf() {
  static const TypeDesc desc = detail::MakeTypeDesc<T>();
  return desc;
}

}  // namespace base
