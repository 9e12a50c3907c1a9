// CallSite: who made a log call, as log categories, with the logger's cached verdict.
//
// Categories come from the calling function's qualified name, which the compiler hands us
// through std::source_location (the facade's overloads take it as a defaulted last
// argument, so the caller's function is captured without a stack walk). The name is parsed
// once per function: `CallSite::For` looks the function up in a process-wide table keyed by
// the address of its signature text and parses it on the first call only.
//
// The qualified name is namespaces, classes and function joined by '.', with template
// arguments dropped ("Pellago::CrossPromo::Queue<T>::Pop" reads
// "Pellago.CrossPromo.Queue.Pop"), anonymous namespaces left out, and a lambda counted as
// the function that contains it. The categories are its dot-separated prefixes, shortest
// first. A name of exactly two parts ("Velkor::Start") is a method of a class that has no
// namespace, whose only category is the class name; a lone function name is its own
// category. Code of the facade and of the logger themselves has no categories.
//
// Thread safety: `For` may be called from any thread; a CallSite lives until the process
// ends. The cached verdicts are atomics written by whichever thread computes them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace Pellago::FilteredLogger {

// Qualified class names of the facade and of the logger (their code has no categories).
inline constexpr std::string_view kLogClassName = "Pellago.Log";
inline constexpr std::string_view kLoggerClassName = "Pellago.FilteredLogger.Logger";

// "void A::B::C<T>::M(int) const [with T = int]" -> "A.B.C.M". Empty when the text holds
// no recognisable function name.
std::string QualifiedNameFromSignature(std::string_view signature);

class CallSite {
 public:
  // Parses `signature` (a compiler's function signature text, as std::source_location's
  // function_name gives it). Prefer `For`, which parses each function once.
  explicit CallSite(std::string_view signature);
  CallSite(const CallSite&) = delete;
  CallSite& operator=(const CallSite&) = delete;

  // The site of the function that `location` lies in; created and parsed on first use.
  static CallSite& For(const std::source_location& location) {
    const char* key = location.function_name();
    std::atomic<CallSite*>& slot = table_[Slot(key)];
    CallSite* site = slot.load(std::memory_order_acquire);
    if (site != nullptr && site->key_ == key) return *site;
    return Find(key);
  }

  // A site without a caller: no categories.
  static CallSite& Unknown();

  std::string_view QualifiedName() const { return qualifiedName_; }
  // True when the caller was found (not the facade or the logger, name recognised).
  bool HasCaller() const { return !categoryEnds_.empty(); }
  std::size_t CategoryCount() const { return categoryEnds_.size(); }
  // The i-th category, shortest first.
  std::string_view Category(std::size_t i) const {
    return std::string_view(categoryText_).substr(0, categoryEnds_[i]);
  }
  std::vector<std::string> Categories() const;

  // The logger's cached verdict for lines of one severity (index 0 info, 1 warning, 2
  // error): a configuration generation and the lowest priority that some output accepts.
  // Owned by the logger's filtering code; see logger.cpp.
  std::atomic<std::uint64_t>& CachedVerdict(int severityIndex) const { return verdicts_[severityIndex]; }

 private:
  static constexpr int kSlotBits = 14;
  static std::size_t Slot(const char* key) {
    auto x = reinterpret_cast<std::uintptr_t>(key);
    x ^= x >> 21;
    x *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(x >> (64 - kSlotBits));
  }
  static CallSite& Find(const char* key);

  const char* key_ = nullptr;
  std::string qualifiedName_;
  std::string categoryText_;
  std::vector<std::uint16_t> categoryEnds_;
  mutable std::atomic<std::uint64_t> verdicts_[3] = {};

  static std::atomic<CallSite*> table_[std::size_t{1} << kSlotBits];
};

}  // namespace Pellago::FilteredLogger
