#include "framework/logging/call_site.h"

#include <cctype>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Pellago::FilteredLogger {
namespace {

bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Index of the '(' matching the ')' at `close`, or npos.
std::size_t MatchingOpen(std::string_view s, std::size_t close) {
  int depth = 0;
  for (std::size_t i = close + 1; i-- > 0;) {
    if (s[i] == ')') ++depth;
    else if (s[i] == '(' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// Position of the last "operator" keyword that names a function (preceded by "::", a space
// or nothing, and not followed by an identifier character), or npos.
std::size_t FindOperatorKeyword(std::string_view s) {
  constexpr std::string_view kOperator = "operator";
  for (std::size_t p = s.rfind(kOperator); p != std::string_view::npos;
       p = p == 0 ? std::string_view::npos : s.rfind(kOperator, p - 1)) {
    bool startOk = p == 0 || s[p - 1] == ' ' || s[p - 1] == ':' || s[p - 1] == '*' || s[p - 1] == '&';
    std::size_t after = p + kOperator.size();
    bool endOk = after >= s.size() || !IsIdentifierChar(s[after]);
    if (startOk && endOk) return p;
  }
  return std::string_view::npos;
}

// Start of the qualified name that ends at `end` (exclusive): walks back over template
// argument lists and stops at a space, '*' or '&' outside them.
std::size_t QualifiedNameStart(std::string_view s, std::size_t end) {
  int depth = 0;
  std::size_t i = end;
  while (i > 0) {
    char c = s[i - 1];
    if (c == '>') ++depth;
    else if (c == '<') {
      if (depth == 0) break;
      --depth;
    } else if (depth == 0 && (c == ' ' || c == '*' || c == '&' || c == '(' || c == ',')) {
      break;
    }
    --i;
  }
  return i;
}

// Splits "A::B<T, U::V>::C" at the top-level "::" separators.
std::vector<std::string_view> SplitScopes(std::string_view s) {
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '<' || c == '(') ++depth;
    else if ((c == '>' || c == ')') && depth > 0) --depth;
    else if (depth == 0 && c == ':' && i + 1 < s.size() && s[i + 1] == ':') {
      parts.push_back(s.substr(start, i - start));
      start = i + 2;
      ++i;
    }
  }
  parts.push_back(s.substr(start));
  return parts;
}

// A scope segment as a category segment: template arguments dropped; empty for an
// anonymous namespace.
std::string_view CleanScope(std::string_view segment) {
  segment = Trim(segment);
  if (segment.starts_with("{anonymous}") || segment.starts_with("(anonymous")) return {};
  std::size_t angle = segment.find('<');
  if (angle != std::string_view::npos) segment = Trim(segment.substr(0, angle));
  return segment;
}

// The function-name part of a signature: what stands before its parameter list, with the
// return type still in front. Empty when there is no parameter list.
std::string_view BeforeParameters(std::string_view s, int nesting = 0) {
  s = Trim(s);
  std::size_t close = s.rfind(')');
  if (close == std::string_view::npos) return {};
  std::size_t open = MatchingOpen(s, close);
  if (open == std::string_view::npos) return {};
  std::string_view head = Trim(s.substr(0, open));
  // A function that returns a function pointer: "R (* A::F(int))(char)". The name and its
  // own parameters are in the group before the returned type's parameters.
  if (!head.empty() && head.back() == ')' && !head.ends_with("operator()") && nesting < 4) {
    std::size_t innerOpen = MatchingOpen(head, head.size() - 1);
    if (innerOpen != std::string_view::npos) {
      return BeforeParameters(head.substr(innerOpen + 1, head.size() - innerOpen - 2), nesting + 1);
    }
  }
  return head;
}

}  // namespace

std::string QualifiedNameFromSignature(std::string_view signature) {
  std::string_view s = signature;
  // Template parameter bindings ("[with T = int]") say nothing about the name.
  if (std::size_t with = s.find(" [with "); with != std::string_view::npos) s = s.substr(0, with);
  // A lambda belongs to the function that contains it.
  if (std::size_t lambda = s.find("::<lambda"); lambda != std::string_view::npos) s = s.substr(0, lambda);

  std::string_view head = BeforeParameters(s);
  if (head.empty()) return {};

  std::string_view scopes;
  std::string_view function;
  if (std::size_t op = FindOperatorKeyword(head); op != std::string_view::npos) {
    function = Trim(head.substr(op));
    if (op >= 2 && head[op - 1] == ':' && head[op - 2] == ':') {
      std::size_t scopeEnd = op - 2;
      scopes = head.substr(QualifiedNameStart(head, scopeEnd), scopeEnd - QualifiedNameStart(head, scopeEnd));
    }
  } else {
    std::size_t start = QualifiedNameStart(head, head.size());
    std::vector<std::string_view> parts = SplitScopes(head.substr(start));
    function = CleanScope(parts.back());
    if (parts.size() > 1) {
      std::string_view whole = head.substr(start);
      std::size_t lastSep = whole.size() - parts.back().size() - 2;
      scopes = whole.substr(0, lastSep);
    }
  }
  if (function.empty()) return {};

  std::string name;
  if (!scopes.empty()) {
    for (std::string_view part : SplitScopes(scopes)) {
      std::string_view clean = CleanScope(part);
      if (clean.empty()) continue;
      name.append(clean);
      name.push_back('.');
    }
  }
  name.append(function);
  return name;
}

CallSite::CallSite(std::string_view signature) : qualifiedName_(QualifiedNameFromSignature(signature)) {
  std::string_view name = qualifiedName_;
  if (name.empty()) return;
  std::size_t lastDot = name.rfind('.');
  std::string_view className = lastDot == std::string_view::npos ? std::string_view() : name.substr(0, lastDot);
  if (className == kLogClassName || className == kLoggerClassName) return;
  if (name.size() > std::numeric_limits<std::uint16_t>::max()) return;

  std::size_t firstDot = name.find('.');
  if (firstDot != std::string_view::npos && firstDot == lastDot) {
    // "Class.Method" of a class without a namespace: the class name only.
    categoryText_ = name.substr(0, firstDot);
    categoryEnds_.push_back(static_cast<std::uint16_t>(firstDot));
    return;
  }
  categoryText_ = name;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '.') categoryEnds_.push_back(static_cast<std::uint16_t>(i));
  }
  categoryEnds_.push_back(static_cast<std::uint16_t>(name.size()));
}

