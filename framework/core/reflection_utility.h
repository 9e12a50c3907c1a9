// ReflectionUtility: the framework's view of the type registry (base/type_registry.h).
//
// Classes are found by full name, with the assembly-style qualifiers that configuration
// files may carry (", Version=1.0.0.0", ", Culture=neutral", ", PublicKeyToken=null")
// stripped, and by earlier names: the registry's former name or any number of
// FormerlyKnownAsAttribute declarations on the class. Instances are created by class name
// or class; derived classes and the field and collection queries of the JSON layer are
// answered from the registered descriptions.
//
// Thread safety: every function may be called from any thread once registration is done.
#pragma once

#include <any>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "base/type_registry.h"

namespace Pellago {

// Declared on a class (ClassBuilder::Declare) to name one earlier full name of it; type
// lookups by name accept it. A class may carry several.
struct FormerlyKnownAsAttribute {
  std::string PreviousName;
};

}  // namespace Pellago

namespace Pellago::Utility {

class ReflectionUtility {
 public:
  // The longest type name a lookup considers; a longer one finds nothing. Generic names with
  // their arguments' modules run to a few hundred characters.
  static constexpr std::size_t MaxTypeNameLength = 4096;

  // `typeName` without its version, culture and public-key-token parts. Linear in the name,
  // whatever it holds.
  static std::string StripAssemblyFullyQualifiedTypeName(std::string_view typeName);

  // The class registered under the stripped name; else the class that was formerly known
  // by it; else null (always for a stripped name longer than MaxTypeNameLength). A generic
  // type name whose type arguments lack their module names is reported through
  // Exceptions::Throw (ArgumentException) and finds nothing.
  static const base::ClassInfo* GetTypeIncludingFormerNames(std::string_view typeName);

  // The class registered for a C++ type, or null.
  static const base::ClassInfo* GetType(std::type_index type);
  template <class T>
  static const base::ClassInfo* GetType() {
    return GetType(std::type_index(typeid(T)));
  }

  // A new instance through the constructor whose argument types equal those held by `args`
  // (the argumentless one when there are none); engine-object classes are created by the
  // engine. By name: empty when the name is unknown. InvalidOperationException when the
  // class cannot be created with these arguments (abstract, no such constructor).
  static base::SharedObject CreateInstance(std::string_view typeFullName, std::span<const std::any> args = {});
  static base::SharedObject CreateInstance(const base::ClassInfo& type, std::span<const std::any> args = {});
  // The same, as a T; null when the class is not a T (or the name is unknown).
  template <class T>
  static std::shared_ptr<T> CreateInstanceAs(std::string_view typeFullName, std::span<const std::any> args = {});

  // Every registered class that derives from or implements `baseType`, in registration
  // order; abstract classes, interfaces and `baseType` itself only when asked for.
  static std::vector<const base::ClassInfo*> GetInheritingTypes(const base::ClassInfo& baseType,
                                                                bool includeAbstract = false,
                                                                bool includeInterfaces = false,
                                                                bool includeBaseType = false);
  // The same for a registered C++ type (empty when T is not registered).
  template <class T>
  static std::vector<const base::ClassInfo*> GetInheritingTypes(bool includeAbstract = false,
                                                                bool includeInterfaces = false,
                                                                bool includeBaseType = false);

  // The class's own fields in declaration order, then its base class's, up the chain.
  static std::vector<const base::FieldInfo*> GetAllFieldsForType(const base::ClassInfo& type);

  static bool IsListOrArray(const base::TypeDesc& type);
  // The element type of a list or array; null for other types.
  static const base::TypeDesc* GetArrayTypeElementType(const base::TypeDesc& type);
  static bool IsDictionary(const base::TypeDesc& type);

  // Whether `typeName` is generic ("Name`1[...]") with a type argument that does not name
  // its module ("[[Arg, Module]]" does).
  static bool IsGenericNameWithoutModules(std::string_view typeName);
};

template <class T>
std::shared_ptr<T> ReflectionUtility::CreateInstanceAs(std::string_view typeFullName, std::span<const std::any> args) {
  base::SharedObject object = CreateInstance(typeFullName, args);
  if (!object.object) return nullptr;
  const base::ClassInfo* target = GetType<T>();
  if (target == nullptr) return nullptr;
  std::shared_ptr<void> cast = object.classInfo->CastTo(object.object, *target);
  return cast ? std::shared_ptr<T>(cast, static_cast<T*>(cast.get())) : nullptr;
}

template <class T>
std::vector<const base::ClassInfo*> ReflectionUtility::GetInheritingTypes(bool includeAbstract, bool includeInterfaces,
                                                                          bool includeBaseType) {
  const base::ClassInfo* type = GetType<T>();
  if (type == nullptr) return {};
  return GetInheritingTypes(*type, includeAbstract, includeInterfaces, includeBaseType);
}

}  // namespace Pellago::Utility
