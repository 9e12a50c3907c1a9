// TypeRegistry: the classes and enumerations that can be named in configuration or
// serialised, described at run time.
//
// C++ has no reflection, and the system creates classes by configured name, finds former
// names, lists the implementations of an interface and reads and writes settings objects
// field by field. Each module registers its types explicitly, from one function in its
// register_types.cpp that the host program and the test mains call once at start-up:
//
//   void RegisterCrossPromoTypes() {
//     auto& reg = base::TypeRegistry::Instance();
//     if (!reg.MarkModuleRegistered("Pellago.CrossPromo")) return;
//     reg.Class<CrossPromoConfigNode>("Pellago.CrossPromo.CrossPromoConfigNode", "Pellago.CrossPromo")
//         .Base<ConfigNode>()
//         .Interface<IVersionedConfigNode>()
//         .FormerName("Old.Name")
//         .Field("refreshInterval", &CrossPromoConfigNode::refreshInterval)
//         .Field("_secret", &CrossPromoConfigNode::_secret, base::FieldAccess::NonPublic)
//         .SerializeToJsonAs("secret");
//     reg.Enum<ConsentType>("Pellago.Privacy.ConsentType", {{"PrivacyPolicy", 1}, ...}, /*isFlags=*/true);
//   }
//
// Class-level settings come first in the chain; Field() starts the field settings, which
// apply to the field last added. Bases and interfaces may be registered before or after
// the classes that name them: the links are resolved when they are used.
//
// Object pointers: every untyped object pointer handed to or returned by a ClassInfo points
// at the object *as that class* (a static_cast of a pointer to that class to void*). Casts
// between classes go through CastTo, never reinterpretation.
//
// Threads: registration happens at start-up on one thread, before other threads look
// anything up; lookups are then safe from any thread (the tables are guarded by a shared
// mutex, and registered descriptions never change or move afterwards). Registering while
// other threads read is supported for the tables, but a class being filled in by its
// builder must not be read concurrently.
//
// Ownership: the registry owns its ClassInfo, FieldInfo and EnumInfo objects; pointers to
// them stay valid for the registry's life (for the global one, until ResetForTests()).
#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/type_desc.h"

namespace base {

class TypeRegistry;
class ClassInfo;
template <class T>
class ClassBuilder;

// ---------------------------------------------------------------------------------------
// [SECTION] Declarations
// ---------------------------------------------------------------------------------------

// Declarations (attribute objects) attached to a class or a field, of any copyable type,
// in the order they were added.
class Declarations {
 public:
  template <class D>
  void Add(D declaration) {
    items_.emplace_back(std::move(declaration));
  }
  // The first declaration of type D, or nullptr.
  template <class D>
  const D* Get() const {
    for (const auto& item : items_) {
      if (const D* d = std::any_cast<D>(&item)) return d;
    }
    return nullptr;
  }
  template <class D>
  std::vector<const D*> GetAll() const {
    std::vector<const D*> out;
    for (const auto& item : items_) {
      if (const D* d = std::any_cast<D>(&item)) out.push_back(d);
    }
    return out;
  }
  bool Has(std::type_index type) const {
    for (const auto& item : items_) {
      if (std::type_index(item.type()) == type) return true;
    }
    return false;
  }
  const std::vector<std::any>& All() const { return items_; }

 private:
  std::vector<std::any> items_;
};

// ---------------------------------------------------------------------------------------
// [SECTION] Fields
// ---------------------------------------------------------------------------------------

enum class FieldAccess : std::uint8_t { Public, NonPublic };

// One instance field of a registered class.
struct FieldInfo {
  std::string name;
  FieldAccess access = FieldAccess::Public;
  const TypeDesc* type = nullptr;           // the member's type
  const ClassInfo* declaringClass = nullptr;

  bool isConstant = false;             // a constant; never serialised
  bool isDelegate = false;             // a callback (TypeKind::Delegate); never serialised
  bool hasSerializeFieldMark = false;  // the engine's serialise-field mark
  bool hasNonSerializedMark = false;   // the runtime's not-serialised mark

  // JSON declarations.
  bool serializeToJson = false;           // include a non-public field / override the not-serialised mark
  bool dontSerializeToJson = false;       // exclude, whatever else the field carries
  std::string serializeToJsonAs;          // the alias written instead of the name; empty: none
  bool serializeToJsonAsString = false;   // numbers, booleans, characters, enumerations in quotes
  bool encodeInstanceTypeToJson = false;  // write the value's concrete type with it

