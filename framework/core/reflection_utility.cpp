#include "framework/core/reflection_utility.h"

#include <regex>

#include "base/text.h"
#include "framework/core/exceptions.h"

namespace Pellago::Utility {

namespace {

// The qualifiers of an assembly-qualified type name that do not take part in a lookup.
// ECMAScript matches it as the runtime's own pattern engine would for the ASCII names that
// type names are made of.
const std::regex& QualifierPattern() {
  static const std::regex pattern(R"(, ((Culture|PublicKeyToken)=\w*)|(, Version=\d+.\d+.\d+.\d+))",
                                  std::regex::ECMAScript | std::regex::optimize);
  return pattern;
}

const base::ClassInfo* FindByDeclaredFormerName(const base::TypeRegistry& registry, std::string_view name) {
  for (const base::ClassInfo* info : registry.AllClasses()) {
    for (const FormerlyKnownAsAttribute* former : info->GetDeclarations().GetAll<FormerlyKnownAsAttribute>())
      if (former->PreviousName == name) return info;
  }
  return nullptr;
}

}  // namespace

std::string ReflectionUtility::StripAssemblyFullyQualifiedTypeName(std::string_view typeName) {
  std::string text(typeName);
  if (text.find(", ") == std::string::npos) return text;  // nothing the pattern could match
  return std::regex_replace(text, QualifierPattern(), "");
}

bool ReflectionUtility::IsGenericNameWithoutModules(std::string_view name) {
  for (std::size_t tick = name.find('`'); tick != std::string_view::npos; tick = name.find('`', tick + 1)) {
    std::size_t i = tick + 1;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
    if (i >= name.size() || name[i] != '[') continue;  // an open generic name has no arguments to check
    // The argument list: "[[Arg, Module],[Arg, Module]]".
    ++i;
    while (true) {
      if (i >= name.size() || name[i] != '[') return true;
      int depth = 0;
      bool moduleNamed = false;
      for (; i < name.size(); ++i) {
        char c = name[i];
        if (c == '[') {
          ++depth;
        } else if (c == ']') {
          if (--depth == 0) break;
        } else if (c == ',' && depth == 1) {
          moduleNamed = true;
        }
      }
      if (!moduleNamed || i >= name.size()) return true;
      ++i;  // past the argument's ']'
      if (i < name.size() && name[i] == ',') {
        ++i;
        continue;
      }
      break;
    }
  }
  return false;
}

const base::ClassInfo* ReflectionUtility::GetTypeIncludingFormerNames(std::string_view typeName) {
  std::string name = StripAssemblyFullyQualifiedTypeName(typeName);
  if (IsGenericNameWithoutModules(name)) {
    Exceptions::Throw(ArgumentException(base::Format(
        "Invalid type name exception for type '{0}'. Generic types names are required to have assembly name specified",
        name)));
    return nullptr;
  }
  const base::TypeRegistry& registry = base::TypeRegistry::Instance();
  if (const base::ClassInfo* info = registry.FindClassIncludingFormerNames(name)) return info;
  return FindByDeclaredFormerName(registry, name);
}

const base::ClassInfo* ReflectionUtility::GetType(std::type_index type) {
  return base::TypeRegistry::Instance().FindClass(type);
}

base::SharedObject ReflectionUtility::CreateInstance(std::string_view typeFullName, std::span<const std::any> args) {
  const base::ClassInfo* type = GetTypeIncludingFormerNames(typeFullName);
  if (type == nullptr) return {};
  return CreateInstance(*type, args);
}

base::SharedObject ReflectionUtility::CreateInstance(const base::ClassInfo& type, std::span<const std::any> args) {
  std::shared_ptr<void> object = type.Create(args);
  if (!object)
    throw InvalidOperationException("Cannot create an instance of type '" + type.FullName() + "' with " +
                                    std::to_string(args.size()) + " argument(s).");
  return {std::move(object), &type};
}

std::vector<const base::ClassInfo*> ReflectionUtility::GetInheritingTypes(const base::ClassInfo& baseType,
                                                                          bool includeAbstract, bool includeInterfaces,
                                                                          bool includeBaseType) {
  std::vector<const base::ClassInfo*> out;
  for (const base::ClassInfo* info : baseType.Registry().AllClasses()) {
    if (info == &baseType) {
      if (includeBaseType) out.push_back(info);
      continue;
    }
    if (info->IsInterface()) {
      if (!includeInterfaces) continue;
    } else if (info->IsAbstract() && !includeAbstract) {
      continue;
    }
    if (info->IsAssignableTo(baseType)) out.push_back(info);
  }
  return out;
}

std::vector<const base::FieldInfo*> ReflectionUtility::GetAllFieldsForType(const base::ClassInfo& type) {
  return type.AllFields();
}

bool ReflectionUtility::IsListOrArray(const base::TypeDesc& type) { return type.IsListOrArray(); }

const base::TypeDesc* ReflectionUtility::GetArrayTypeElementType(const base::TypeDesc& type) {
  return type.IsListOrArray() ? type.element : nullptr;
}

bool ReflectionUtility::IsDictionary(const base::TypeDesc& type) { return type.kind == base::TypeKind::Dictionary; }

}  // namespace Pellago::Utility
