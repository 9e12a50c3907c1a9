// How property trees keep their contents (see property_tree.h for what they promise). Only
// the tree, its builder and the JSON reader include this.
//
// A store is a bump allocator that hands out memory in large chunks and frees it all at once.
// It holds the texts of keys and leaves (as the records of property_tree_records.h), the entry
// arrays of the nodes built in it and those nodes themselves (in slabs, so that the store can
// destroy them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/core/property_tree.h"
#include "framework/core/property_tree_records.h"

namespace Pellago::detail {

// Whether two stored keys are the same key.
inline bool SameKey(std::uintptr_t a, std::uintptr_t b) {
  if (a == b) return true;
  if (IsIndexKey(a) || IsIndexKey(b)) return false;
  return KeyText(a) == KeyText(b);
}

// ---- hashing keys ------------------------------------------------------------------------------

std::uint32_t HashText(std::string_view text);
inline std::uint32_t HashIndex(std::uint32_t index) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(index) * 0x9E3779B97F4A7C15ull) >> 32);
}
inline std::uint32_t HashStoredKey(std::uintptr_t key) {
  return IsIndexKey(key) ? HashIndex(IndexOf(key)) : HashText(KeyText(key));
}

// Positions of a list of stored keys by key: open addressing, a 32-bit hash and the position
// in each slot, so that a large node's index costs 16 bytes a key.
class KeyIndex {
 public:
  bool Built() const { return !slots_.empty(); }
  void Clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    count_ = 0;
  }
  void Build(const TreeEntry* entries, std::uint32_t count);
  void Build(const std::uintptr_t* keys, std::uint32_t count);
  // Records `key` at `position`.
  void Insert(std::uintptr_t key, std::uint32_t position);
  // The position whose key has `hash` and satisfies `matches(position)`, or kMissing.
  template <class Matches>
  std::uint32_t Find(std::uint32_t hash, Matches&& matches) const {
    if (slots_.empty()) return kMissing;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.position == 0) return kMissing;
      if (slot.hash == hash && matches(slot.position - 1)) return slot.position - 1;
    }
  }

  static constexpr std::uint32_t kMissing = static_cast<std::uint32_t>(-1);

 private:
  struct Slot {
    std::uint32_t hash;
    std::uint32_t position;  // + 1; 0 is an empty slot
  };
  void Grow();
  void Place(std::uint32_t hash, std::uint32_t position);

  std::vector<Slot> slots_;
  std::uint32_t count_ = 0;
};

// ---- the store --------------------------------------------------------------------------------

class TreeStore : public std::enable_shared_from_this<TreeStore> {
 public:
  // `firstChunk` bytes are taken at once (the expected size of everything stored); later
  // chunks start at `laterChunk` and double up to a limit.
  TreeStore(std::size_t firstChunk, std::size_t laterChunk);
  ~TreeStore();
  TreeStore(const TreeStore&) = delete;
  TreeStore& operator=(const TreeStore&) = delete;

  // A store sized for a tree built from `textBytes` of JSON.
  static std::shared_ptr<TreeStore> ForText(std::size_t textBytes);
  // A small store for a tree built by code.
  static std::shared_ptr<TreeStore> Small();