  Declarations declarations;  // other declarations

  // The member inside `object`, which points at an object of the declaring class.
  void* Address(void* object) const { return address_(object); }
  const void* Address(const void* object) const { return address_(const_cast<void*>(object)); }
  // The member of the object that `object` refers to (of the declaring class), typed.
  template <class M>
  M* AddressAs(void* object) const {
    return type->type == typeid(M) ? static_cast<M*>(Address(object)) : nullptr;
  }

  template <class D>
  const D* GetDeclaration() const {
    return declarations.Get<D>();
  }
  template <class D>
  bool HasDeclaration() const {
    return declarations.Get<D>() != nullptr;
  }

 private:
  template <class T>
  friend class ClassBuilder;
  std::function<void*(void*)> address_;
};

// ---------------------------------------------------------------------------------------
// [SECTION] Classes
// ---------------------------------------------------------------------------------------

// Creates an engine-object class instance (see ClassInfo::Create).
using EngineObjectFactory = std::function<std::shared_ptr<void>(const ClassInfo& classInfo)>;

// An object pointer with its class: `object` points at the object as `classInfo`'s type.
struct ObjectRef {
  void* object = nullptr;
  const ClassInfo* classInfo = nullptr;
  explicit operator bool() const { return object != nullptr && classInfo != nullptr; }
};

class ClassInfo {
 public:
  ClassInfo(const ClassInfo&) = delete;
  ClassInfo& operator=(const ClassInfo&) = delete;

  // "Pellago.CrossPromo.CrossPromoService"; global classes by their bare name.
  const std::string& FullName() const { return fullName_; }
  // The part after the last '.': "CrossPromoService".
  std::string_view Name() const;
  // The module ("assembly") that defines the class: "Pellago.Core", "Assembly-CSharp".
  const std::string& ModuleName() const { return moduleName_; }
  // "FullName, ModuleName" (just the full name when the module is unnamed).
  std::string QualifiedName() const;
  std::type_index Type() const { return type_; }
  // An earlier full name of the class, or empty.
  const std::string& FormerName() const { return formerName_; }

  bool IsAbstract() const { return isAbstract_ || isInterface_; }
  bool IsInterface() const { return isInterface_; }
  bool IsPolymorphic() const { return isPolymorphic_; }
  // An engine object: its instances are created and owned by the engine (see Create).
  bool IsEngineObject() const { return isEngineObject_; }
  // The class carries the JSON declaration "write the concrete type with the value".
  bool EncodeInstanceTypeToJson() const { return encodeInstanceTypeToJson_; }

  // The registered base class, or nullptr (none, or not registered).
  const ClassInfo* BaseClass() const;
  // The registered interfaces this class declares itself (not those of its bases).
  std::vector<const ClassInfo*> Interfaces() const;

  // Whether an object of this class is a `target`: the same class, a base class or an
  // implemented interface, at any depth.
  bool IsAssignableTo(const ClassInfo& target) const;
  template <class T>
  bool IsAssignableTo() const;

  // `object` (of this class) as a `target`, or nullptr when this class is not assignable to
  // it (or `object` is null).
  void* CastTo(void* object, const ClassInfo& target) const;
  const void* CastTo(const void* object, const ClassInfo& target) const;
  // The same object as a `target`, sharing ownership with `object`; empty when not assignable.
  std::shared_ptr<void> CastTo(const std::shared_ptr<void>& object, const ClassInfo& target) const;

  // Whether Create() can make an instance: not abstract, and an argumentless constructor
  // (or, for engine objects, the engine's factory) is available.
  bool CanCreate() const;
  // A new instance through the argumentless constructor; nullptr for abstract classes and
  // classes without one. The returned pointer owns the instance, except for engine-object
  // classes: those are made through the engine factory installed in the registry, the
  // engine owns the instance (it lives until the engine destroys it) and the returned
  // pointer may be non-owning; hold an engine handle for lasting references.
  std::shared_ptr<void> Create() const;
  // A new instance through the constructor registered with Constructor<Args...>() whose
  // argument types equal the types held by `args` (the argumentless one when `args` is
  // empty); nullptr when none matches.
  std::shared_ptr<void> Create(std::span<const std::any> args) const;
  // The argumentless constructor itself, bypassing the engine factory (for that factory).
  std::shared_ptr<void> ConstructDirect() const;

