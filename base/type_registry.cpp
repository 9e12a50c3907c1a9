/*
 * Keeps run-time descriptions of C++ classes and enumerations and answers lookups, casts, creation
 * and text conversion from them. Registration fills owning lists plus raw-pointer indexes by name
 * and by type; lookups read those under a shared lock and hand out pointers into the lists. A
 * class stores its parents only as type indexes, so each step up a hierarchy goes back through the
 * registry, and a parent that is not registered ends that path. The functions in detail reach the
 * same data through the current registry, which a ScopedTypeRegistry can temporarily replace.
 */
#include "base/type_registry.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

#include "base/text.h"

namespace base {

namespace {

// "A.B.C" gives "C"; a name without a dot comes back whole. The result views the caller's
// characters, so it lives only as long as they do.
std::string_view LastSegment(std::string_view fullName) {
  const auto dot = fullName.rfind('.');
  return dot == std::string_view::npos ? fullName : fullName.substr(dot + 1);
}

// The process-wide registry and the current override (ScopedTypeRegistry).
TypeRegistry& GlobalRegistry() {
  // A function-local static is built on first use, so code running during static initialisation in
  // another source file still finds a constructed registry.
  static TypeRegistry registry;
  return registry;
}
// Null means no override. The release store in ScopedTypeRegistry pairs with the acquire load in
// Instance(), so a thread that sees the pointer also sees a fully constructed registry behind it.
std::atomic<TypeRegistry*> currentOverride{nullptr};

// Walks deep enough for any real hierarchy; a cycle (a class registered as its own
// ancestor through mistaken Base/Interface calls) stops here instead of overflowing.
constexpr int kMaxHierarchyDepth = 64;

}  // namespace

// ---------------------------------------------------------------------------------------
// ClassInfo
// ---------------------------------------------------------------------------------------

ClassInfo::ClassInfo(TypeRegistry& registry, std::string fullName, std::string moduleName, std::type_index type)
    : registry_(&registry), fullName_(std::move(fullName)), moduleName_(std::move(moduleName)), type_(type) {}

std::string_view ClassInfo::Name() const { return LastSegment(fullName_); }

// The module part follows a comma and a space, as in "A.B, M".
std::string ClassInfo::QualifiedName() const {
  if (moduleName_.empty()) return fullName_;
  return fullName_ + ", " + moduleName_;
}

// Asks the registry that owns this class, not Instance(), so an active override cannot redirect a
// walk. Each call takes that registry's shared lock, so it must not run while the same thread
// holds the mutex.
const ClassInfo* ClassInfo::Resolve(std::type_index type) const { return registry_->FindClass(type); }

const ClassInfo* ClassInfo::BaseClass() const { return base_ ? Resolve(base_->type) : nullptr; }

// Interfaces that were named but are not registered are silently left out, so the result can be
// shorter than interfaces_.
std::vector<const ClassInfo*> ClassInfo::Interfaces() const {
  std::vector<const ClassInfo*> out;
  for (const auto& parent : interfaces_) {
    if (const ClassInfo* info = Resolve(parent.type)) out.push_back(info);
  }
  return out;
}

bool ClassInfo::IsAssignableTo(const ClassInfo& target) const { return IsAssignableImpl(target, 0); }

bool ClassInfo::IsAssignableImpl(const ClassInfo& target, int depth) const {
  // Walks the links without casting: an upcast to a virtual base reads the object.
  if (this == &target || type_ == target.type_) return true;
  // Tested after the equality check, so a class exactly 64 links up can still match, but the walk
  // goes no further.
  if (depth >= kMaxHierarchyDepth) return false;
  auto through = [&](const Parent& parent) {
    const ClassInfo* info = Resolve(parent.type);
    return info != nullptr && info->IsAssignableImpl(target, depth + 1);
  };
  // The base chain is searched before the interfaces. An unregistered parent hides everything
  // above it, even ancestors that are registered themselves.
  if (base_ && through(*base_)) return true;
  return std::any_of(interfaces_.begin(), interfaces_.end(), through);
}

void* ClassInfo::CastTo(void* object, const ClassInfo& target) const {
  // CastToImpl uses nullptr for "no path found", and the upcasts expect a real object, so null is
  // settled here first.
  if (object == nullptr) return nullptr;
  return CastToImpl(object, target, 0);
}

const void* ClassInfo::CastTo(const void* object, const ClassInfo& target) const {
  // Dropping const is only for sharing the search: the upcasts adjust the pointer without writing
  // to the object, and const returns with the result.
  return CastTo(const_cast<void*>(object), target);
}

std::shared_ptr<void> ClassInfo::CastTo(const std::shared_ptr<void>& object, const ClassInfo& target) const {
  void* cast = CastTo(object.get(), target);
  // Returns a truly empty pointer; the aliasing constructor below would otherwise yield a null
  // pointer that still keeps the object alive.
  if (cast == nullptr) return nullptr;
  // Aliasing constructor: shares the reference count of `object` but points at the target
  // subobject, which may sit at another address.
  return std::shared_ptr<void>(object, cast);
}

// Depth-first search that mirrors IsAssignableImpl but carries the pointer along. Each link shifts
// it to the parent's subobject: if an interface sits 16 bytes into the object, 0x1000 becomes
// 0x1010. When several paths reach the target, the first one found wins, base chain before
// interfaces.
void* ClassInfo::CastToImpl(void* object, const ClassInfo& target, int depth) const {
  if (this == &target || type_ == target.type_) return object;
  if (depth >= kMaxHierarchyDepth) return nullptr;
  auto through = [&](const Parent& parent) -> void* {
    const ClassInfo* info = Resolve(parent.type);
    if (info == nullptr) return nullptr;
    // `object` must point at a live object of exactly this class's type here, because upcast
    // starts with a static_cast from that type.
    return info->CastToImpl(parent.upcast(object), target, depth + 1);
  };
  if (base_) {
    if (void* cast = through(*base_)) return cast;
  }
  for (const auto& parent : interfaces_) {
    if (void* cast = through(parent)) return cast;
  }
  return nullptr;
}

bool ClassInfo::CanCreate() const {
  // Engine objects need factory_ too, so one without an argumentless constructor is refused even
  // when an engine factory is installed. Create() applies the same conditions; keep the two in
  // step.
  if (IsAbstract() || !factory_) return false;
  if (isEngineObject_) return static_cast<bool>(registry_->GetEngineObjectFactory());
  return true;
}

std::shared_ptr<void> ClassInfo::Create() const {
  if (IsAbstract() || !factory_) return nullptr;
  if (isEngineObject_) {
    // Works on a copy, so the registry lock is already released when the factory runs and the
    // factory may look classes up itself.
    EngineObjectFactory factory = registry_->GetEngineObjectFactory();
    return factory ? factory(*this) : nullptr;
  }
  return factory_();
}

// Takes the first registered constructor whose argument types match exactly. No conversions are
// tried: an int does not match a long parameter, nor a const char* a std::string.
std::shared_ptr<void> ClassInfo::Create(std::span<const std::any> args) const {
  if (args.empty()) return Create();
  // Needed although factory_ is not consulted here: marking a class abstract clears factory_ but
  // leaves its registered constructors in place.
  if (IsAbstract()) return nullptr;
  for (const auto& constructor : constructors_) {
    if (constructor.argumentTypes.size() != args.size()) continue;
    bool matches = true;
    for (std::size_t i = 0; i < args.size() && matches; ++i) {
      // An empty std::any reports the type void, which matches no parameter.
      matches = std::type_index(args[i].type()) == constructor.argumentTypes[i];
    }
    if (matches) return constructor.construct(args);
  }
  return nullptr;
}

// An engine factory that called Create() instead would be handed straight back to itself without
// end.
std::shared_ptr<void> ClassInfo::ConstructDirect() const {
  if (IsAbstract() || !factory_) return nullptr;
  return factory_();
}

// A name declared in both a class and its base appears twice, the derived one first. Fields of
// interfaces are not included. Address() expects the object as the field's declaring class, so
// cast with CastTo before using an inherited field.
std::vector<const FieldInfo*> ClassInfo::AllFields() const {
  std::vector<const FieldInfo*> out;
  int depth = 0;
  for (const ClassInfo* info = this; info != nullptr && depth < kMaxHierarchyDepth; info = info->BaseClass(), ++depth) {
    for (const auto& field : info->fields_) out.push_back(&field);
  }
  return out;
}

// Searches from this class upwards, so a derived field hides a base field of the same name.
const FieldInfo* ClassInfo::FindField(std::string_view name) const {
  int depth = 0;
  for (const ClassInfo* info = this; info != nullptr && depth < kMaxHierarchyDepth; info = info->BaseClass(), ++depth) {
    for (const auto& field : info->fields_) {
      if (field.name == name) return &field;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// EnumInfo
// ---------------------------------------------------------------------------------------

std::string_view EnumInfo::Name() const { return LastSegment(fullName_); }

// Compares whole 64-bit values, so a value must be sign- or zero-extended the way Normalise stores
// members. For two names with one value, the first declared is returned.
const std::string* EnumInfo::NameOf(std::int64_t value) const {
  for (const auto& member : members_) {
    if (member.value == value) return &member.name;
  }
  return nullptr;
}

// With ignoreCase, names that differ only in case resolve to the one declared first.
const EnumMember* EnumInfo::FindByName(std::string_view name, bool ignoreCase) const {
  for (const auto& member : members_) {
    if (ignoreCase ? EqualsIgnoreCase(member.name, name) : member.name == name) return &member;
  }
  return nullptr;
}

namespace {

// Unsigned 64-bit values above INT64_MAX are held as negative numbers; the cast back restores
// them, so a stored -1 reads 18446744073709551615.
std::string NumberText(std::int64_t value, bool isUnsigned) {
  return isUnsigned ? ToText(static_cast<std::uint64_t>(value)) : ToText(value);
}

// Truncates `value` to the enumeration's underlying width and sign, so that values compare
// the way the members were stored.
std::int64_t Normalise(std::int64_t value, bool isUnsigned, int size) {
  // Nothing to cut off at full width, and the shift by 64 below would be undefined.
  if (size >= 8) return value;
  const int bits = size * 8;
  const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
  std::uint64_t u = static_cast<std::uint64_t>(value) & mask;
  // Sign extension: for a one-byte signed type, 255 has bit 7 set and becomes -1; for an unsigned
  // one it stays 255.
  if (!isUnsigned && (u >> (bits - 1)) != 0) u |= ~mask;
  return static_cast<std::int64_t>(u);
}

}  // namespace

std::string EnumInfo::ToText(std::int64_t value) const {
  if (const std::string* name = NameOf(value)) return *name;
  // Zero has no bits to decompose and would otherwise end as an empty string.
  if (!isFlags_ || value == 0) return NumberText(value, isUnsigned_);

  // Decompose into members, largest first, taking a member when all of its bits are still
  // left; the names are then written smallest first.
  std::vector<const EnumMember*> sorted;
  // A zero member is contained in every value, so it is kept out of the combination.
  for (const auto& member : members_) {
    if (member.value != 0) sorted.push_back(&member);
  }
  // Compared as unsigned so that a member with the sign bit set ranks as the largest. The stable
  // sort keeps declared order among equal values, so the first declared name is the one used.
  std::stable_sort(sorted.begin(), sorted.end(), [](const EnumMember* a, const EnumMember* b) {
    return static_cast<std::uint64_t>(a->value) > static_cast<std::uint64_t>(b->value);
  });
  std::uint64_t left = static_cast<std::uint64_t>(value);
  std::vector<const EnumMember*> taken;
  for (const EnumMember* member : sorted) {
    const auto bits = static_cast<std::uint64_t>(member->value);
    // With A=1, B=2, AB=3 and C=4, the value 7 takes C, leaving 3, then AB, leaving 0, and reads
    // "AB, C". The value 5 takes C, skips AB and B because their bits are not all left, then takes
    // A: "A, C".
    if ((left & bits) == bits && (left & bits) != 0) {
      if (!taken.empty() && static_cast<std::uint64_t>(taken.back()->value) == bits) continue;  // same value, other name
      taken.push_back(member);
      left &= ~bits;
    }
  }
  // All or nothing: one bit without a member turns the whole text into a number instead of a
  // partial list of names.
  if (left != 0) return NumberText(value, isUnsigned_);
  std::string out;
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
    if (!out.empty()) out += ", ";
    out += (*it)->name;
  }
  return out;
}

std::optional<std::int64_t> EnumInfo::TryParse(std::string_view text, bool ignoreCase) const {
  if (Trim(text).empty()) return std::nullopt;
  std::uint64_t combined = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view part = Trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    // Rejects stray commas too: "A," and "A,,B" both fail rather than dropping the empty part.
    if (part.empty()) return std::nullopt;
    std::optional<std::int64_t> partValue;
    const char first = part.front();
    // The first character alone decides the route, so a part starting with a digit or sign is
    // never looked up as a name.
    if ((first >= '0' && first <= '9') || first == '-' || first == '+') {
      // A number in the underlying type's range.
      if (isUnsigned_) {
        std::optional<std::uint64_t> u = ParseUInt64(part);
        // For one byte the highest accepted value is 255. The size test comes first because
        // shifting by 64 would be undefined.
        if (u && size_ < 8 && *u > ((std::uint64_t{1} << (size_ * 8)) - 1)) u.reset();
        if (u) partValue = static_cast<std::int64_t>(*u);
      } else {
        std::optional<std::int64_t> s = ParseInt64(part);
        if (s && size_ < 8) {
          // For one byte the limit is 128, which admits -128 to 127.
          const std::int64_t limit = std::int64_t{1} << (size_ * 8 - 1);
          if (*s < -limit || *s >= limit) s.reset();
        }
        partValue = s;
      }
    } else if (const EnumMember* member = FindByName(part, ignoreCase)) {
      partValue = member->value;
    }
    // One bad part fails the whole text; nothing read so far is returned.
    if (!partValue) return std::nullopt;
    // Parts are joined with OR, so "1, 2" gives 3 and repeating a part changes nothing.
    combined |= static_cast<std::uint64_t>(*partValue);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return Normalise(static_cast<std::int64_t>(combined), isUnsigned_, size_);
}

// ---------------------------------------------------------------------------------------
// TypeRegistry
// ---------------------------------------------------------------------------------------

TypeRegistry::TypeRegistry() = default;
TypeRegistry::~TypeRegistry() = default;

TypeRegistry& TypeRegistry::Instance() {
  if (TypeRegistry* current = currentOverride.load(std::memory_order_acquire)) return *current;
  return GlobalRegistry();
}

// Acts on the process-wide registry even while a ScopedTypeRegistry is active.
void TypeRegistry::ResetForTests() { GlobalRegistry().Clear(); }

// Destroys every description, so all ClassInfo, FieldInfo and EnumInfo pointers handed out earlier
// dangle. Module marks go as well, which lets registration functions run again.
void TypeRegistry::Clear() {
  std::unique_lock lock(mutex_);
  classesByName_.clear();
  classesByFormerName_.clear();
  classesByType_.clear();
  classes_.clear();
  enumsByName_.clear();
  enumsByType_.clear();
  enums_.clear();
  modules_.clear();
  engineObjectFactory_ = nullptr;
}

// Test and insertion share one exclusive lock, so of two simultaneous callers only one gets true.
// The mark precedes the registration it permits: a caller that gets false cannot assume the
// module's types are already in the tables.
bool TypeRegistry::MarkModuleRegistered(std::string_view moduleName) {
  std::unique_lock lock(mutex_);
  if (std::find(modules_.begin(), modules_.end(), moduleName) != modules_.end()) return false;
  modules_.emplace_back(moduleName);
  return true;
}

// All checks come before the first change to the tables, so a rejected class leaves them as they
// were.
ClassInfo& TypeRegistry::AddClass(std::string fullName, std::string moduleName, std::type_index type) {
  std::unique_lock lock(mutex_);
  if (fullName.empty()) throw std::logic_error("TypeRegistry: a class needs a full name");
  if (classesByType_.count(type) != 0) {
    throw std::logic_error("TypeRegistry: the C++ type of '" + fullName + "' is already registered as '" +
                           classesByType_.at(type)->FullName() + "'");
  }
  if (classesByName_.count(fullName) != 0) {
    throw std::logic_error("TypeRegistry: a class named '" + fullName + "' is already registered");
  }
  // Held by unique_ptr so the address stays fixed when classes_ grows. Plain new is used because
  // make_unique cannot reach the private constructor.
  auto info = std::unique_ptr<ClassInfo>(new ClassInfo(*this, std::move(fullName), std::move(moduleName), type));
  ClassInfo& ref = *info;
  classes_.push_back(std::move(info));
  // The key comes from the stored name, since `fullName` has been moved from.
  classesByName_.emplace(ref.fullName_, &ref);
  classesByType_.emplace(type, &ref);
  return ref;
}

void TypeRegistry::IndexFormerName(ClassInfo& info, std::string formerName) {
  std::unique_lock lock(mutex_);
  // Drops the old index entry before the name changes, as the old name is its key. An empty new
  // name just removes the entry; a name already claimed by another class passes to this one.
  if (!info.formerName_.empty()) classesByFormerName_.erase(info.formerName_);
  info.formerName_ = std::move(formerName);
  if (!info.formerName_.empty()) classesByFormerName_[info.formerName_] = &info;
}

const EnumInfo& TypeRegistry::AddEnum(std::string fullName, std::string moduleName, std::type_index type,
                                      bool isFlags, bool isUnsigned, int size, std::vector<EnumMember> members) {
  std::unique_lock lock(mutex_);
  if (fullName.empty()) throw std::logic_error("TypeRegistry: an enumeration needs a full name");
  if (enumsByType_.count(type) != 0 || enumsByName_.count(fullName) != 0) {
    throw std::logic_error("TypeRegistry: the enumeration '" + fullName + "' is already registered");
  }
  auto info = std::unique_ptr<EnumInfo>(new EnumInfo());
  info->fullName_ = std::move(fullName);
  info->moduleName_ = std::move(moduleName);
  info->type_ = type;
  info->isFlags_ = isFlags;
  info->isUnsigned_ = isUnsigned;
  info->size_ = size;
  // Stored values must have the form TryParse returns, or NameOf would miss them: a one-byte
  // signed member given as 255 is kept as -1.
  for (auto& member : members) member.value = Normalise(member.value, isUnsigned, size);
  info->members_ = std::move(members);
  EnumInfo& ref = *info;
  enums_.push_back(std::move(info));
  enumsByName_.emplace(ref.fullName_, &ref);
  enumsByType_.emplace(type, &ref);
  return ref;
}

const ClassInfo* TypeRegistry::FindClass(std::string_view fullName) const {
  std::shared_lock lock(mutex_);
  // The map is keyed by std::string with the default hash, which cannot look up a string_view
  // directly.
  auto it = classesByName_.find(std::string(fullName));
  return it == classesByName_.end() ? nullptr : it->second;
}

const ClassInfo* TypeRegistry::FindClassByFormerName(std::string_view formerName) const {
  std::shared_lock lock(mutex_);
  auto it = classesByFormerName_.find(std::string(formerName));
  return it == classesByFormerName_.end() ? nullptr : it->second;
}

const ClassInfo* TypeRegistry::FindClassIncludingFormerNames(std::string_view name) const {
  // A current name wins over a former one. The two lookups lock separately, so neither nests
  // inside the other.
  if (const ClassInfo* info = FindClass(name)) return info;
  return FindClassByFormerName(name);
}

const ClassInfo* TypeRegistry::FindClass(std::type_index type) const {
  std::shared_lock lock(mutex_);
  auto it = classesByType_.find(type);
  return it == classesByType_.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> TypeRegistry::AllClasses() const {
  std::shared_lock lock(mutex_);
  std::vector<const ClassInfo*> out;
  out.reserve(classes_.size());
  for (const auto& info : classes_) out.push_back(info.get());
  return out;
}

// Iterates over the copy from AllClasses() with no lock held. IsAssignableTo locks the mutex again
// at each link, and a thread may not lock a std::shared_mutex it already holds.
std::vector<const ClassInfo*> TypeRegistry::InheritingClasses(const ClassInfo& target, bool includeAbstract) const {
  std::vector<const ClassInfo*> out;
  for (const ClassInfo* info : AllClasses()) {
    if (info == &target || info->Type() == target.Type()) continue;
    if (!includeAbstract && info->IsAbstract()) continue;
    if (info->IsAssignableTo(target)) out.push_back(info);
  }
  return out;
}

const EnumInfo* TypeRegistry::FindEnum(std::string_view fullName) const {
  std::shared_lock lock(mutex_);
  auto it = enumsByName_.find(std::string(fullName));
  return it == enumsByName_.end() ? nullptr : it->second;
}

const EnumInfo* TypeRegistry::FindEnum(std::type_index type) const {
  std::shared_lock lock(mutex_);
  auto it = enumsByType_.find(type);
  return it == enumsByType_.end() ? nullptr : it->second;
}

std::vector<const EnumInfo*> TypeRegistry::AllEnums() const {
  std::shared_lock lock(mutex_);
  std::vector<const EnumInfo*> out;
  out.reserve(enums_.size());
  for (const auto& info : enums_) out.push_back(info.get());
  return out;
}

void TypeRegistry::SetEngineObjectFactory(EngineObjectFactory factory) {
  std::unique_lock lock(mutex_);
  engineObjectFactory_ = std::move(factory);
}

// Returns a copy so that callers invoke it outside the lock.
EngineObjectFactory TypeRegistry::GetEngineObjectFactory() const {
  std::shared_lock lock(mutex_);
  return engineObjectFactory_;
}

// registry_ is declared before previous_, so it is complete before the body publishes its address.
ScopedTypeRegistry::ScopedTypeRegistry() : previous_(currentOverride.load(std::memory_order_acquire)) {
  currentOverride.store(&registry_, std::memory_order_release);
}

// The body runs before registry_ is destroyed, so Instance() stops returning it in time. Nested
// scopes must end in reverse order, or an inner one would reinstate a registry that is already
// gone.
ScopedTypeRegistry::~ScopedTypeRegistry() { currentOverride.store(previous_, std::memory_order_release); }

// ---------------------------------------------------------------------------------------
// Hooks used by text.h and type_desc.h
// ---------------------------------------------------------------------------------------

namespace detail {

std::string EnumToText(std::type_index type, std::int64_t value, bool isUnsigned) {
  // A registered enumeration uses its own signedness; `isUnsigned` matters only for the fallback
  // below.
  if (const EnumInfo* info = TypeRegistry::Instance().FindEnum(type)) return info->ToText(value);
  return NumberText(value, isUnsigned);
}

std::string FormatEnum(std::type_index type, std::int64_t value, bool isUnsigned, int size, std::string_view specifier) {
  if (specifier.empty() || specifier == "G" || specifier == "g" || specifier == "F" || specifier == "f") {
    return EnumToText(type, value, isUnsigned);
  }
  if (specifier == "D" || specifier == "d") return NumberText(value, isUnsigned);
  if (specifier == "X" || specifier == "x") {
    // The underlying bits, two digits per byte.
    const std::uint64_t bits =
        size >= 8 ? static_cast<std::uint64_t>(value)
                  : static_cast<std::uint64_t>(value) & ((std::uint64_t{1} << (size * 8)) - 1);
    const std::string digits = FormatNumber(bits, specifier == "X" ? "X" : "x");
    // Pads to the type's width: "A" for a two-byte type gets three zeros and reads "000A". The min
    // keeps the unsigned subtraction from wrapping if there are more digits than expected.
    return std::string(static_cast<std::size_t>(size) * 2 - std::min(digits.size(), std::size_t(size) * 2), '0') +
           digits;
  }
  // Specifiers are matched whole, so "D2" ends up here too.
  throw FormatException("Format String can be only \"G\", \"g\", \"X\", \"x\", \"F\", \"f\", \"D\" or \"d\".");
}

const ClassInfo* FindClassForTypeDesc(std::type_index type) { return TypeRegistry::Instance().FindClass(type); }

const EnumInfo* FindEnumForTypeDesc(std::type_index type) { return TypeRegistry::Instance().FindEnum(type); }

void* CastForTypeDesc(void* object, const ClassInfo& from, std::type_index to) {
  // The target is looked up in the registry that holds `from`, so both descriptions belong to the
  // same one even under an override.
  const ClassInfo* target = from.Registry().FindClass(to);
  if (target == nullptr) return nullptr;
  return from.CastTo(object, *target);
}

// nullopt covers both an unregistered enumeration and text that does not parse. Names are matched
// with exact case.
std::optional<std::int64_t> ParseEnumForTypeDesc(std::type_index type, std::string_view text) {
  const EnumInfo* info = TypeRegistry::Instance().FindEnum(type);
  if (info == nullptr) return std::nullopt;
  return info->TryParse(text);
}

std::string EnumTextForTypeDesc(std::type_index type, std::int64_t value, bool isUnsigned) {
  return EnumToText(type, value, isUnsigned);
}

}  // namespace detail

}  // namespace base