  // `alignment` is a power of two.
  void* Allocate(std::size_t bytes, std::size_t alignment) {
    if (cursor_ != nullptr) {
      const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(cursor_) + alignment - 1) & ~(alignment - 1);
      if (at + bytes <= reinterpret_cast<std::uintptr_t>(limit_)) {
        cursor_ = reinterpret_cast<unsigned char*>(at + bytes);
        return reinterpret_cast<void*>(at);
      }
    }
    return AllocateInNewChunk(bytes, alignment);
  }
  std::uintptr_t AddKey(std::string_view key) {
    auto* p = static_cast<unsigned char*>(Allocate(LengthBytes(key.size()) + key.size(), 2));
    unsigned char* text = WriteLength(p, key.size());
    if (!key.empty()) std::memcpy(text, key.data(), key.size());
    return reinterpret_cast<std::uintptr_t>(p);
  }
  // A leaf's item: the text itself when it is short, else a record in the store.
  std::uintptr_t AddLeafText(std::string_view text, std::uint8_t kind) {
    if (text.size() <= kInlineText) return InlineText(text, kind);
    auto* p = static_cast<unsigned char*>(Allocate(1 + LengthBytes(text.size()) + text.size(), 2));
    *p = kind;
    unsigned char* bytes = WriteLength(p + 1, text.size());
    std::memcpy(bytes, text.data(), text.size());
    return reinterpret_cast<std::uintptr_t>(p);
  }
  TreeEntry* AddEntries(const TreeEntry* entries, std::size_t count);
  // A new empty node that belongs to this store.
  PropertyTree* NewNode(bool sequential);

 private:
  struct Chunk {
    Chunk* next;
  };
  struct Slab {
    Slab* next;
    std::uint32_t count;
    std::uint32_t capacity;
    PropertyTree* Nodes() { return reinterpret_cast<PropertyTree*>(this + 1); }
  };
  static_assert(sizeof(Slab) % alignof(PropertyTree) == 0);

  unsigned char* NewChunk(std::size_t bytes);
  void* AllocateInNewChunk(std::size_t bytes, std::size_t alignment);

  unsigned char* cursor_ = nullptr;
  unsigned char* limit_ = nullptr;
  Chunk* chunks_ = nullptr;
  std::size_t firstChunk_;
  std::size_t nextChunk_;
  Slab* slabs_ = nullptr;
};

// ---- what a node keeps apart from its entries ---------------------------------------------------

struct TreeExtras {
  // A node's entries once they change after it was built in a store.
  std::vector<TreeEntry> leaves;
  std::vector<TreeEntry> children;
  bool ownLeaves = false;
  bool ownChildren = false;
  // By leaf position: the leaf's object once made or given (null: the text in the entry).
  std::vector<PropertyTree::PropertyPtr> properties;
  // By child position: what keeps a child of another store (or none) alive.
  std::vector<PropertyTree::TreePtr> owners;
  KeyIndex leafIndex;
  KeyIndex childIndex;
  // The store of a node made by code, shared with the children made in it.
  std::shared_ptr<TreeStore> ownStore;
};

// ---- building a tree in one store ---------------------------------------------------------------

// Builds a tree from its members in document order: a container is opened, receives its
// members (leaves, and children that are opened and closed in turn) and is closed; only the
// innermost open container receives members. With `refuseRepeatedKeys`, a key given twice to
// one container, as a leaf or a child, throws ArgumentException with the property tree's
// message for the kind already there.
class TreeBuilder {
 public:
  TreeBuilder(std::shared_ptr<TreeStore> store, bool refuseRepeatedKeys);
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;

  PropertyTree* Root(bool sequential);
  // A member of an object, keyed by text.
  PropertyTree* Child(std::string_view key, bool sequential);
  void Leaf(std::string_view key, std::string_view text, std::uint8_t kind);
  // An element of an array, keyed by its index; indices come in ascending order.
  PropertyTree* Child(std::uint32_t index, bool sequential);
  void Leaf(std::uint32_t index, std::string_view text, std::uint8_t kind);
  // Closes the innermost open container.
  void Close();
  // The root, once every container is closed.
  PropertyTree::TreePtr Finish();

 private:
  struct Frame {
    PropertyTree* node;
    std::size_t leafStart;
    std::size_t childStart;
    std::size_t keyStart;  // in keys_
    bool matching;         // every key so far is the key at the same place in the previous sibling
    bool leavesInOrder;
    bool childrenInOrder;
    std::unique_ptr<KeyIndex> repeats;  // the keys so far, hashed, in a large object
  };

  std::uintptr_t TextKey(std::string_view key, bool child);
  void Note(Frame& frame, std::uintptr_t key, bool child, bool known);
  PropertyTree* Open(std::uintptr_t key, bool sequential);
  [[noreturn]] void Repeated(std::uintptr_t key, bool existingIsChild);

  std::shared_ptr<TreeStore> store_;
  bool refuseRepeatedKeys_;
  PropertyTree* root_ = nullptr;
  std::vector<Frame> frames_;
  std::vector<TreeEntry> leaves_;    // entries of the open containers, innermost last
  std::vector<TreeEntry> children_;
  std::vector<std::uintptr_t> keys_;  // member keys of the open objects, in member order
  std::vector<std::uint8_t> keyIsChild_;
  // By depth: the member keys of the last object closed at that depth, which the next object
  // at that depth usually repeats (the records of an array).
  std::vector<std::vector<std::uintptr_t>> previousKeys_;
};

}  // namespace Pellago::detail