  // The class's own fields in declaration order.
  const std::deque<FieldInfo>& Fields() const { return fields_; }
  // The class's own fields, then those of its base class, and so on up the chain.
  std::vector<const FieldInfo*> AllFields() const;
  // The first field of AllFields() with `name`, or nullptr.
  const FieldInfo* FindField(std::string_view name) const;

  const Declarations& GetDeclarations() const { return declarations_; }
  template <class D>
  const D* GetDeclaration() const {
    return declarations_.Get<D>();
  }
  template <class D>
  bool HasDeclaration() const {
    return declarations_.Get<D>() != nullptr;
  }

  const TypeRegistry& Registry() const { return *registry_; }

 private:
  friend class TypeRegistry;
  template <class T>
  friend class ClassBuilder;

  struct Parent {
    std::type_index type;
    void* (*upcast)(void*);
  };
  struct Constructor {
    std::vector<std::type_index> argumentTypes;
    std::function<std::shared_ptr<void>(std::span<const std::any>)> construct;
  };

  ClassInfo(TypeRegistry& registry, std::string fullName, std::string moduleName, std::type_index type);

  const ClassInfo* Resolve(std::type_index type) const;
  void* CastToImpl(void* object, const ClassInfo& target, int depth) const;
  bool IsAssignableImpl(const ClassInfo& target, int depth) const;

  TypeRegistry* registry_;
  std::string fullName_;
  std::string moduleName_;
  std::type_index type_;
  std::string formerName_;
  bool isAbstract_ = false;
  bool isInterface_ = false;
  bool isPolymorphic_ = false;
  bool isEngineObject_ = false;
  bool encodeInstanceTypeToJson_ = false;
  std::optional<Parent> base_;
  std::vector<Parent> interfaces_;
  std::function<std::shared_ptr<void>()> factory_;
  std::vector<Constructor> constructors_;
  std::deque<FieldInfo> fields_;  // deque: FieldInfo addresses stay put while fields are added
  Declarations declarations_;
};

// ---------------------------------------------------------------------------------------
// [SECTION] Enumerations
// ---------------------------------------------------------------------------------------

struct EnumMember {
  std::string name;
  std::int64_t value = 0;
};

class EnumInfo {
 public:
  EnumInfo(const EnumInfo&) = delete;
  EnumInfo& operator=(const EnumInfo&) = delete;

  const std::string& FullName() const { return fullName_; }
  std::string_view Name() const;
  const std::string& ModuleName() const { return moduleName_; }
  std::type_index Type() const { return type_; }
  bool IsFlags() const { return isFlags_; }
  // The underlying type: unsigned or not, and its size in bytes.
  bool IsUnsigned() const { return isUnsigned_; }
  int Size() const { return size_; }
  // Members in declared order. Values are the underlying bits as int64 (an unsigned 64-bit
  // value above INT64_MAX wraps to negative).
  const std::vector<EnumMember>& Members() const { return members_; }

  // The name of the first declared member with `value`, or nullptr.
  const std::string* NameOf(std::int64_t value) const;
  // The member with exactly this name (or, with ignoreCase, ASCII letters folded).
  const EnumMember* FindByName(std::string_view name, bool ignoreCase = false) const;
  // The value's text form: the member's name; for flags enumerations a combination of
  // names "A, B" in ascending value order when the members cover all its bits, else the
  // number; a value without a name reads as its number ("0" for zero without a member).
  std::string ToText(std::int64_t value) const;
  // Reads a name, a decimal number, or a comma-separated list of both (combined bitwise,
  // as the runtime does for any enumeration); white space around the parts is allowed.
  // nullopt for an unknown name, an empty text or a number outside the underlying type.
  std::optional<std::int64_t> TryParse(std::string_view text, bool ignoreCase = false) const;

 private:
  friend class TypeRegistry;
  EnumInfo() : type_(typeid(void)) {}

  std::string fullName_;
  std::string moduleName_;
  std::type_index type_;
  bool isFlags_ = false;
  bool isUnsigned_ = false;
  int size_ = 4;
  std::vector<EnumMember> members_;
};

// ---------------------------------------------------------------------------------------
// [SECTION] Registry
// ---------------------------------------------------------------------------------------

class TypeRegistry {
 public:
  TypeRegistry();
  ~TypeRegistry();
  TypeRegistry(const TypeRegistry&) = delete;
  TypeRegistry& operator=(const TypeRegistry&) = delete;