std::vector<std::string> CallSite::Categories() const {
  std::vector<std::string> result;
  result.reserve(CategoryCount());
  for (std::size_t i = 0; i < CategoryCount(); ++i) result.emplace_back(Category(i));
  return result;
}

std::atomic<CallSite*> CallSite::table_[std::size_t{1} << CallSite::kSlotBits] = {};

CallSite& CallSite::Unknown() {
  static CallSite* unknown = new CallSite(std::string_view());
  return *unknown;
}

CallSite& CallSite::Find(const char* key) {
  constexpr std::size_t kMask = (std::size_t{1} << kSlotBits) - 1;
  constexpr std::size_t kProbes = 64;
  if (key == nullptr) return Unknown();
  std::size_t home = Slot(key);
  for (std::size_t i = 0; i < kProbes; ++i) {
    std::atomic<CallSite*>& slot = table_[(home + i) & kMask];
    CallSite* site = slot.load(std::memory_order_acquire);
    if (site == nullptr) {
      auto fresh = std::make_unique<CallSite>(key);
      fresh->key_ = key;
      if (slot.compare_exchange_strong(site, fresh.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
        return *fresh.release();
      }
      // Another thread filled the slot first; `site` is what it put there.
    }
    if (site->key_ == key) return *site;
  }
  // A crowded neighbourhood (thousands of logging functions): fall back to a locked map.
  static std::mutex mutex;
  static auto* overflow = new std::unordered_map<const char*, std::unique_ptr<CallSite>>();
  std::lock_guard lock(mutex);
  std::unique_ptr<CallSite>& site = (*overflow)[key];
  if (!site) {
    site = std::make_unique<CallSite>(key);
    site->key_ = key;
  }
  return *site;
}

}  // namespace Pellago::FilteredLogger
