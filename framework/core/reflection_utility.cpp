#include "framework/core/reflection_utility.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "framework/core/exceptions.h"

namespace Pellago::Utility {

namespace {

// The qualifiers of an assembly-qualified type name that do not take part in a lookup are
// every match of
//     , ((Culture|PublicKeyToken)=\w*)|(, Version=\d+.\d+.\d+.\d+)
// as the runtime's pattern engine finds them (left to right, each quantifier as long as the
// rest still matches, "." any character but a line break). Type names come from documents,
// so the matching below runs in time and stack linear in the name instead of backtracking.

bool IsWordChar(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAnyChar(char c) { return c != '\n' && c != '\r'; }

// Where "\d+.\d+.\d+.\d+" matching from each position ends (-1: no match there). Each
// "\d+." takes the longest run of digits after which the rest still matches: within one run
// of digits, the one position that ends the run furthest along that still completes serves
// every start in the run.
class VersionMatcher {
 public:
  explicit VersionMatcher(std::string_view text) : text_(text) {
    const std::size_t n = text.size();
    run_.assign(n + 1, 0);
    for (std::size_t q = n; q-- > 0;) run_[q] = IsDigit(text[q]) ? run_[q + 1] + 1 : 0;
    // The last "\d+": as long as the run.
    std::vector<std::int64_t> next(n + 2, -1);
    for (std::size_t q = 0; q < n; ++q)
      if (run_[q] > 0) next[q] = static_cast<std::int64_t>(q + run_[q]);
    // Then three times "\d+.", each in front of what is already worked out.
    for (int level = 0; level < 3; ++level) {
      std::vector<std::int64_t> here(n + 2, -1);
      for (std::size_t a = 0; a < n;) {
        if (run_[a] == 0) {
          ++a;
          continue;
        }
        const std::size_t b = a + run_[a];  // the run is [a, b); "." may take any of (a, b]
        std::int64_t end = -1;
        std::size_t pick = 0;
        for (std::size_t r = b; r > a; --r) {
          if (r < n && IsAnyChar(text[r]) && next[r + 1] >= 0) {
            end = next[r + 1];
            pick = r;
            break;
          }
        }
        for (std::size_t q = a; q < b; ++q)
          if (end >= 0 && pick >= q + 1) here[q] = end;
        a = b;
      }
      next = std::move(here);
    }
    end_ = std::move(next);
  }

  std::int64_t EndFrom(std::size_t q) const { return q < text_.size() ? end_[q] : -1; }

 private:
  std::string_view text_;
  std::vector<std::size_t> run_;
  std::vector<std::int64_t> end_;
};

// The end of the qualifier that starts at `i`, or `i` when none does.
std::size_t QualifierEnd(std::string_view text, std::size_t i, std::optional<VersionMatcher>& versions) {
  const std::string_view rest = text.substr(i);
  for (std::string_view literal : {std::string_view(", Culture="), std::string_view(", PublicKeyToken=")}) {
    if (rest.starts_with(literal)) {
      std::size_t j = i + literal.size();
      while (j < text.size() && IsWordChar(text[j])) ++j;
      return j;
    }
  }
  constexpr std::string_view kVersion = ", Version=";
  if (rest.starts_with(kVersion)) {
    if (!versions) versions.emplace(text);
    const std::int64_t end = versions->EndFrom(i + kVersion.size());
    if (end >= 0) return static_cast<std::size_t>(end);
  }
  return i;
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
  if (typeName.find(", ") == std::string_view::npos) return std::string(typeName);  // nothing could match
  std::string out;
  out.reserve(typeName.size());
  std::optional<VersionMatcher> versions;
  for (std::size_t i = 0; i < typeName.size();) {
    const std::size_t end = QualifierEnd(typeName, i, versions);
    if (end > i) {
      i = end;
    } else {
      out.push_back(typeName[i++]);
    }
  }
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
  // No class has a name that long; the checks below need not look at it.
  if (name.size() > MaxTypeNameLength) return nullptr;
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