  // The current registry: the process-wide one, or the innermost ScopedTypeRegistry.
  static TypeRegistry& Instance();
  // Empties the process-wide registry (classes, enumerations, module marks and engine
  // factory). Tests only; no other thread may be using it.
  static void ResetForTests();

  // Returns true the first time it is called with `moduleName`, false afterwards: lets a
  // module's registration function run once however often it is called.
  bool MarkModuleRegistered(std::string_view moduleName);

  // Registers class T. Throws std::logic_error when T or `fullName` is already registered.
  template <class T>
  ClassBuilder<T> Class(std::string fullName, std::string moduleName);

  // Registers enumeration E with its members in declared order. Throws std::logic_error
  // when E or `fullName` is already registered.
  template <class E>
    requires std::is_enum_v<E>
  const EnumInfo& Enum(std::string fullName, std::vector<EnumMember> members, bool isFlags = false,
                       std::string moduleName = {});

  // Classes by full name, by former name, by C++ type. nullptr when unknown.
  const ClassInfo* FindClass(std::string_view fullName) const;
  const ClassInfo* FindClassByFormerName(std::string_view formerName) const;
  // The class registered under `name`, else the one that was formerly known by it.
  const ClassInfo* FindClassIncludingFormerNames(std::string_view name) const;
  const ClassInfo* FindClass(std::type_index type) const;
  template <class T>
  const ClassInfo* FindClass() const {
    return FindClass(std::type_index(typeid(T)));
  }
  // All classes in registration order.
  std::vector<const ClassInfo*> AllClasses() const;
  // Every class assignable to `target`, in registration order, except `target` itself and,
  // unless `includeAbstract`, abstract classes and interfaces.
  std::vector<const ClassInfo*> InheritingClasses(const ClassInfo& target, bool includeAbstract = false) const;

  const EnumInfo* FindEnum(std::string_view fullName) const;
  const EnumInfo* FindEnum(std::type_index type) const;
  template <class E>
  const EnumInfo* FindEnum() const {
    return FindEnum(std::type_index(typeid(E)));
  }
  std::vector<const EnumInfo*> AllEnums() const;

  // The engine's creation of engine-object instances; an empty function removes it.
  void SetEngineObjectFactory(EngineObjectFactory factory);
  EngineObjectFactory GetEngineObjectFactory() const;

  // `object` with its most derived registered class (for polymorphic classes, found by
  // the dynamic type). Empty when `object` is null or no class fits.
  template <class T>
  ObjectRef DynamicClassOf(T* object) const;

  // A new instance of `classInfo` as a T (see ClassInfo::Create); nullptr when it cannot
  // be created or is not a T.
  template <class T>
  std::shared_ptr<T> CreateAs(const ClassInfo& classInfo) const;

 private:
  friend class ClassInfo;
  template <class T>
  friend class ClassBuilder;
  friend class ScopedTypeRegistry;

  ClassInfo& AddClass(std::string fullName, std::string moduleName, std::type_index type);
  void IndexFormerName(ClassInfo& info, std::string formerName);
  const EnumInfo& AddEnum(std::string fullName, std::string moduleName, std::type_index type, bool isFlags,
                          bool isUnsigned, int size, std::vector<EnumMember> members);
  void Clear();

  mutable std::shared_mutex mutex_;
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::unordered_map<std::string, const ClassInfo*> classesByName_;
  std::unordered_map<std::string, const ClassInfo*> classesByFormerName_;
  std::unordered_map<std::type_index, const ClassInfo*> classesByType_;
  std::vector<std::unique_ptr<EnumInfo>> enums_;
  std::unordered_map<std::string, const EnumInfo*> enumsByName_;
  std::unordered_map<std::type_index, const EnumInfo*> enumsByType_;
  std::vector<std::string> modules_;
  EngineObjectFactory engineObjectFactory_;
};

// Installs a fresh, empty registry as TypeRegistry::Instance() for its lifetime (tests),
// restoring the previous one when destroyed. Scopes nest; create and destroy them on one
// thread while no other thread uses the registry.
class ScopedTypeRegistry {
 public:
  ScopedTypeRegistry();
  ~ScopedTypeRegistry();
  ScopedTypeRegistry(const ScopedTypeRegistry&) = delete;
  ScopedTypeRegistry& operator=(const ScopedTypeRegistry&) = delete;
  TypeRegistry& Get() { return registry_; }

