#include "framework/core/reflection_utility.h"

#include <string_view>

#include "base/text.h"
#include "framework/core/exceptions.h"

namespace Pellago::Utility {

namespace {

// The qualifiers of an assembly-qualified type name that do not take part in a lookup, as the
// runtime's pattern engine removes them:
//   , ((Culture|PublicKeyToken)=\w*)|(, Version=\d+.\d+.\d+.\d+)
// where "." is any character but a line break. Type names arrive in outside text (encoded
// types in JSON), so the pattern is matched by hand: a backtracking pattern engine recurses
// once per character and overflows the stack on a long name.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAnyChar(char c) { return c != '\n' && c != '\r'; }

// The end of "\d+.\d+.\d+.\d+" matched at `at` with the pattern engine's choices (each
// "\d+" as long as still lets the rest match), or npos.
std::size_t MatchVersionNumbers(std::string_view text, std::size_t at) {
  // The digit run from each position, so that each "\d+" knows how far it may reach.
  auto runEnd = [&](std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && IsDigit(text[end])) ++end;
    return end;
  };
  // Matches the `remaining` groups from `from`; a group is its digits and, but for the last,
  // the one character after them. The groups' digits are taken greedily and given back one by
  // one, as the pattern engine does; the search is iterative, and a failure of the later
  // groups happens within the short tail, so it stays short.
  struct Frame {
    std::size_t from;
    std::size_t take;  // digits this group takes now
  };
  Frame frames[4];
  int group = 0;
  frames[0] = {at, runEnd(at) - at};
  while (true) {
    Frame& f = frames[group];
    if (f.take == 0) {  // this group cannot match any more: back to the one before
      if (group == 0) return std::string_view::npos;
      --group;
      --frames[group].take;
      continue;
    }
    const std::size_t after = f.from + f.take;
    if (group == 3) return after;
    if (after < text.size() && IsAnyChar(text[after])) {
      const std::size_t next = after + 1;
      frames[group + 1] = {next, runEnd(next) - next};
      ++group;
    } else {
      --f.take;
    }
  }
}

// The end of a qualifier starting at `at`, or npos.
std::size_t MatchQualifier(std::string_view text, std::size_t at) {
  std::string_view rest = text.substr(at);
  for (std::string_view word : {std::string_view(", Culture="), std::string_view(", PublicKeyToken=")}) {
    if (rest.starts_with(word)) {
      std::size_t end = at + word.size();
      while (end < text.size() && IsWordChar(text[end])) ++end;
      return end;
    }
  }
  constexpr std::string_view kVersion = ", Version=";
  if (rest.starts_with(kVersion)) return MatchVersionNumbers(text, at + kVersion.size());
  return std::string_view::npos;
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
  std::string out;
  out.reserve(typeName.size());
  std::size_t at = 0;
  while (at < typeName.size()) {
    const std::size_t next = typeName.find(", ", at);
    if (next == std::string_view::npos) break;
    out.append(typeName.substr(at, next - at));
    const std::size_t end = MatchQualifier(typeName, next);
    if (end == std::string_view::npos) {
      out.push_back(',');
      at = next + 1;
    } else {
      at = end;
    }
  }
  if (at < typeName.size()) out.append(typeName.substr(at));
  return out;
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
