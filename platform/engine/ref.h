// Ref<T>: a handle to an engine object that reads as empty once the object is destroyed.
//
// Every engine object has a slot in the engine's one object table; an ObjectId is the slot
// index plus the generation the slot had when the object took it. Destroying an object
// empties its slot at once, so every Ref to it reads as empty from then on, even while the
// object's memory waits for the end of the frame. Generations come from one process-wide
// counter, so a Ref from an earlier engine never finds an object of a later one.
//
// A Ref is a small value: copy it freely and store it in queued work instead of a raw
// pointer. It is null by default. Get() checks the table on every call and returns the
// object or nullptr; operator-> throws EmptyRefError on an empty Ref. Reading through a Ref
// (Get, bool, ->) is main-thread only; copying one is safe anywhere.
//
// While Object::Instantiate copies a template's components, copies (not moves) of Refs that
// point into the template tree are redirected to the matching objects of the clone, so a
// component that refers to its own children keeps doing so in every clone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <type_traits>

namespace engine {

class Object;

struct ObjectId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0: no object

  bool IsNull() const { return generation == 0; }
  std::uint64_t Packed() const { return (std::uint64_t{generation} << 32) | index; }
  friend bool operator==(ObjectId, ObjectId) = default;
};

// Thrown when an empty Ref is dereferenced.
class EmptyRefError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

namespace detail {

// One slot of the engine's object table.
struct ObjectSlot {
  Object* object = nullptr;
  std::uint32_t generation = 0;
};

// The live engine's object table as Refs read it: set by the engine whenever the table moves,
// empty while no engine is alive. Every Ref read looks here, so the lookup is inline.
struct ObjectTableView {
  const ObjectSlot* slots = nullptr;
  std::size_t count = 0;
};
inline ObjectTableView g_objectTable;

// The live object in the slot `id` names, or nullptr. Main thread only.
inline Object* LookupObject(ObjectId id) {
  const ObjectTableView table = g_objectTable;
  if (id.index >= table.count) return nullptr;
  const ObjectSlot& slot = table.slots[id.index];
  // A free slot has generation 0 and no object, so the null id finds nothing either.
  return slot.generation == id.generation ? slot.object : nullptr;
}

// Sets the process-wide generation counter that slots take their generations from and
// returns its previous value, so that tests can run it up to its wrap-around. Generation 0
// is never handed out: it means "no object".
std::uint32_t SetNextGeneration(std::uint32_t next);

// Set while Instantiate copies components (see above).
struct CloneRemap;
inline thread_local const CloneRemap* t_cloneRemap = nullptr;
ObjectId RemapForClone(const CloneRemap& remap, ObjectId id);

inline ObjectId CopyId(ObjectId id) {
  return (t_cloneRemap != nullptr && !id.IsNull()) ? RemapForClone(*t_cloneRemap, id) : id;
}

}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // Requires T to be complete at the point of use.
  Ref(T* object) : id_(object != nullptr ? IdOf(object) : ObjectId{}) {}

  Ref(const Ref& other) : id_(detail::CopyId(other.id_)) {}
  Ref& operator=(const Ref& other) {
    id_ = detail::CopyId(other.id_);
    return *this;
  }
  // Moves carry the id as it is: containers that relocate their elements during a clone
  // must not redirect them.
  Ref(Ref&& other) noexcept : id_(other.id_) {}
  Ref& operator=(Ref&& other) noexcept {
    id_ = other.id_;
    return *this;
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : id_(detail::CopyId(other.id())) {}

  T* Get() const {
    static_assert(std::is_base_of_v<Object, T>, "Ref<T> refers to engine objects");
    return static_cast<T*>(detail::LookupObject(id_));
  }

  explicit operator bool() const { return Get() != nullptr; }

  T* operator->() const {
    T* p = Get();
    if (p == nullptr) throw EmptyRefError("the referenced engine object was destroyed or never set");
    return p;
  }
  T& operator*() const { return *operator->(); }

  ObjectId id() const { return id_; }
  void Reset() { id_ = {}; }

  // Identity, not liveness: two Refs to one destroyed object stay equal.
  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }
  // Liveness: a Ref to a destroyed object equals nullptr.
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

 private:
  static ObjectId IdOf(const Object* object);
  ObjectId id_;
};

// A Ref to a more derived type when the object is one, else an empty Ref.
template <class To, class From>
Ref<To> RefCast(const Ref<From>& from) {
  return Ref<To>(dynamic_cast<To*>(from.Get()));
}

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
  std::size_t operator()(const engine::Ref<T>& r) const noexcept { return std::hash<std::uint64_t>{}(r.id().Packed()); }
};