 private:
  TypeRegistry registry_;
  TypeRegistry* previous_;
};

// ---------------------------------------------------------------------------------------
// [SECTION] Class builder
// ---------------------------------------------------------------------------------------

template <class T>
class FieldBuilder;

// Describes class T; returned by TypeRegistry::Class<T>(). Class-level settings first.
template <class T>
class ClassBuilder {
 public:
  ClassBuilder(TypeRegistry& registry, ClassInfo& info) : registry_(&registry), info_(&info) {}

  // The base class (one). T must derive from B.
  template <class B>
  ClassBuilder& Base() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base: T must derive from B");
    info_->base_ = ClassInfo::Parent{typeid(B), &Upcast<B>};
    return *this;
  }
  // An implemented interface (any number). T must derive from I.
  template <class I>
  ClassBuilder& Interface() {
    static_assert(std::is_base_of_v<I, T> && !std::is_same_v<I, T>, "Interface: T must derive from I");
    info_->interfaces_.push_back(ClassInfo::Parent{typeid(I), &Upcast<I>});
    return *this;
  }
  // Marks T as an interface (which is also abstract).
  ClassBuilder& AsInterface() {
    info_->isInterface_ = true;
    info_->factory_ = nullptr;
    return *this;
  }
  // Marks T abstract although C++ could instantiate it (abstract classes with no pure
  // virtual member). Classes with pure virtual members are abstract already.
  ClassBuilder& Abstract() {
    info_->isAbstract_ = true;
    info_->factory_ = nullptr;
    return *this;
  }
  ClassBuilder& FormerName(std::string formerName) {
    registry_->IndexFormerName(*info_, std::move(formerName));
    return *this;
  }
  // Marks T an engine object, created through the registry's engine-object factory.
  ClassBuilder& EngineObject() {
    info_->isEngineObject_ = true;
    return *this;
  }
  // The JSON declaration on the class: write the concrete type with every value of it.
  ClassBuilder& EncodeInstanceTypeToJson() {
    info_->encodeInstanceTypeToJson_ = true;
    return *this;
  }
  template <class D>
  ClassBuilder& Declare(D declaration) {
    info_->declarations_.Add(std::move(declaration));
    return *this;
  }
  // Registers the constructor T(Args...) for ClassInfo::Create(args).
  template <class... Args>
  ClassBuilder& Constructor() {
    static_assert(std::is_constructible_v<T, Args...>, "Constructor: T has no such constructor");
    if constexpr (!std::is_abstract_v<T>) {
      info_->constructors_.push_back(ClassInfo::Constructor{
          {std::type_index(typeid(Args))...}, [](std::span<const std::any> args) -> std::shared_ptr<void> {
            return Construct<Args...>(args, std::index_sequence_for<Args...>{});
          }});
    }
    return *this;
  }

  // Adds an instance field; `member` may be a member of T or of one of its bases.
  template <class M, class C>
  FieldBuilder<T> Field(std::string name, M C::*member, FieldAccess access = FieldAccess::Public);

 private:
  template <class B>
  static void* Upcast(void* object) {
    return static_cast<B*>(static_cast<T*>(object));
  }
  template <class... Args, std::size_t... I>
  static std::shared_ptr<void> Construct([[maybe_unused]] std::span<const std::any> args, std::index_sequence<I...>) {
    return std::static_pointer_cast<void>(std::make_shared<T>(std::any_cast<const Args&>(args[I])...));
  }

  friend class FieldBuilder<T>;
  TypeRegistry* registry_;
  ClassInfo* info_;
};

// Settings of the field last added; Field() adds the next one.
template <class T>
class FieldBuilder {
 public:
  FieldBuilder(ClassBuilder<T> owner, FieldInfo& field) : owner_(owner), field_(&field) {}

  template <class M, class C>
  FieldBuilder Field(std::string name, M C::*member, FieldAccess access = FieldAccess::Public) {
    return owner_.Field(std::move(name), member, access);
  }

  FieldBuilder& SerializeToJson() { return Set(&FieldInfo::serializeToJson); }
  FieldBuilder& DontSerializeToJson() { return Set(&FieldInfo::dontSerializeToJson); }
  FieldBuilder& SerializeToJsonAs(std::string alias) {
    field_->serializeToJsonAs = std::move(alias);
    return *this;
  }
  FieldBuilder& SerializeToJsonAsString() { return Set(&FieldInfo::serializeToJsonAsString); }
  FieldBuilder& EncodeInstanceTypeToJson() { return Set(&FieldInfo::encodeInstanceTypeToJson); }
  // The engine's serialise-field mark.
  FieldBuilder& SerializeField() { return Set(&FieldInfo::hasSerializeFieldMark); }
  // The runtime's not-serialised mark.
  FieldBuilder& NonSerialized() { return Set(&FieldInfo::hasNonSerializedMark); }
  FieldBuilder& Constant() { return Set(&FieldInfo::isConstant); }
  template <class D>
  FieldBuilder& Declare(D declaration) {
    field_->declarations.Add(std::move(declaration));
    return *this;
  }

 private:
  FieldBuilder& Set(bool FieldInfo::*flag) {
    field_->*flag = true;
    return *this;
  }
  ClassBuilder<T> owner_;
  FieldInfo* field_;
};

// =======================================================================================
// Template definitions
// =======================================================================================

template <class T>
template <class M, class C>
FieldBuilder<T> ClassBuilder<T>::Field(std::string name, M C::*member, FieldAccess access) {
  static_assert(std::is_base_of_v<C, T>, "Field: the member must belong to T or one of its bases");
  static_assert(!std::is_function_v<M>, "Field: member functions are not fields");
  FieldInfo& field = info_->fields_.emplace_back();
  field.name = std::move(name);
  field.access = access;
  field.type = &TypeOf<std::remove_cv_t<M>>();
  field.declaringClass = info_;
  field.isDelegate = field.type->kind == TypeKind::Delegate;
  field.isConstant = std::is_const_v<M>;
  field.address_ = [member](void* object) -> void* {
    return const_cast<void*>(static_cast<const void*>(&(static_cast<T*>(object)->*member)));
  };
  return FieldBuilder<T>(*this, field);
}

template <class T>
ClassBuilder<T> TypeRegistry::Class(std::string fullName, std::string moduleName) {
  static_assert(std::is_class_v<T>, "Class: T must be a class");
  ClassInfo& info = AddClass(std::move(fullName), std::move(moduleName), typeid(T));
  info.isPolymorphic_ = std::is_polymorphic_v<T>;
  info.isAbstract_ = std::is_abstract_v<T>;
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    info.factory_ = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
  }
  return ClassBuilder<T>(*this, info);
}

template <class E>
  requires std::is_enum_v<E>
const EnumInfo& TypeRegistry::Enum(std::string fullName, std::vector<EnumMember> members, bool isFlags,
                                   std::string moduleName) {
  using U = std::underlying_type_t<E>;
  return AddEnum(std::move(fullName), std::move(moduleName), typeid(E), isFlags, std::is_unsigned_v<U>,
                 static_cast<int>(sizeof(U)), std::move(members));
}

template <class T>
bool ClassInfo::IsAssignableTo() const {
  const ClassInfo* target = Resolve(typeid(T));
  return target != nullptr && IsAssignableTo(*target);
}

template <class T>
ObjectRef TypeRegistry::DynamicClassOf(T* object) const {
  if (object == nullptr) return {};
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_polymorphic_v<U>) {
    if (const ClassInfo* dynamicClass = FindClass(std::type_index(typeid(*object)))) {
      return {const_cast<void*>(dynamic_cast<const void*>(object)), dynamicClass};
    }
  }
  if (const ClassInfo* staticClass = FindClass(std::type_index(typeid(U)))) {
    return {const_cast<U*>(object), staticClass};
  }
  return {};
}

template <class T>
std::shared_ptr<T> TypeRegistry::CreateAs(const ClassInfo& classInfo) const {
  const ClassInfo* target = FindClass<T>();
  if (target == nullptr || !classInfo.IsAssignableTo(*target)) return nullptr;
  std::shared_ptr<void> object = classInfo.Create();
  if (!object) return nullptr;
  return std::shared_ptr<T>(object, static_cast<T*>(classInfo.CastTo(object.get(), *target)));
}

}  // namespace base
